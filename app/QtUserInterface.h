/*
 * Implements the user interface calls with Qt's dialogs and the desktop's openers; it has no
 * fields, so calls share no state and may come in any order.
 */
#pragma once

#include "common/UserInterface.h"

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
