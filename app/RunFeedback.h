#pragma once

#include "app/QtUserInterface.h"
#include "common/UserInterface.h"
#include "platform/TaskbarProgress.h"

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
    BrowserWait(const QUrl &url, std::function<QUrl()> another, const QString &note,
                IUserInterface &ui, QWidget *parent);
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

// What one Create from the window is doing, in the window's title and on the taskbar entry
// until the work ends and, while the browser sign-in waits, in the browser wait's window;
// its Open again goes through userInterface.
class RunFeedback final : public IRunFeedback
{
public:
    RunFeedback(IUserInterface &userInterface, frmMain &window);
    ~RunFeedback() override;
    RunFeedback(const RunFeedback &) = delete;
    RunFeedback &operator=(const RunFeedback &) = delete;

    void reportStep(const QString &step) override;
    void reportProgress(const QString &what) override;
    void reportCount(int done, int total) override;
    void endWork() override;
    void beginBrowserWait(const QUrl &url, const std::function<QUrl()> &another,
                          const QString &note) override;
    void endBrowserWait() override;

private:
    void show(const QString &what, bool flush);

    IUserInterface &m_userInterface;
    frmMain &m_window;
    const QString m_title;
    std::unique_ptr<ArrowWhileAsking> m_waitArrow;
    std::unique_ptr<BrowserWait> m_wait;
    qint64 m_shownAt = 0;
    TaskbarProgress m_taskbar;
    bool m_started = false;
    bool m_ended = false;
};
