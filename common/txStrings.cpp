/*
 * Joins, trims and splits path text, and formats a byte as two hexadecimal digits. Joining relies
 * on txRemoveBackslash, so that folder and name meet at a single separator.
 */
#include "common/txStrings.h"

#include <QDir>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QDir::separator();
}

} // namespace

QString txTrimEx(const QString &text)
{
    return text.trimmed();
}

QString txBuildFileName(const QString &folder, const QString &name)
{
    qsizetype start = 0;
    // Leading separators go, so "/data/" and "/x.txt" join to "/data/x.txt".
    while (start < name.size() && isSeparator(name.at(start)))
        ++start;
    const QString tail = QDir::toNativeSeparators(name.mid(start));
    if (folder.isEmpty())
        return tail;
    QString head = txRemoveBackslash(QDir::toNativeSeparators(folder));
    if (!head.endsWith(QDir::separator())) // only the root keeps its separator
        head += QDir::separator();
    return head + tail;
}

QString txRemoveBackslash(const QString &path)
{
    qsizetype end = path.size();
    // Stopping at one character keeps "/" from becoming empty, which would turn a root path into a
    // relative one.
    while (end > 1 && isSeparator(path.at(end - 1)))
        --end;
    return path.left(end);
}

QString txGetFilePath(const QString &filePath)
{
    for (qsizetype i = filePath.size() - 1; i >= 0; --i) {
        // The root's own separator stays: "/a" gives "/", while "/a/b" gives "/a".
        if (isSeparator(filePath.at(i)))
            return i == 0 ? filePath.left(1) : filePath.left(i);
    }
    return QString();
}

QByteArray txUNICODEToUTF8(const QString &text)
{
    return text.toUtf8();
}

QString txHex1(unsigned char byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}
