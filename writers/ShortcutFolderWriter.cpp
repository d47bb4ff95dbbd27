#include "writers/ShortcutFolderWriter.h"

#include "common/AppIdentity.h"
#include "common/IniFile.h"
#include "common/MessageBoxes.h"
#include "common/UserInterface.h"
#include "common/txStrings.h"
#include "links/LinkSet.h"
#include "platform/FolderDecoration.h"
#include "platform/FolderHandle.h"
#include "platform/PlatformError.h"
#include "platform/Shell.h"
#include "platform/ShortcutFolderAdvice.h"
#include "platform/txSupport.h"
#include "writers/FolderIcon.h"
#include "writers/WriteStop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <algorithm>

#include <algorithm>

namespace {

// Works on the text alone: "/home/u/out/../x" becomes "/home/u/x" whether or not it exists. A
// relative path is taken from the current directory.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// What a folder name never holds: "?" (Windows refuses it), controls such as a tab or a
// line break, and the controls that turn the order in which the name is shown.
bool isUnfitInFolderName(char16_t c)
{
    return c == u'?' || c < 0x20 || c == 0x7F || isBidiControl(c);
}

bool isDesktopFolder(const QString &folder)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || desktop.isEmpty())
        return false;
    // Canonical where both exist, so a link to the desktop or "Desktop/." still counts.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString canonicalDesktop = QFileInfo(desktop).canonicalFilePath();
    // canonicalFilePath gives empty text for a path that does not exist. Without this test two
    // missing folders would compare equal and count as the desktop.
    if (!canonical.isEmpty() && !canonicalDesktop.isEmpty())
        return canonical == canonicalDesktop;
    return cleanAbsolute(folder) == cleanAbsolute(desktop);
}

} // namespace

namespace {

// Tells the window which link of how many is being written, for the one folder in progress.
struct LinkCounter
{
    static inline LinkCounter *current = nullptr;
    IRunFeedback &feedback;
    WriteStopPoll &stop;
    int total = 0;
    int done = 0;
    LinkCounter(IRunFeedback &runFeedback, const CLinkGroup &root, WriteStopPoll &poll)
        : feedback(runFeedback), stop(poll)
    {
        total = int(root.Links.size());
        for (const CLinkGroup &group : root.SubGroups)
            total += int(group.Links.size());
        current = this;
    }
    ~LinkCounter() { current = nullptr; }
    LinkCounter(const LinkCounter &) = delete;
    LinkCounter &operator=(const LinkCounter &) = delete;
    void next()
    {
        stop.between();
        feedback.reportProgress(
            QCoreApplication::translate("ShortcutFolderWriter", "Writing %1 of %2")
                .arg(++done)
                .arg(total));
        feedback.reportCount(done, total);
    }
};

// The part of the folder's name that its partial name keeps: all of it, unless the whole
// would be longer than a name may be.
QString partialStem(const QString &topName)
{
    // ".", ".", 13 letters of the random number and ".partial" around it.
    constexpr qsizetype kAround = 1 + 1 + 13 + 8;
    QString stem = topName;
    while (!stem.isEmpty() && QFile::encodeName(stem).size() + kAround > 255)
        stem.chop(stem.size() > 1 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem;
}

} // namespace

QString partialFolderName(const QString &topName)
{
    return QLatin1Char('.') + partialStem(topName) + QLatin1Char('.') +
           QString::number(QRandomGenerator::global()->generate64(), 36) +
           QStringLiteral(".partial");
}

bool isPartialFolderName(const QString &name, const QString &topName)
{
    const QString prefix = QLatin1Char('.') + partialStem(topName) + QLatin1Char('.');
    const QString suffix = QStringLiteral(".partial");
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix) ||
        !name.endsWith(suffix))
        return false;
    const QStringView middle =
        QStringView(name).mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(middle.begin(), middle.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    });
}

