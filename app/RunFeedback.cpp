#include "app/RunFeedback.h"

#include "app/frmMain.h"
#include "ui_BrowserWait.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

BrowserWait::BrowserWait(const QUrl &url, std::function<QUrl()> another, const QString &note,
                         IUserInterface &ui, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::BrowserWait>()), m_another(std::move(another))
{
    m_ui->setupUi(this);
    m_ui->lblNote->setText(note);
    m_ui->lblNote->setVisible(!note.isEmpty());
    m_ui->txtAddress->setText(url.toString(QUrl::FullyEncoded));
    m_ui->txtAddress->setCursorPosition(0);
    connect(m_ui->cmdCopyLink, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(fresh()); });
    connect(m_ui->cmdOpenAgain, &QPushButton::clicked, this,
            [this, &ui] { ui.openUrl(QUrl(fresh(), QUrl::StrictMode)); });
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &BrowserWait::reject);
    // Wide enough for a good part of the address, whatever the font.
    resize(fontMetrics().averageCharWidth() * 70, sizeHint().height());
}

// A new address, which the field shows from then on.
QString BrowserWait::fresh()
{
    if (m_another)
        m_ui->txtAddress->setText(m_another().toString(QUrl::FullyEncoded));
    m_ui->txtAddress->setCursorPosition(0);
    return m_ui->txtAddress->text();
}

// Defined here because unique_ptr needs the complete Ui::BrowserWait to delete it.
BrowserWait::~BrowserWait() = default;

// Esc and the window's close button arrive here as well. The base version is not called, so the
// dialog stays visible while the run winds down; a second press just emits the signal again.
void BrowserWait::reject()
{
    emit cancelled();
}

RunFeedback::RunFeedback(IUserInterface &userInterface, frmMain &window)
    : m_userInterface(userInterface), m_window(window), m_title(window.windowTitle()),
      m_taskbar(QGuiApplication::desktopFileName())
{
}

// Also runs when an exception ends the run. A wait window still open then goes with m_wait.
RunFeedback::~RunFeedback()
{
    m_window.setWindowTitle(m_title);
}

void RunFeedback::reportStep(const QString &step)
{
    show(step, true);
}

void RunFeedback::reportProgress(const QString &what)
{
    show(what, false);
}

void RunFeedback::reportCount(int done, int total)
{
    if (!m_ended && total > 0)
        m_taskbar.setProgress(double(done) / total);
}

// Before the run's last box: the title and the taskbar say no more than that it is over.
void RunFeedback::endWork()
{
    m_ended = true;
    m_taskbar.clear();
    m_window.setWindowTitle(m_title);
}

// The title keeps the window's layout whatever the text. Between the network's ticks
// nothing else draws it, so it is sent out here, at most every 50 ms while links are
// written, without taking the user's input in the middle of a write.
void RunFeedback::show(const QString &what, bool flush)
{
    if (m_ended)
        return;
    // The bar shows from the run's first step, empty until something counts.
    if (!std::exchange(m_started, true))
        m_taskbar.setProgress(0.0);
    m_window.setWindowTitle(m_title + QStringLiteral(" - ") + what);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (flush || now - m_shownAt >= 50) {
        m_shownAt = now;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void RunFeedback::beginBrowserWait(const QUrl &url, const std::function<QUrl()> &another,
                                   const QString &note)
{
    show(QCoreApplication::translate("RunFeedback", "Waiting for the browser"), true);
    m_wait = std::make_unique<BrowserWait>(url, another, note, m_userInterface, &m_window);
    QObject::connect(m_wait.get(), &BrowserWait::cancelled, &m_window,
                     [this] { m_window.CancelRequested = true; });
    m_waitArrow = std::make_unique<ArrowWhileAsking>();
    m_wait->show();
}

void RunFeedback::endBrowserWait()
{
    // The window takes back the activation that the wait's window had, before the run's
    // end puts the focus on one of its controls.
    const bool active = m_wait && m_wait->isActiveWindow();
    m_wait.reset();
    m_waitArrow.reset();
    if (active) {
        m_window.activateWindow();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
