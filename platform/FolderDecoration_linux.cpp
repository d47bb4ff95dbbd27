#include "platform/FolderDecoration.h"

#include "platform/FolderHandle.h"
#include "platform/FolderMetadata.h"
#include "platform/PlatformError.h"

#include <QFile>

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

QByteArray directoryFileBytes()
{
    // "./" makes KDE take the name relative to the folder, so the folder can move.
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Icon=./") +
           QByteArray(FolderPngFileName) + '\n';
}

QStringList folderDecorationFileNames()
{
    return {QString::fromLatin1(FolderPngFileName), QString::fromLatin1(DirectoryFileName),
            QStringLiteral(".hidden")};
}

void decorateFolder(const FolderHandle &folder, const QStringList &shellFiles, FolderIconShown show,
                    const QByteArray &picture)
{
    // Linux file managers read neither: GNOME and KDE get the picture as PNG.
    const QString pngName = QString::fromLatin1(FolderPngFileName);
    const QString directoryName = QString::fromLatin1(DirectoryFileName);
    bool pngWritten = false;
    QByteArray pngBytes = picture;
    if (pngBytes.isEmpty()) {
        QFile png(QStringLiteral(":/icons/folder-256.png"));
        if (png.open(QIODevice::ReadOnly))
            pngBytes = png.readAll();
    }
    if (!pngBytes.isEmpty()) {
        try {
            folder.replaceFile(pngName, pngBytes);
            pngWritten = true;
            folder.replaceFile(directoryName, directoryFileBytes());
        } catch (const PlatformError &) {
        }
    }

    // Linux has no hidden or system attribute: read-only plus the folder's .hidden list.
    // The folder itself keeps its permissions, so the user can still change it.
    QStringList hidden;
    for (const QString &name : shellFiles + QStringList{pngName, directoryName}) {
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

    if (pngWritten && show == FolderIconShown::Now)
        showFolderIcon(folder);
}

void showFolderIconOf(const FolderHandle &parent, const QString &name)
{
    try {
        showFolderIcon(parent.openFolder(name));
    } catch (const PlatformError &) {
    }
}

void showFolderIcon(const FolderHandle &folder)
{
    // Without a session bus or its metadata daemon GNOME shows the plain folder; the
    // .directory file still serves KDE.
    const QString pngName = QString::fromLatin1(FolderPngFileName);
    if (folder.hasFile(pngName))
        setFolderCustomIcon(folder.path(), folder.filePath(pngName));
}
