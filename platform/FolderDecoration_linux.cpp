#include "platform/FolderDecoration.h"

#include "platform/AtomicFile.h"
#include "platform/FolderMetadata.h"
#include "platform/PlatformError.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        throw PlatformError(QStringLiteral("Cannot read \"%1\": it is a folder").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    return data;
}

// Adds names to folder/.hidden (one per line, LF), keeping the names already there.
void addHiddenNames(const QString &folder, const QStringList &names)
{
    const QString path = folder + QStringLiteral("/.hidden");
    QByteArray data = QFileInfo::exists(path) ? readWhole(path) : QByteArray();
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
        writeFileAtomically(path, data, false);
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

void decorateFolder(const QString &folder, const QStringList &shellFiles)
{
    // Linux file managers read neither: GNOME and KDE get the picture as PNG.
    const QString pngName = QString::fromLatin1(FolderPngFileName);
    const QString directoryName = QString::fromLatin1(DirectoryFileName);
    const QString pngPath = QDir(folder).filePath(pngName);
    bool pngWritten = false;
    QFile png(QStringLiteral(":/icons/folder-48.png"));
    if (png.open(QIODevice::ReadOnly)) {
        try {
            writeFileAtomically(pngPath, png.readAll(), false);
            pngWritten = true;
            writeFileAtomically(QDir(folder).filePath(directoryName), directoryFileBytes(), false);
        } catch (const PlatformError &) {
        }
    }

    // Linux has no hidden or system attribute: read-only plus the folder's .hidden list.
    // The folder itself keeps its permissions, so the user can still change it.
    QStringList hidden;
    for (const QString &name : shellFiles + QStringList{pngName, directoryName}) {
        const QString path = QDir(folder).filePath(name);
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
