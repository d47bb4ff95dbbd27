#include "writers/FolderIcon.h"

#include "common/TextFile.h"
#include "common/txStrings.h"
#include "platform/FolderDecoration.h"
#include "platform/FolderHandle.h"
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

void WriteFolderIcon(const FolderHandle &folder)
{
    writeFolderIconFrom(folder, QStringLiteral(":/icons/folder.ico"));
}

void writeFolderIconFrom(const QString &folder, const QString &iconResource)
{
    try {
        writeFolderIconFrom(FolderHandle::open(folder), iconResource);
    } catch (const PlatformError &) {
    }
}

void writeFolderIconFiles(const FolderHandle &folder)
{
    writeFolderIconFrom(folder, QStringLiteral(":/icons/folder.ico"), FolderIconShown::Later);
}

void writeFolderIconFrom(const FolderHandle &folder, const QString &iconResource,
                         FolderIconShown show)
{
    QFile resource(iconResource);
    if (!resource.open(QIODevice::ReadOnly))
        return;
    const QByteArray icon = resource.readAll();
    if (icon.isEmpty())
        return;

    // Every file goes in relative to the open folder, so nothing of this lands elsewhere
    // when the folder's path is taken over meanwhile.
    const QString iconName = QString::fromLatin1(FolderIconFileName);
    const QString iniName = QString::fromLatin1(DesktopIniFileName);
    try {
        folder.replaceFile(iconName, icon);
    } catch (const PlatformError &) {
        return; // without its icon the folder stays as it is
    }
    try {
        folder.replaceFile(iniName, desktopIniBytes());
    } catch (const PlatformError &) {
    }

    decorateFolder(folder, {iconName, iniName}, show);
}
