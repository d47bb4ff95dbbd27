/*
 * Takes one Create from its checked inputs to a written file or shortcut folder. Callers first run
 * CheckCreateInputs and LoadCreateLinkSet, then hand the same request to RunCreate, which repeats
 * neither. RunCreate signs in, turns the account's reply into blog records, builds the link tree
 * from them, adds pictures to that tree if asked, and gives it to the writer of the chosen output.
 * A failure or a stop ends the run at that stage with false.
 */
#include "app/CreatePipeline.h"

#include "app/frmSignIn.h"
#include "common/MessageBoxes.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/UserInterface.h"
#include "common/txStrings.h"
#include "links/BuildLinkTree.h"
#include "platform/PlatformError.h"
#include "platform/ReadFile.h"
#include "platform/SharedFolders.h"
#include "platform/txSupport.h"
#include "service/AuthenticateAccount.h"
#include "service/Avatars.h"
#include "service/BrowserSignIn.h"
#include "service/ReadTumblelogs.h"
#include "writers/AvatarImage.h"
#include "writers/FileOutput.h"
#include "writers/Outputs.h"
#include "writers/ShortcutFolderWriter.h"

#include <atomic>
#include <optional>
#include <vector>

#include <QCoreApplication>

namespace {

// The account's blogs by the chosen sign-in; none after telling the user.
std::optional<std::vector<CTumblelog>> readAccountBlogs(const CreateRequest &request,
                                                        IUserInterface &ui,
                                                        const MessageBoxes &boxes,
                                                        const ShouldStop &shouldStop)
{
    if (request.browser) {
        boxes.feedback().reportStep(QCoreApplication::translate("CreatePipeline", "Signing in"));
        // The browser way does its own reading of the blogs, within browserWaitMs, so the reply
        // handling below belongs to the password way alone.
        return ReadBrowserAccountBlogs(ui, boxes, shouldStop, request.browserWaitMs);
    }
    boxes.feedback().reportStep(QCoreApplication::translate("CreatePipeline", "Signing in"));
    // A null browserInstead stands for the window's hint. The command line sets its own text, as
    // it has no Sign-in button to point to.
    const auto reply = AuthenticateAccountReply(
        request.email, request.password, shouldStop, boxes,
        request.browserInstead.isNull() ? browserInsteadMessage() : request.browserInstead);
    if (!reply)
        return std::nullopt;
    boxes.feedback().reportProgress(QCoreApplication::translate("CreatePipeline", "Reading blogs"));
    return ReadTumblelogs(reply->body, reply->charset, boxes);
}

// Freeing a large account's records and tree one string at a time costs about a tenth of
// the run; the process's end gives the memory back at once. Reachable from here, so that a
// leak checker sees no leak.
void leaveToProcessEnd(std::vector<CTumblelog> records, CLinkGroup root)
{
    struct Kept
    {
        std::vector<CTumblelog> records;
        CLinkGroup root;
    };
    // The store frees nothing it replaces, so this suits one call in a process that is about to
    // end.
    static std::atomic<Kept *> kept;
    kept.store(new Kept{std::move(records), std::move(root)});
}

} // namespace

QString browserInsteadMessage()
{
    return QCoreApplication::translate(
        "CreatePipeline",
        "You can sign in in the browser instead: press Sign-in... and choose In the browser.");
}

// The reader that loadLinkSet is given: a ReadFileError becomes a filled-in error and an empty
// result, while any other exception passes through to the caller.
std::optional<QByteArray> readLinkSetFile(const QString &path, LinkSetError &error)
{
    try {
        return readOwnFile(path, LinkSetMaxBytes);
    } catch (const ReadFileError &failure) {
        // The size is written out in the message, so it has to change together with
        // LinkSetMaxBytes. The detail stays empty here, which makes LoadCreateLinkSet show the
        // plain box.
        if (failure.kind() == ReadFileError::Kind::TooLarge)
            error = {0,
                     QCoreApplication::translate(
                         "LinkSet", "Can't read link set file: it is larger than 1 MiB."),
                     QString()};
        else
            error = {0, QCoreApplication::translate("LinkSet", "Can't read link set file."),
                     failure.detail()};
        return std::nullopt;
    }
}

QString emptyEMailMessage()
{
    return QCoreApplication::translate("CreatePipeline", "E-Mail can't be empty.");
}

QString emptyPasswordMessage()
{
    return QCoreApplication::translate("CreatePipeline", "Password can't be empty.");
}

bool LoadCreateLinkSet(bool browser, const MessageBoxes &boxes, LinkSet &links)
{
    // The link set is chosen per sign-in method, so browser must be the same value that the run
    // itself will use.
    const int method = browser ? SignInSettings::Browser : SignInSettings::EMailAndPassword;
    const QString choice = Settings::linkSetChoice(SettingsStore(), method);
    LinkSetError error;
    if (loadLinkSet(choice, readLinkSetFile, links, error))
        return true;
    const QString text = linkSetErrorMessage(choice, error);
    if (error.detail.isEmpty())
        boxes.plain(text, MsgStyle::Critical);
    else
        boxes.error(text, error.detail, MsgStyle::Critical);
    return false;
}

