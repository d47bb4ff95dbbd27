#include "platform/SessionBus.h"

#include <QDir>
#include <QFileInfo>

QString sessionBusAddress()
{
    // Resolve the address ourselves: left to libdbus or GIO, a missing address may
    // autolaunch a bus through X11, which blocks.
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString socket = QDir(runtime).filePath(QStringLiteral("bus"));
        if (QFileInfo(socket).exists())
            return QStringLiteral("unix:path=") + socket;
    }
    return QString();
}
