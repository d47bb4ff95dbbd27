#include "common/TextFile.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformError.h"

#include <QFile>

namespace {

[[noreturn]] void fail(const QString &path, const QString &what, const QString &why)
{
    throw PlatformError(QStringLiteral("%1 \"%2\": %3").arg(what, path, why));
}

} // namespace

namespace TextFile {

void writeAll(const QString &path, const QByteArray &data, Access access)
{
    writeFileAtomically(path, data, access == Access::OwnerOnly);
}

void writeNew(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(path, QStringLiteral("Cannot write"), file.errorString());
    if (file.write(data) != data.size() || !file.flush())
        fail(path, QStringLiteral("Cannot write"), file.errorString());
}

} // namespace TextFile
