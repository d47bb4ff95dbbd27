#pragma once

#include "app/QtUserInterface.h"
#include "common/UserInterface.h"

#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

class frmMain;

namespace Ui {
class BrowserWait;
}

// While the browser sign-in waits: the address to copy or open again, and Cancel. An
// address serves one browser once, so Copy link and Open again each take a new one.
class BrowserWait : public QDialog
{
    Q_OBJECT

public:
    BrowserWait(const QUrl &url, std::function<QUrl()> another, IUserInterface &ui,
                QWidget *parent);
    ~BrowserWait() override;

signals:
    void cancelled();

protected:
    void reject() override;

private:
    QString fresh();

    std::unique_ptr<Ui::BrowserWait> m_ui;
    std::function<QUrl()> m_another;
};

// The user interface of one Create from the window: everything goes to the program's own,
// and what the run is doing shows in the window's title and the browser wait's window.
class RunFeedback final : public IUserInterface
{
public:
    RunFeedback(IUserInterface &inner, frmMain &window);
    ~RunFeedback() override;
    RunFeedback(const RunFeedback &) = delete;
    RunFeedback &operator=(const RunFeedback &) = delete;

    int showMessage(QWidget *owner, const MessageRequest &request) override;
    QString askText(QWidget *owner, const QString &prompt, const QString &caption,
                    const QString &defaultText) override;
    std::optional<QString> chooseFolder(QWidget *owner, const QString &prompt,
                                        const QString &startFolder) override;
    std::optional<QString> chooseSaveFile(QWidget *owner, const QString &fileName,
                                          const QString &filter,
                                          const QString &startFolder) override;
    std::optional<QString> chooseOpenFile(QWidget *owner, const QString &caption,
                                          const QString &filter,
                                          const QString &startFolder) override;
    bool openInShell(QWidget *owner, const QString &path) override;
    bool openUrl(const QUrl &url) override;
    void showAbout(QWidget *owner, const AppIdentity &identity, const QString &text,
                   const QString &dedication) override;
    void reportStep(const QString &step) override;
    void reportProgress(const QString &what) override;
    void beginBrowserWait(const QUrl &url, const std::function<QUrl()> &another) override;
    void endBrowserWait() override;

private:
    void show(const QString &what, bool flush);

    IUserInterface &m_inner;
    frmMain &m_window;
    const QString m_title;
    std::unique_ptr<ArrowWhileAsking> m_waitArrow;
    std::unique_ptr<BrowserWait> m_wait;
    qint64 m_shownAt = 0;
};
