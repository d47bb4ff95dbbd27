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

QByteArray icoWrappingPng(const QByteArray &png)
{
    // The size is in the IHDR chunk, big-endian, at bytes 16 and 20.
    if (png.size() < 24 || !png.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArray();
    const auto be32 = [&png](int at) {
        return quint32(quint8(png[at])) << 24 | quint32(quint8(png[at + 1])) << 16 |
               quint32(quint8(png[at + 2])) << 8 | quint32(quint8(png[at + 3]));
    };
    const quint32 width = be32(16);
    const quint32 height = be32(20);
    if (width == 0 || height == 0 || width > 256 || height > 256)
        return QByteArray();
    QByteArray ico;
    const auto le16 = [&ico](quint32 value) {
        ico += char(value & 0xFF);
        ico += char((value >> 8) & 0xFF);
    };
    const auto le32 = [&le16](quint32 value) {
        le16(value & 0xFFFF);
        le16(value >> 16);
    };
    // ICONDIR: reserved, type 1 (icon), one image.
    le16(0);
    le16(1);
    le16(1);
    // ICONDIRENTRY: 256 is written as 0.
    ico += char(width & 0xFF);
    ico += char(height & 0xFF);
    ico += char(0); // no palette
    ico += char(0); // reserved
    le16(1);        // planes
    le16(32);       // bits per pixel
    le32(quint32(png.size()));
    le32(6 + 16); // the image follows the one entry
    return ico + png;
}

// The icon file and Desktop.INI for the Windows shell, then this desktop's own files. Every
// file goes in relative to the open folder, so nothing of this lands elsewhere when the
// folder's path is taken over meanwhile.
static void writeIconFiles(const FolderHandle &folder, const QByteArray &icon, FolderIconShown show,
                           const QByteArray &picture = QByteArray())
{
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
    decorateFolder(folder, {iconName, iniName}, show, picture);
}

void writeGroupFolderIconFiles(const FolderHandle &folder, const QByteArray &png)
{
    const QByteArray icon = icoWrappingPng(png);
    if (!icon.isEmpty())
        writeIconFiles(folder, icon, FolderIconShown::Later, png);
}

void writeFolderIconFrom(const FolderHandle &folder, const QString &iconResource,
                         FolderIconShown show)
{
    QFile resource(iconResource);
    if (!resource.open(QIODevice::ReadOnly))
        return;
    const QByteArray icon = resource.readAll();
    if (!icon.isEmpty())
        writeIconFiles(folder, icon, show);
}
