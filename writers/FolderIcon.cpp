#include "writers/FolderIcon.h"

#include "common/TextFile.h"
#include "platform/FolderMetadata.h"
#include "platform/PlatformError.h"
#include "platform/ReadFile.h"
#include "platform/Shell.h"
#include "platform/txSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// A list of a few names in a folder we made.
constexpr qint64 kMaxHiddenBytes = 1024 * 1024;

// Adds names to folder/.hidden (one per line, LF), keeping the names already there.
void addHiddenNames(const QString &folder, const QStringList &names)
{
    const QString path = folder + QStringLiteral("/.hidden");
    QByteArray data = QFileInfo::exists(path) ? readFile(path, kMaxHiddenBytes) : QByteArray();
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
        TextFile::writeAll(path, data);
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

    // Linux file managers read neither: GNOME and KDE get the picture as PNG.
    const QString pngName = QString::fromLatin1(FolderPngFileName);
    const QString directoryName = QString::fromLatin1(DirectoryFileName);
    const QString pngPath = txBuildFileName(folder, pngName);
    bool pngWritten = false;
    QFile png(QStringLiteral(":/icons/folder-48.png"));
    if (png.open(QIODevice::ReadOnly)) {
        try {
            TextFile::writeAll(pngPath, png.readAll());
            pngWritten = true;
            TextFile::writeAll(txBuildFileName(folder, directoryName), directoryFileBytes());
        } catch (const PlatformError &) {
        }
    }

    // Linux has no hidden or system attribute: read-only plus the folder's .hidden list.
    // The folder itself keeps its permissions, so the user can still change it.
    QStringList hidden;
    for (const QString &name : {iconName, iniName, pngName, directoryName}) {
        const QString path = txBuildFileName(folder, name);
        if (!QFileInfo(path).isFile())
            continue;
        try {
            setReadOnly(path);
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
        setFolderCustomIcon(folder, pngPath);
}
