#include "writers/ShortcutFolderWriter.h"

#include "platform/AppIdentity.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "platform/UserInterface.h"
#include "platform/txSupport.h"
#include "writers/FolderIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void WriteShortcutFolder(const CLinkGroup &root, const QString &createFolderIn,
                         const QString &folderName, const MessageBoxes &boxes)
{
    const QString top = txBuildFileName(createFolderIn, folderName);

    if (txIsFileOrDirectoryExist(top)) {
        const int answer =
            boxes.plain(pathMessage(top, QStringLiteral("Folder already exist. Delete it?")),
                        MsgStyle::Question + MsgStyle::OkCancel);
        if (answer != MsgResult::Ok)
            return;
        if (!DeleteFolder(top, false, true, boxes))
            return;
    }

    if (!CreateTopFolder(top, boxes))
        return;

    for (const CLinkGroup &group : root.SubGroups) {
        if (!CreateGroupFolder(group, top, boxes))
            return; // the user gave up: leave what was made, say nothing more
    }
    WriteShortcutFiles(root, top);
    WriteFolderIcon(top);

    const QString done = QStringLiteral("Folder with shortcuts created on your desktop. "
                                        "Now place it in your IE's favorites folder and use! ^_^ "
                                        "I recommend you to place it on favorites bar!"
                                        "\r\n\r\n"
                                        "Open that folder?");
    if (boxes.plain(pathMessage(top, done), MsgStyle::Information + MsgStyle::OkCancel) !=
        MsgResult::Ok)
        return;
    if (!boxes.ui().openInShell(boxes.owner(), top)) {
        boxes.plain(pathMessage(top, QStringLiteral("Can't open folder. Find it and "
                                                    "open manually.")),
                    MsgStyle::Critical + MsgStyle::OkOnly);
    }
}

bool CreateTopFolder(const QString &path, const MessageBoxes &boxes)
{
    for (;;) {
        if (txCreateComplexDirectory(path))
            return true;
        if (boxes.plain(pathMessage(path, QStringLiteral("Can't create folder.")),
                        MsgStyle::Question + MsgStyle::RetryCancel) != MsgResult::Retry)
            return false;
    }
}

bool CreateGroupFolder(const CLinkGroup &group, const QString &parentPath,
                       const MessageBoxes &boxes)
{
    QString name = groupFolderName(group.Title);
    for (;;) {
        const QString path = txBuildFileName(parentPath, name);
        // One level only, and a folder that is there already counts as a failure: two
        // blogs with one title must not share a folder.
        if (!name.isEmpty() && QDir().mkdir(path)) {
            WriteShortcutFiles(group, path);
            return true;
        }
        name = boxes.ui().askText(boxes.owner(),
                                  QStringLiteral("Can't create folder with blog's name. "
                                                 "Correct it's name and try again."),
                                  appIdentity().Title, name);
        if (name.isEmpty())
            return false;
    }
}

void WriteShortcutFiles(const CLinkGroup &group, const QString &folder)
{
    // The folder part is the same for every file: join it once.
    const QString head = txBuildFileName(folder, QString());
    for (const CLink &link : group.Links)
        writeShortcutFile(head + txBuildFileName(QString(), link.Title + QLatin1String(".URL")),
                          link.URL);
}

bool DeleteFolder(const QString &path, bool ignoreFailure, bool recycleBin,
                  const MessageBoxes &boxes)
{
    for (;;) {
        QString detail;
        bool gone = false;
        if (recycleBin) {
            gone = moveToTrash(path, &detail);
        } else {
            const QFileInfo info(path);
            gone = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively()
                                                     : QFile::remove(path);
            if (!gone)
                detail = QStringLiteral("\"%1\" cannot be deleted.").arg(path);
        }
        if (gone || ignoreFailure)
            return true;
        if (boxes.error(pathMessage(path, QStringLiteral("Can't clear temp folder.")), detail,
                        MsgStyle::Critical + MsgStyle::RetryCancel) != MsgResult::Retry)
            return false;
    }
}

QString groupFolderName(const QString &title)
{
    QString name = title;
    for (QChar c : {u'<', u'>', u':', u'"', u'/', u'\\', u'|', u'*'})
        name.replace(c, QLatin1Char('-'));
    return name;
}
