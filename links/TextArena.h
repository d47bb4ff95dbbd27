#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <memory>
#include <vector>

// Text kept in a few large blocks, handed out as strings that view it (QString::fromRawData):
// a large account's hundreds of thousands of names and addresses then cost no allocation
// each. A view is good for as long as the arena lives; whoever keeps views keeps a
// shared_ptr to their arena.
class TextArena
{
public:
    TextArena() = default;
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;

    // Room for at least size characters, to be filled and then handed to keep().
    QChar *room(qsizetype size)
    {
        if (m_left < size)
            grow(size);
        return m_free;
    }
    // The first used characters of the last room() as a view; the rest is free again.
    QString keep(qsizetype used)
    {
        if (used == 0)
            return QString();
        const QString view = QString::fromRawData(m_free, used);
        m_free += used;
        m_left -= used;
        return view;
    }

private:
    void grow(qsizetype size);

    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    QChar *m_free = nullptr;
    qsizetype m_left = 0;
};
