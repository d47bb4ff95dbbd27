#pragma once

#include "common/HttpRequest.h"
#include "common/OutputKind.h"
#include "links/LinkSet.h"

#include <QString>
#include <functional>
#include <optional>

class IRunFeedback;
class IUserInterface;
class MessageBoxes;
class QWidget;

// What one Create makes, taken from the window's fields or from the command line.
struct CreateRequest
{
    OutputKind output = OutputKind::ShortcutFolder;
    bool browser = false; // signs in in the browser (OAuth 2) instead of with the password
    QString email;
    QString password;
    QString createFolderIn;
    QString folderName;
    // Asked again before every write attempt and before opening, as the field is read.
    std::function<QString()> fileName;
    QString groupName;
    int browserWaitMs = 5 * 60 * 1000;
    LinkSet links = classicLinkSet(); // which links each blog and the account get
    // The line that follows a refused e-mail sign-in: how to sign in in the browser instead.
    // Null: the window's words (browserInsteadMessage).
    QString browserInstead;
    bool avatars = true;              // each blog's picture as its icon ([Links] Avatars)
    // The process ends right after the run (the command line): the records and the tree
    // are left to it rather than freed piece by piece.
    bool processEndsAfter = false;
};

// "You can sign in in the browser instead: press Sign-in... and choose In the browser."
QString browserInsteadMessage();

// The first check of Create that failed, or Passed.
enum class CreateCheck { Passed, EMail, Password, Destination, FolderName };

// The checks Create makes before anything is sent, in this order: the e-mail and the
// password (not for the browser way), then for a folder output the destination folder and
// the folder name. The failure found is told through boxes.
CreateCheck CheckCreateInputs(const CreateRequest &request, const MessageBoxes &boxes);

// The link set the settings choose for this sign-in way ([Links] Set, or the way's default).
// False after telling the user why it cannot be used: a Create stops there, before anything
// is sent or written.
bool LoadCreateLinkSet(bool browser, const MessageBoxes &boxes, LinkSet &links);

// A link-set file's bytes through the one bounded reader: a FIFO, a device, a folder or a
// file over 1 MiB is refused at once, and so is a link or another user's file in a folder
// others can write (they would choose where the user's links point).
std::optional<QByteArray> readLinkSetFile(const QString &path, LinkSetError &error);

// The texts of the first two checks, for a caller that says more about them.
QString emptyEMailMessage();
QString emptyPasswordMessage();
QString destinationMissingMessage();

// One Create: sign-in, the account's blogs, the link tree and the writer of the chosen
// output. Every step tells the user itself through ui, and a run stops quietly at the first
// that fails; shouldStop is asked during every wait and stops it by saying true. The
// steps and the progress go to feedback. True when the output was written whole.
bool RunCreate(const CreateRequest &request, IUserInterface &ui, IRunFeedback &feedback,
               QWidget *owner, const ShouldStop &shouldStop);
