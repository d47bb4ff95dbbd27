#include "writers/FolderIcon.h"

#include "common/TextFile.h"
#include "common/txStrings.h"
#include "platform/FolderDecoration.h"
#include "platform/PlatformError.h"

#include <QFile>

QByteArray desktopIniBytes()
{
    return QByteArrayLiteral("[.ShellClassInfo]\r\n"
                             "IconFile=") +
           QByteArray(FolderIconFileName) +
           QByteArrayLiteral("\r\n"
                             "IconIndex=0\r\n"
                             "ConfirmFileOp=0\r\n");
}

void WriteFolderIcon(const QString &folder)
{
    writeFolderIconFrom(folder, QStringLiteral(":/icons/folder.ico"));
}

void writeFolderIconFrom(const QString &folder, const QString &iconResource)
{
    QFile resource(iconResource);
    if (!resource.open(QIODevice::ReadOnly))
        return;
    const QByteArray icon = resource.readAll();
    if (icon.isEmpty())
        return;

    const QString iconName = QString::fromLatin1(FolderIconFileName);
    const QString iniName = QString::fromLatin1(DesktopIniFileName);
    const QString iconPath = txBuildFileName(folder, iconName);
    const QString iniPath = txBuildFileName(folder, iniName);
    try {
        TextFile::writeAll(iconPath, icon);
    } catch (const PlatformError &) {
        return; // without its icon the folder stays as it is
    }
    try {
        TextFile::writeAll(iniPath, desktopIniBytes());
    } catch (const PlatformError &) {
    }

    decorateFolder(folder, {iconName, iniName});
}
