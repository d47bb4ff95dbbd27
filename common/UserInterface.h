#pragma once

#include <QFlags>
#include <QString>
#include <functional>
#include <optional>

class QUrl;
class QWidget;
struct AppIdentity;

// Message box styles, in the numbers the callers speak: one button set and one icon,
// combined with |, as in MsgStyle::Critical | MsgStyle::RetryCancel (21).
enum class MsgStyle : int {
    OkOnly = 0,
    OkCancel = 1,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
};
Q_DECLARE_FLAGS(MsgStyles, MsgStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgStyles)

// The button set and the icon of a style.
constexpr MsgStyle buttonsOf(MsgStyles style)
{
    return MsgStyle(style.toInt() & 0x0F);
}
constexpr MsgStyle iconOf(MsgStyles style)
{
    return MsgStyle(style.toInt() & 0xF0);
}

// Answers: the button pressed.

namespace MsgResult {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Retry = 4;
} // namespace MsgResult

struct MessageRequest
{
    QString caption;
    QString text;
    QString detail; // the error's details beside the fixed text; empty for plain boxes
    MsgStyles style = MsgStyle::OkOnly;
};

// Every box, prompt, picker and "open" goes through here, so tests can script the user.
class IUserInterface
{
public:
    virtual ~IUserInterface() = default;

    // Returns one of MsgResult.
    virtual int showMessage(QWidget *owner, const MessageRequest &request) = 0;
    // Returns the typed text; the empty text on cancel.
    virtual QString askText(QWidget *owner, const QString &prompt, const QString &caption,
                            const QString &defaultText) = 0;
    virtual std::optional<QString> chooseFolder(QWidget *owner, const QString &prompt,
                                                const QString &startFolder) = 0;
    virtual std::optional<QString> chooseSaveFile(QWidget *owner, const QString &fileName,
                                                  const QString &filter,
                                                  const QString &startFolder) = 0;
    // An existing file to read, picked in a file dialog.
    virtual std::optional<QString> chooseOpenFile(QWidget *owner, const QString &caption,
                                                  const QString &filter,
                                                  const QString &startFolder) = 0;
    // Shell "open" of a file or folder; false when nothing could open it.
    virtual bool openInShell(QWidget *owner, const QString &path) = 0;
    // A web address in the user's default browser; false when nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
    virtual void showAbout(QWidget *owner, const AppIdentity &identity, const QString &text,
                           const QString &dedication) = 0;
};

// What a run tells while it goes, beside its boxes: the window shows it in its title, the
// command line as lines. Each call does nothing unless a side shows it.
class IRunFeedback
{
public:
    virtual ~IRunFeedback() = default;

    // A step of a Create as it happens: signing in, the blogs read, what was written where.
    virtual void reportStep(const QString &) {}
    // What a run is doing just now (reading, writing link N of M), for a window to show
    // while it lasts; a log has the steps above and passes over these.
    virtual void reportProgress(const QString &) {}
    // A remark on a run's result that the final message carries too; a console shows it on
    // its error output.
    virtual void reportNote(const QString &) {}
    // How far a counting step is, beside its text: done of total (links written, avatars
    // fetched), for a taskbar or a line that counts in place.
    virtual void reportCount(int /*done*/, int /*total*/) {}
    // The work is over: what follows is the run's last box or its last step line, so a
    // window shows no step from here on.
    virtual void endWork() {}
    // Around the wait for the user's approval in the browser at url: a window can offer the
    // address to copy or open again, and a way to give up. url serves one browser once;
    // another() hands out a new address for the next, valid while the wait lasts. note, when
    // not empty, says what the user has to do meanwhile (no browser could be started).
    virtual void beginBrowserWait(const QUrl &, const std::function<QUrl()> &, const QString &) {}
    virtual void endBrowserWait() {}
};

// The feedback of a run that shows none.
inline IRunFeedback &noRunFeedback()
{
    static IRunFeedback none;
    return none;
}

// The answers of a user who is not there: OK to a box with one button, Cancel to one with
// two, every prompt and chooser given up, nothing opened. A base for the program's
// unattended paths and for tests.
class AbsentUserInterface : public IUserInterface
{
public:
    int showMessage(QWidget *, const MessageRequest &request) override
    {
        return buttonsOf(request.style) == MsgStyle::OkOnly ? MsgResult::Ok : MsgResult::Cancel;
    }
    QString askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    std::optional<QString> chooseFolder(QWidget *, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(QWidget *, const QString &, const QString &,
                                          const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseOpenFile(QWidget *, const QString &, const QString &,
                                          const QString &) override
    {
        return std::nullopt;
    }
    bool openInShell(QWidget *, const QString &) override { return false; }
    bool openUrl(const QUrl &) override { return false; }
    void showAbout(QWidget *, const AppIdentity &, const QString &, const QString &) override {}
};