bool WriteShortcutFolder(const CLinkGroup &root, const QString &createFolderIn,
                         const QString &folderName, const MessageBoxes &boxes,
                         const std::function<bool()> &shouldStop)
{
    // The caller has checked already; a top folder that is the destination or outside it
    // would be deleted below, so the writer does not rely on that.
    if (!checkFolderName(createFolderIn, folderName, boxes))
        return false;
    const QString top = txBuildFileName(createFolderIn, folderName);

    bool replaceOld = false;
    if (txIsFileOrDirectoryExist(top)) {
        const int answer = boxes.plain(
            pathMessage(top, QCoreApplication::translate("ShortcutFolderWriter",
                                                         "Folder already exist. Delete it?")),
            MsgStyle::Question | MsgStyle::OkCancel);
        if (answer != MsgResult::Ok)
            return false;
        // It goes to the trash only once the new one is whole.
        replaceOld = true;
    }

    // The new folder is made whole under a hidden name beside the old one, which stays as it
    // is until the swap: a stop, a failure or a kill before it leaves the old folder alone.
    const QFileInfo topInfo(QDir::cleanPath(QFileInfo(top).absoluteFilePath()));
    const QString topName = topInfo.fileName();
    FolderHandle::removeStaleFolders(topInfo.absolutePath(), [&topName](const QString &name) {
        return isPartialFolderName(name, topName);
    });
    // Held open from here on: every write goes in through the handle, so a folder renamed
    // into the freed name, or ours renamed away, cannot redirect one.
    FolderHandle folder = CreateTopFolder(
        topInfo.absolutePath() + QLatin1Char('/') + partialFolderName(topName), boxes, top);
    if (!folder.isOpen())
        return false;
    folder.holdAsWriter();
    bool placed = false;
    const auto removePartial = qScopeGuard([&] {
        if (!placed)
            FolderHandle::removeInBackground(std::move(folder));
    });

    WriteStopPoll stop(shouldStop);
    QStringList withIcons; // the blogs' folders that show their pictures
    try {
        const LinkCounter counter(boxes.feedback(), root, stop);
        const QStringList taken = topFolderFileNames(root);
        for (const CLinkGroup &group : root.SubGroups) {
            QString made;
            bool withIcon = false;
            if (!CreateGroupFolder(group, folder, boxes, taken, &made, &withIcon)) {
                // The user gave up: the new folder would lack the rest.
                boxes.plain(pathMessage(top, QCoreApplication::translate(
                                                 "ShortcutFolderWriter",
                                                 "Folder with shortcuts is incomplete. "
                                                 "Create it again to get all shortcuts.")),
                            MsgStyle::Critical | MsgStyle::OkOnly);
                return false;
            }
            if (withIcon)
                withIcons << made;
        }
        WriteShortcutFiles(root, folder);
        writeFolderIconFiles(folder);
        stop.now();
    } catch (const WriteStopped &) {
        return false; // quietly, as every cancel
    }

    if (replaceOld && txIsFileOrDirectoryExist(top) && !DeleteFolder(top, false, true, boxes))
        return false;
    const auto cannotCreate = [&](const QString &detail) {
        boxes.error(pathMessage(top, QCoreApplication::translate("ShortcutFolderWriter",
                                                                 "Can't create folder.")),
                    detail, MsgStyle::Critical | MsgStyle::OkOnly);
        return false;
    };
    try {
        // Never over a name that something took meanwhile.
        folder.renameTo(topName);
    } catch (const PlatformError &error) {
        return cannotCreate(error.detail());
    }
    placed = true;
    // GNOME keeps the icon by path, so only now that the folder is where it stays.
    showFolderIcon(folder);
    for (const QString &name : withIcons)
        showFolderIconOf(folder, name);
    if (!folder.isAt(top))
        return cannotCreate(QCoreApplication::translate(
            "ShortcutFolderWriter", "Another program moved the folder away while it was written."));

    boxes.feedback().endWork();
    const QString where =
        isDesktopFolder(createFolderIn)
            ? QCoreApplication::translate("ShortcutFolderWriter", "on your desktop")
            : QCoreApplication::translate("ShortcutFolderWriter", "in ") +
                  txRemoveBackslash(QDir::toNativeSeparators(createFolderIn));
    const QString advice = shortcutFolderAdvice();
    const QString done =
        QCoreApplication::translate("ShortcutFolderWriter", "Folder with shortcuts created ") +
        where + QStringLiteral(". ") + advice + boxes.runNotes() + QStringLiteral("\r\n\r\n") +
        QCoreApplication::translate("ShortcutFolderWriter", "Open that folder?");
    if (boxes.plain(pathMessage(top, done), MsgStyle::Information | MsgStyle::OkCancel) !=
        MsgResult::Ok)
        return true;
    if (!boxes.ui().openInShell(boxes.owner(), top)) {
        boxes.plain(pathMessage(top, QCoreApplication::translate("ShortcutFolderWriter",
                                                                 "Can't open folder. Find it and "
                                                                 "open manually.")),
                    MsgStyle::Critical | MsgStyle::OkOnly);
    }
    return true;
}

FolderHandle CreateTopFolder(const QString &path, const MessageBoxes &boxes,
                             const QString &shownPath)
{
    for (;;) {
        // A name that is taken, even by a folder, is not ours to fill.
        try {
            return FolderHandle::createNew(path);
        } catch (const PlatformError &) {
        }
        if (boxes.plain(pathMessage(shownPath.isEmpty() ? path : shownPath,
                                    QCoreApplication::translate("ShortcutFolderWriter",
                                                                "Can't create folder.")),
                        MsgStyle::Question | MsgStyle::RetryCancel) != MsgResult::Retry)
            return FolderHandle();
    }
}

