#include "common/TextFile.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformError.h"

#include <QCoreApplication>
#include <QFile>

namespace {

[[noreturn]] void failWrite(const QString &path, const QString &why)
{
    throw PlatformError(
        QCoreApplication::translate("FileErrors", "Cannot write \"%1\": %2").arg(path, why));
}

} // namespace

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

void writeNew(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        failWrite(path, file.errorString());
    if (file.write(data) != data.size() || !file.flush())
        failWrite(path, file.errorString());
}

} // namespace TextFile
