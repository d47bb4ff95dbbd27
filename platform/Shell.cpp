#include "platform/Shell.h"

#include "platform/Activation.h"
#include "platform/FolderMetadata.h"
#include "platform/PlatformError.h"
#include "platform/SessionBus.h"
#include "platform/Signals.h"
#include "platform/UserWait.h"
#include "platform/VolumeTrash.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <unistd.h>

namespace {

// A started browser or file manager comes forward only with a token from the desktop.
QProcessEnvironment withActivationToken(QProcessEnvironment env)
{
    const QString token = takeActivationToken();
    if (!token.isEmpty()) {
        env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
        env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), token);
    }
    return env;
}

QString canonical(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist. Without the fallback two
    // different missing paths would compare as equal.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
}

// True for ".../files" of the home trash or of a volume's trash ($topdir/.Trash-$uid or
// $topdir/.Trash/$uid).
bool isTrashFilesFolder(const QString &folder, const QString &homeTrash)
{
    const QFileInfo files(folder);
    if (files.fileName() != QLatin1String("files"))
        return false;
    // From here on the parent of "files" is judged. For user 1000, /mnt/usb/.Trash-1000/files and
    // /mnt/usb/.Trash/1000/files both pass.
    const QString trash = QFileInfo(files.absolutePath()).absoluteFilePath();
    // Compared in canonical form, so a data folder reached through a symbolic link still matches.
    if (canonical(trash) == canonical(homeTrash))
        return true;
    const QString uid = QString::number(::getuid());
    const QFileInfo trashInfo(trash);
    if (trashInfo.fileName() == QLatin1String(".Trash-") + uid)
        return true;
    return trashInfo.fileName() == uid &&
           QFileInfo(trashInfo.absolutePath()).fileName() == QLatin1String(".Trash");
}

// Puts an item that went astray back where it was, with the info file made for it.
bool moveBack(const QString &original, const QString &landed)
{
    const QFileInfo landedInfo(landed);
    // The rename comes first: if it fails, the item stays where it landed and its info file is
    // kept with it.
    if (!QDir().rename(landed, original))
        return false;
    // For /x/files/a the base is /x and the info file is /x/info/a.trashinfo.
    const QString base = QFileInfo(landedInfo.absolutePath()).absolutePath();
    QFile::remove(base + QStringLiteral("/info/") + landedInfo.fileName() +
                  QStringLiteral(".trashinfo"));
    // Only empty folders go; anything else in them was there before.
    QDir(base).rmdir(QStringLiteral("files"));
    QDir(base).rmdir(QStringLiteral("info"));
    return true;
}

} // namespace

void moveToTrash(const QString &path)
{
    auto fail = [](const QString &why) { throw PlatformError(why); };
    const QFileInfo source(path);
    if (!source.exists() && !source.isSymLink())
        fail(QCoreApplication::translate("Shell", "\"%1\" does not exist.").arg(path));

    // On another volume Qt 6.4 takes a .Trash-$uid that another user made first: the
    // volume's trash is chosen and checked here.
    const QStorageInfo volume(source.absolutePath());
    if (volume.isValid() && volume != QStorageInfo(QDir::homePath())) {
        const QString original = source.absoluteFilePath();
        const QByteArray icon = takeFolderCustomIcon(original);
        QString landed;
        try {
            landed = moveToVolumeTrash(original, volume.rootPath());
        } catch (const PlatformError &error) {
            giveFolderCustomIcon(original, original, icon);
            fail(QCoreApplication::translate("Shell", "\"%1\" cannot be moved to the trash: %2")
                     .arg(path, error.detail()));
        }
        giveFolderCustomIcon(original, landed, icon);
        return;
    }

    // Qt 6.4 puts the item below the working folder when the data folder is missing.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data) || !QFileInfo(data).isDir())
        fail(QCoreApplication::translate("Shell", "The data folder \"%1\" cannot be created.")
                 .arg(data));
    const QString homeTrash = data + QStringLiteral("/Trash");

    const QString original = source.absoluteFilePath();
    const QByteArray icon = takeFolderCustomIcon(original);
    QFile file(path);
    if (!file.moveToTrash()) {
        giveFolderCustomIcon(original, original, icon);
        const QString why = file.errorString();
        fail(QCoreApplication::translate("Shell", "\"%1\" cannot be moved to the trash: %2")
                 .arg(path, why.isEmpty()
                                ? QCoreApplication::translate("FileErrors", "unknown error")
                                : why));
    }
    const QString landed = file.fileName();
    const QFileInfo landedInfo(landed);
    if (landedInfo.exists() && isTrashFilesFolder(landedInfo.absolutePath(), homeTrash)) {
        giveFolderCustomIcon(original, landedInfo.absoluteFilePath(), icon);
        return;
    }
    const QString where = landedInfo.absoluteFilePath();
    if ((landedInfo.exists() || landedInfo.isSymLink()) && !QFileInfo::exists(path) &&
        moveBack(source.absoluteFilePath(), landed)) {
        giveFolderCustomIcon(original, original, icon);
        fail(QCoreApplication::translate("Shell",
                                         "The trash is not usable: \"%1\" went to \"%2\" instead "
                                         "and was put back.")
                 .arg(path, where));
    }
    giveFolderCustomIcon(original, where, icon);
    fail(QCoreApplication::translate("Shell",
                                     "The trash is not usable: \"%1\" went to \"%2\" instead.")
             .arg(path, where));
}

