#pragma once

#include "common/UserInterface.h"

#include <QDialog>
#include <QUrl>
#include <memory>

class frmMain;

namespace Ui {
class BrowserWait;
}

// While the browser sign-in waits: the address to copy or open again, and Cancel.
class BrowserWait : public QDialog
{
    Q_OBJECT

public:
    BrowserWait(const QUrl &url, IUserInterface &ui, QWidget *parent);
    ~BrowserWait() override;

signals:
    void cancelled();

protected:
    void reject() override;

private:
    std::unique_ptr<Ui::BrowserWait> m_ui;
};

// What one Create from the window is doing, in the window's title and, while the browser
// sign-in waits, in the browser wait's window; its Open again goes through userInterface.
class RunFeedback final : public IRunFeedback
{
public:
    RunFeedback(IUserInterface &userInterface, frmMain &window);
    ~RunFeedback() override;
    RunFeedback(const RunFeedback &) = delete;
    RunFeedback &operator=(const RunFeedback &) = delete;

    void reportStep(const QString &step) override;
    void reportProgress(const QString &what) override;
    void beginBrowserWait(const QUrl &url) override;
    void endBrowserWait() override;

private:
    void show(const QString &what, bool flush);

    IUserInterface &m_userInterface;
    frmMain &m_window;
    const QString m_title;
    std::unique_ptr<BrowserWait> m_wait;
    qint64 m_shownAt = 0;
};
