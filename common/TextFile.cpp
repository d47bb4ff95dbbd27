#include "common/TextFile.h"

#include "platform/AtomicFile.h"

namespace TextFile {

void writeAll(const QString &path, const QByteArray &data, Access access)
{
    writeFileAtomically(path, data, access == Access::OwnerOnly);
}

void writeAll(const QString &path, const FileBytes &bytes, Access access,
              const std::function<void()> &beforeReplace)
{
    writeFileAtomically(path, bytes, access == Access::OwnerOnly, beforeReplace);
}

} // namespace TextFile
