#include "history/frmHistory.h"

#include "common/AppIdentity.h"
#include "platform/modRibbolt.h"
#include "platform/txSupport.h"
#include "ui_frmHistory.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

frmHistory::frmHistory(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::frmHistory>())
{
    m_ui->setupUi(this);
    shpBack = m_ui->shpBack;
    lstHistory = m_ui->lstHistory;
    cmdOk = m_ui->cmdOk;
    cmdCancel = m_ui->cmdCancel;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(programFont());
    // The shape behind the list: a quiet band that takes no clicks.
    QPalette backPalette = shpBack->palette();
    backPalette.setColor(QPalette::Window, palette().color(QPalette::Midlight));
    shpBack->setPalette(backPalette);
    shpBack->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpBack->lower();
    lstHistory->setFocus();

    connect(cmdOk, &QPushButton::clicked, this, &frmHistory::cmdOk_Click);
    // Esc lands in reject() as well, through QDialog.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstHistory, &QListWidget::itemDoubleClicked, cmdOk, &QPushButton::click);

    // Load handling: centre, drop the icon, build the caption. The toolbar mark waits for
    // the native window, which exists from the first show on (showEvent).
    txCenterFormEx(this);
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    setWindowIcon(QIcon(blank)); // an empty QIcon would fall back to the program's icon
    QString app = appIdentity().Title;
    app.remove(QStringLiteral("Tarvix - "), Qt::CaseSensitive);
    QString caption = windowTitle(); // "<App> :: History"
    caption.replace(QStringLiteral("<App>"), app, Qt::CaseSensitive);
    setWindowTitle(caption);
}

frmHistory::~frmHistory()
{
    // By now exec() has let Qt drop the native window that was marked, and winId() would
    // make a new one: unmark with the handle that was marked.
    if (m_toolbarHandle)
        ToolbarUnMarkForm(m_toolbarHandle);
}

void frmHistory::cmdOk_Click()
{
    Ok = true;
    accept();
}

void frmHistory::closeEvent(QCloseEvent *event)
{
    // A close from outside only hides the dialog, as Cancel does; the owner destroys it.
    event->ignore();
    reject();
}

void frmHistory::paintEvent(QPaintEvent *event)
{
    // A quiet wash from the window colour towards the base colour.
    QPainter painter(this);
    QLinearGradient wash(0, 0, 0, height());
    wash.setColorAt(0, palette().color(QPalette::Window));
    wash.setColorAt(1, palette().color(QPalette::Window).lighter(108));
    painter.fillRect(rect(), wash);
    txPaintDesktop2(this);
    QDialog::paintEvent(event);
}

void frmHistory::showEvent(QShowEvent *event)
{
    // Read once, from the native window that is about to appear; never create one here.
    if (!m_toolbarHandle && internalWinId()) {
        m_toolbarHandle = internalWinId();
        ToolbarMarkForm(m_toolbarHandle);
    }
    QDialog::showEvent(event);
}
