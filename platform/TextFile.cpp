/*
 * Reads and writes whole files as bytes and turns each failure into a PlatformError that names the
 * action, the path and the reason. writeAll checks the path first and then replaces the file
 * through a temporary one, while writeNew opens the path itself. None of them keeps state between
 * calls.
 */
#include "platform/TextFile.h"

#include "platform/PlatformError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

[[noreturn]] void fail(const QString &path, const QString &what, const QString &why)
{
    throw PlatformError(QStringLiteral("%1 \"%2\": %3").arg(what, path, why));
}

// No write bit at all counts as read-only even for root, who could write anyway: the
// user has marked the file as one to keep.
bool isReadOnly(const QFileInfo &info)
{
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

} // namespace

namespace TextFile {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        fail(path, QStringLiteral("Cannot read"), QStringLiteral("it is a folder"));
    if (!file.open(QIODevice::ReadOnly))
        fail(path, QStringLiteral("Cannot read"), file.errorString());
    QByteArray data = file.readAll();
    // QFile::readAll has no failure result of its own, so the error state tells a broken read from
    // an empty file, which is returned as empty data.
    if (file.error() != QFileDevice::NoError)
        fail(path, QStringLiteral("Cannot read"), file.errorString());
    return data;
}

void writeAll(const QString &path, const QByteArray &data, Access access)
{
    if (path.isEmpty())
        fail(path, QStringLiteral("Cannot write"), QStringLiteral("no file name given"));
    const QFileInfo info(path);
    if (info.isDir())
        fail(path, QStringLiteral("Cannot write"), QStringLiteral("it is a folder"));
    if (info.exists() && isReadOnly(info))
        fail(path, QStringLiteral("Cannot write"), QStringLiteral("the file is read-only"));

    // QSaveFile writes to a temporary file and puts it in place at commit(); a throw before that
    // leaves the old content as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, QStringLiteral("Cannot write"), file.errorString());
    // Set while the file is still empty, before the data goes in.
    if (access == Access::OwnerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size()) {
        // Copied first, because cancelWriting puts its own error text in place of the real reason.
        const QString why = file.errorString();
        file.cancelWriting();
        fail(path, QStringLiteral("Cannot write"), why);
    }
    if (!file.commit())
        fail(path, QStringLiteral("Cannot write"), file.errorString());
}

void writeNew(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(path, QStringLiteral("Cannot write"), file.errorString());
    // Without the flush, a full disk could show up only when the destructor closes the file, where
    // nobody would hear of it.
    if (file.write(data) != data.size() || !file.flush())
        fail(path, QStringLiteral("Cannot write"), file.errorString());
}

} // namespace TextFile