void setReadOnly(const QString &path)
{
    // This sets the whole mode and does not just drop the write bits: a file with 0755 ends as
    // 0444.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther))
        throw PlatformError(
            QCoreApplication::translate("Shell", "\"%1\" cannot be made read-only.").arg(path));
}

void deleteTree(const QString &path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link, leaving the folder's content alone. When removing a
    // real folder fails, part of its content may already be gone.
    const bool gone =
        info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!gone)
        throw PlatformError(
            QCoreApplication::translate("Shell", "\"%1\" cannot be deleted.").arg(path));
}

namespace {

// A program we start is the user's, not ours: it gets the session bus and the core-file
// limit that we were started with.
void prepareProgram(QProcess &process)
{
    process.setProcessEnvironment(withActivationToken(programEnvironment()));
    process.setChildProcessModifier([] { restoreCoreDumpLimit(); });
}

} // namespace

bool openWithDesktop(const QUrl &url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // The address goes as one argument, never through a shell.
    QProcess process;
    process.setProgram(opener);
    process.setArguments({url.toString(QUrl::FullyEncoded)});
    prepareProgram(process);
    // Qt runs no child modifier for a detached start: the limit goes back for the fork alone
    // (no core file of ours can come in that moment: we are not dumpable anyway).
    const CoreDumpLimitLent lent;
    return process.startDetached();
}

bool runDesktopOpener(const QUrl &url, int waitMs)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // The address goes as one argument, never through a shell; the opener keeps our
    // terminal for its own words.
    // Owned by the application, so one that outlives us is still ended and freed.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    prepareProgram(*process);
    process->start(opener,
                   {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted(waitMs)) {
        delete process;
        return false;
    }
    UserWait::Wait wait;
    QObject::connect(process, &QProcess::finished, process, [&wait] { wait.wake(); });
    const bool ended = wait.run([process] { return process->state() == QProcess::NotRunning; },
                                waitMs, UserWait::Stop::Ignored);
    if (!ended) {
        // Still at work: it found something to start. It goes on alone, reaped when it ends.
        QObject::disconnect(process, &QProcess::finished, process, nullptr);
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return opened;
}

bool openInDesktop(const QString &path)
{
    // A file goes to its own program (the bookmark file to the default browser); only a
    // folder is the file manager's.
    const QFileInfo info(path);
    if (!info.isDir())
        return runDesktopOpener(QUrl::fromLocalFile(path));
    const QString name = QStringLiteral("linkwright-file-manager");
    if (std::optional<QDBusConnection> bus = connectSessionBus(name)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
        call.setArguments(
            {QStringList{QUrl::fromLocalFile(path).toString()}, takeActivationToken()});
        // A file manager that is slow to start must not freeze the window.
        QDBusPendingCall pending = bus->asyncCall(call, 5000);
        UserWait::Wait wait;
        wait.run([&pending] { return pending.isFinished(); }, 5000, UserWait::Stop::Ignored);
        const bool shown = pending.isFinished() && !pending.isError();
        QDBusConnection::disconnectFromBus(name);
        if (shown)
            return true;
    }
    return runDesktopOpener(QUrl::fromLocalFile(path));
}