QString destinationMissingMessage()
{
    return QCoreApplication::translate("CreatePipeline", "Destination folder not exist.");
}

// Stops at the first input that fails and returns which one it was. E-mail and password are tested
// for being empty and nothing more, so the caller trims them first: a single space would pass. For
// a file output neither the group name nor the file's path is looked at.
CreateCheck CheckCreateInputs(const CreateRequest &request, const MessageBoxes &boxes)
{
    if (!request.browser) {
        if (request.email.isEmpty()) {
            boxes.plain(emptyEMailMessage(), MsgStyle::Critical);
            return CreateCheck::EMail;
        }
        if (request.password.isEmpty()) {
            boxes.plain(emptyPasswordMessage(), MsgStyle::Critical);
            return CreateCheck::Password;
        }
    }
    if (!outputInfo(request.output).isFile()) {
        if (!txIsDirectoryExist(request.createFolderIn)) {
            boxes.plain(destinationMissingMessage(), MsgStyle::Critical);
            return CreateCheck::Destination;
        }
        if (!checkFolderName(request.createFolderIn, request.folderName, boxes))
            return CreateCheck::FolderName;
        // Refused before anything is sent; the writer checks again when it makes the folder.
        const QString top = txBuildFileName(request.createFolderIn, request.folderName);
        try {
            // Throws when the way to the folder is refused. That counts as a fault of the
            // destination, not of the folder name, which has passed its own check by now.
            refuseForeignLinkOnTheWay(top);
        } catch (const PlatformError &error) {
            boxes.error(pathMessage(top, QCoreApplication::translate("ShortcutFolderWriter",
                                                                     "Can't create folder.")),
                        error.detail(), MsgStyle::Critical);
            return CreateCheck::Destination;
        }
    }
    return CreateCheck::Passed;
}

// True means that the output is written. False covers both a failure and a stop, so a caller that
// must tell them apart asks its own stop condition afterwards, as the command line does with its
// signal.
bool RunCreate(const CreateRequest &request, IUserInterface &ui, IRunFeedback &feedback,
               QWidget *owner, const ShouldStop &shouldStop)
{
    MessageBoxes boxes(ui, owner, feedback);
    auto records = readAccountBlogs(request, ui, boxes, shouldStop);
    if (!records)
        return false;
    feedback.reportStep(
        records->size() == 1
            ? QCoreApplication::translate("CreatePipeline", "Read 1 blog")
            : QCoreApplication::translate("CreatePipeline", "Read %1 blogs").arg(records->size()));
    qsizetype leftOut = 0;
    // Blogs without a link are counted, not treated as an error: with 12 records and a leftOut of
    // 3 the run goes on and the note says "3 blogs have no link in this link set."
    CLinkGroup root = BuildLinkTree(*records, request.groupName, Settings::serviceBaseUrl(),
                                    request.links, &leftOut);
    if (leftOut > 0) {
        // Told as a step for the command line, and in the last box for the window.
        const QString note =
            leftOut == 1 ? QCoreApplication::translate("CreatePipeline",
                                                       "1 blog has no link in this link set.")
                         : QCoreApplication::translate("CreatePipeline",
                                                       "%1 blogs have no link in this link set.")
                               .arg(leftOut);
        boxes.addRunNote(note);
        feedback.reportStep(note);
    }
    // A stop that came while the reply was read or the tree was built ends the run here.
    if (askShouldStop(shouldStop))
        return false;
    QString avatarNote;
    // The pictures go into the tree itself, so this has to come before the writer gets root.
    if (request.avatars) {
        // A picture that cannot be had never fails the run: that blog has no icon.
        const Avatars::Outcome avatars = Avatars::fetchInto(root, avatarIcon, feedback, shouldStop);
        if (avatars.cancelled)
            return false;
        avatarNote = Avatars::failedNote(avatars.failed);
        if (!avatarNote.isEmpty())
            boxes.addRunNote(avatarNote);
    }
    const OutputInfo &output = outputInfo(request.output);
    QString written;
    if (output.isFile()) {
        if (!writeFileOutput(output, root, request.fileName, boxes, shouldStop))
            return false;
        // fileName is a function and is asked again after the write, so it must still give the
        // path that was written.
        written = request.fileName();
    } else {
        if (!output.writeFolder(root, request.createFolderIn, request.folderName, boxes,
                                shouldStop))
            return false;
        written = txRemoveBackslash(txBuildFileName(request.createFolderIn, request.folderName));
    }
    // From here on shouldStop is not asked again: a stop that comes after the write leaves the
    // result true.
    feedback.reportStep(output.text(output.wroteStep) + written);
    if (!avatarNote.isEmpty())
        feedback.reportNote(avatarNote);
    // The last use of both, as they are moved from. Without the flag, and on the early returns
    // above, they are freed in the usual way.
    if (request.processEndsAfter)
        leaveToProcessEnd(std::move(*records), std::move(root));
    return true;
}
