#include "writers/FolderIcon.h"

#include "platform/FolderHandle.h"
#include "platform/FolderMetadata.h"
#include "platform/PlatformError.h"

#include <QFile>
#include <QStringList>

namespace {

// Adds names to folder/.hidden (one per line, LF), keeping the names already there.
void addHiddenNames(const FolderHandle &folder, const QStringList &names)
{
    const QString hiddenName = QStringLiteral(".hidden");
    QByteArray data =
        folder.hasFile(hiddenName) ? folder.readFile(hiddenName, 1024 * 1024) : QByteArray();
    QStringList known;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        known << QString::fromUtf8(line);
    }
    bool changed = false;
    for (const QString &name : names) {
        if (known.contains(name))
            continue;
        if (!data.isEmpty() && !data.endsWith('\n'))
            data += '\n';
        data += name.toUtf8() + '\n';
        changed = true;
    }
    if (changed)
        folder.replaceFile(hiddenName, data);
}

} // namespace

QByteArray desktopIniBytes()
{
    return QByteArrayLiteral("[.ShellClassInfo]\r\n"
                             "IconFile=") +
           QByteArray(FolderIconFileName) +
           QByteArrayLiteral("\r\n"
                             "IconIndex=0\r\n"
                             "ConfirmFileOp=0\r\n");
}

QByteArray directoryFileBytes()
{
    // "./" makes KDE take the name relative to the folder, so the folder can move.
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Icon=./") +
           QByteArray(FolderPngFileName) + '\n';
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

void writeFolderIconFrom(const FolderHandle &folder, const QString &iconResource)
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

    // Linux file managers read neither: GNOME and KDE get the picture as PNG.
    const QString pngName = QString::fromLatin1(FolderPngFileName);
    const QString directoryName = QString::fromLatin1(DirectoryFileName);
    bool pngWritten = false;
    QFile png(QStringLiteral(":/icons/folder-48.png"));
    if (png.open(QIODevice::ReadOnly)) {
        try {
            folder.replaceFile(pngName, png.readAll());
            pngWritten = true;
            folder.replaceFile(directoryName, directoryFileBytes());
        } catch (const PlatformError &) {
        }
    }

    // Linux has no hidden or system attribute: read-only plus the folder's .hidden list.
    // The folder itself keeps its permissions, so the user can still change it.
    QStringList hidden;
    for (const QString &name : {iconName, iniName, pngName, directoryName}) {
        if (!folder.hasFile(name))
            continue;
        try {
            folder.setReadOnly(name);
        } catch (const PlatformError &) {
        }
        hidden << name;
    }
    try {
        addHiddenNames(folder, hidden);
    } catch (const PlatformError &) {
    }

    // Without a session bus or its metadata daemon GNOME shows the plain folder; the
    // .directory file still serves KDE.
    if (pngWritten)
        setFolderCustomIcon(folder.path(), folder.filePath(pngName));
}
