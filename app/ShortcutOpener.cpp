/*
 * Takes shortcut files one at a time: checks that the file exists, reads its link, accepts only a
 * web address and passes that to the user interface to open. The first check that fails shows one
 * error box and ends that file, while the remaining files are still tried.
 */
#include "app/ShortcutOpener.h"

#include "common/IniFile.h"
#include "common/MessageBoxes.h"
#include "common/UserInterface.h"
#include "platform/PlatformError.h"

#include <QFileInfo>
#include <QUrl>

namespace {

constexpr MsgStyles kErrorBox = MsgStyle::Critical | MsgStyle::OkOnly;

bool openShortcut(const QString &path, const MessageBoxes &boxes)
{
    if (!QFileInfo::exists(path)) {
        boxes.plain(pathMessage(path, ShortcutMessages::NoFile()), kErrorBox);
        return false;
    }
    std::optional<QString> link;
    try {
        link = readShortcutUrl(path);
    } catch (const PlatformError &error) {
        boxes.error(pathMessage(path, ShortcutMessages::Unreadable()), error.detail(), kErrorBox);
        return false;
    }
    // A missing link and an empty one get the same message.
    if (!link || link->isEmpty()) {
        boxes.plain(pathMessage(path, ShortcutMessages::NoLink()), kErrorBox);
        return false;
    }
    // A shortcut can come from anywhere: only a web page may open, never a program, a
    // local file or a script.
    const QUrl url(*link, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // The host is tested too: "https:page.html" has an accepted scheme but names no site.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        boxes.plain(pathMessage(path, ShortcutMessages::NotWeb()), kErrorBox);
        return false;
    }
    if (!boxes.ui().openUrl(url)) {
        boxes.plain(pathMessage(path, ShortcutMessages::OpenFailed()), kErrorBox);
        return false;
    }
    return true;
}

} // namespace

int OpenShortcuts(const QStringList &paths, IUserInterface &ui)
{
    const MessageBoxes boxes(ui, nullptr);
    bool allOpened = true;
    // The call stands before the &&, so an earlier failure does not skip the later files. An empty
    // list returns 0.
    for (const QString &path : paths)
        allOpened = openShortcut(path, boxes) && allOpened;
    return allOpened ? 0 : 1;
}