bool CreateGroupFolder(const CLinkGroup &group, const FolderHandle &parent,
                       const MessageBoxes &boxes, const QStringList &takenNames, QString *madeName,
                       bool *withIcon)
{
    QString name = groupFolderName(group.Title);
    for (;;) {
        // One level only, and a folder that is there already counts as a failure: two
        // blogs with one title must not share a folder.
        if (usableGroupFolderName(name, takenNames)) {
            FolderHandle folder;
            try {
                folder = parent.createFolder(name);
            } catch (const PlatformError &) {
            }
            if (folder.isOpen()) {
                WriteShortcutFiles(group, folder);
                const QByteArray png = group.iconPng();
                if (!png.isEmpty())
                    writeGroupFolderIconFiles(folder, png);
                if (withIcon)
                    *withIcon = !png.isEmpty();
                if (madeName)
                    *madeName = name;
                return true;
            }
        }
        name =
            boxes.ui().askText(boxes.owner(),
                               QCoreApplication::translate("ShortcutFolderWriter",
                                                           "Can't create folder with blog's name. "
                                                           "Correct it's name and try again."),
                               appIdentity().Title, name);
        if (name.isEmpty())
            return false;
    }
}

void WriteShortcutFiles(const CLinkGroup &group, const FolderHandle &folder)
{
    for (const CLink &link : group.Links) {
        // Without a counter alive the files are written all the same, just with no progress shown.
        if (LinkCounter::current)
            LinkCounter::current->next();
        // Leading separators go, as the path join took them; one inside is refused, since
        // the name would leave the folder.
        const QString relative = txBuildFileName(QString(), link.Title + QLatin1String(".URL"));
        writeShortcutFile(folder, relative, link.URL);
    }
}

// Each retry repeats the chosen way of removal; a failed move to the trash never turns into a
// permanent delete.
bool DeleteFolder(const QString &path, bool ignoreFailure, bool recycleBin,
                  const MessageBoxes &boxes)
{
    for (;;) {
        try {
            if (recycleBin)
                moveToTrash(path);
            else
                deleteTree(path);
            return true;
        } catch (const PlatformError &error) {
            // Tested before the box, so with ignoreFailure the user is not asked and the folder
            // may still be there.
            if (ignoreFailure)
                return true;
            if (boxes.error(
                    pathMessage(path, QCoreApplication::translate("ShortcutFolderWriter",
                                                                  "Can't clear temp folder.")),
                    error.detail(), MsgStyle::Critical | MsgStyle::RetryCancel) != MsgResult::Retry)
                return false;
        }
    }
}

QString groupFolderName(const QString &title)
{
    QString name = title;
    for (QChar c : {u'<', u'>', u':', u'"', u'/', u'\\', u'|', u'*'})
        name.replace(c, QLatin1Char('-'));
    for (QChar &c : name) {
        if (isUnfitInFolderName(c.unicode()))
            c = QLatin1Char('-');
    }
    // Windows drops a trailing dot or blank, so "Notes." would open another blog's folder.
    const bool hadName = !name.isEmpty();
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (hadName && name.isEmpty())
        name = QStringLiteral("-");
    if (isWindowsDeviceName(name)) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        name.insert(dot < 0 ? name.size() : dot, QLatin1Char('-'));
    }
    return name;
}

bool liesStrictlyInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString inner = cleanAbsolute(path);
    QString outer = cleanAbsolute(folder);
    // The closing slash keeps siblings apart: for "/home/u/out" the text "/home/u/out/" does not
    // start "/home/u/out2/x".
    if (!outer.endsWith(QLatin1Char('/'))) // only a root keeps its slash
        outer += QLatin1Char('/');
    // The size test matters for the root, where "/" starts with "/" yet is not inside itself.
    return inner.size() > outer.size() && inner.startsWith(outer);
}

// A name of ".." cleans to the parent and is refused, as is any name when the destination is
// empty. "a/b" passes, since it still lies below.
bool checkFolderName(const QString &createFolderIn, const QString &folderName,
                     const MessageBoxes &boxes)
{
    if (liesStrictlyInside(txBuildFileName(createFolderIn, folderName), createFolderIn))
        return true;
    boxes.plain(
        QCoreApplication::translate("ShortcutFolderWriter",
                                    "Folder name \"%1\" is not a folder inside destination folder.")
            .arg(folderName),
        MsgStyle::Critical | MsgStyle::OkOnly);
    return false;
}

QStringList topFolderFileNames(const CLinkGroup &root)
{
    QStringList names;
    names.reserve(qsizetype(root.Links.size()) + 5);
    // The ending must match the one in WriteShortcutFiles, or a group folder could block a
    // shortcut file.
    for (const CLink &link : root.Links)
        names << link.Title + QLatin1String(".URL");
    names << QString::fromLatin1(FolderIconFileName) << QString::fromLatin1(DesktopIniFileName)
          << folderDecorationFileNames();
    return names;
}

bool usableGroupFolderName(const QString &name, const QStringList &takenNames)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Backslash too: on Windows, where the folder is meant to go, it is a separator.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    if (std::any_of(name.cbegin(), name.cend(),
                    [](QChar c) { return isUnfitInFolderName(c.unicode()); }))
        return false;
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')) ||
        isWindowsDeviceName(name))
        return false;
    return !takenNames.contains(name, Qt::CaseInsensitive);
}
