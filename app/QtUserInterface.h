#pragma once

#include <QCursor>

#include "common/UserInterface.h"

// While a box or dialog waits for the user, the pointer is the arrow, even when a run
// keeps the wait cursor over the window: a question under a wait cursor is wrong, and at
// Wayland the wait cursor's animation has crashed Qt 6.4's client.
class ArrowWhileAsking
{
public:
    ArrowWhileAsking();
    ~ArrowWhileAsking();
    ArrowWhileAsking(const ArrowWhileAsking &) = delete;
    ArrowWhileAsking &operator=(const ArrowWhileAsking &) = delete;
};

// The pointer of the busy state. At Wayland it is a still picture of our own: the theme's
// wait cursor is animated, and Qt 6.4's Wayland client crashes in that animation's frame
// callback now and then (a box closing over a busy window was enough).
QCursor busyCursor();

// The production side: Qt's standard dialogs and the desktop's "open".
class QtUserInterface final : public IUserInterface
{
public:
    // Blocks in a nested event loop, so timers and other events still run while the box is open.
    int showMessage(QWidget *owner, const MessageRequest &request) override;
    QString askText(QWidget *owner, const QString &prompt, const QString &caption,
                    const QString &defaultText) override;
    // A returned folder is never empty; backing out gives nullopt.
    std::optional<QString> chooseFolder(QWidget *owner, const QString &prompt,
                                        const QString &startFolder) override;
    std::optional<QString> chooseSaveFile(QWidget *owner, const QString &fileName,
                                          const QString &filter,
                                          const QString &startFolder) override;
    std::optional<QString> chooseOpenFile(QWidget *owner, const QString &caption,
                                          const QString &filter,
                                          const QString &startFolder) override;
    // The owner is not used here.
    bool openInShell(QWidget *owner, const QString &path) override;
    bool openUrl(const QUrl &url) override;
    void showAbout(QWidget *owner, const AppIdentity &identity, const QString &text,
                   const QString &dedication) override;
};
