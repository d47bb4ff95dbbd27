#pragma once

#include <QString>
#include <optional>

class QWidget;
struct AppIdentity;

// Message box styles and answers, in the numbers the callers speak.
namespace MsgStyle {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int ButtonsMask = 0x0F;
constexpr int IconMask = 0xF0;
} // namespace MsgStyle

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
    int style = MsgStyle::OkOnly;
};

// Everything that asks or tells the user goes through here, so tests can script it.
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
    // Shell "open" of a file or folder; false when nothing could open it.
    virtual bool openInShell(QWidget *owner, const QString &path) = 0;
    virtual void showAbout(QWidget *owner, const AppIdentity &identity, const QString &text,
                           const QString &dedication) = 0;
};
