#include "links/TextArena.h"

#include <algorithm>

namespace {
// Large enough that a big account takes a few dozen, small enough for a small one.
constexpr qsizetype kBlockChars = 32 * 1024;
} // namespace

void TextArena::grow(qsizetype size)
{
    const qsizetype chars = std::max(kBlockChars, size);
    // char16_t rather than QChar, whose constructor would clear the block first.
    m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(chars)));
    m_free = reinterpret_cast<QChar *>(m_blocks.back().get());
    m_left = chars;
}
