#include "app/frmHistory.h"

#include "common/AppIdentity.h"
#include "common/MessageBoxes.h"
#include "history/CHistory.h"
#include "platform/modRibbolt.h"
#include "platform/txSupport.h"
#include "ui_frmHistory.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

const char *const kEmpty = QT_TRANSLATE_NOOP("CHistory", "History empty.");

} // namespace

frmHistory::frmHistory(const QStringList &entries, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmHistory>())
{
    m_ui->setupUi(this);
    QFrame *shpBack = m_ui->shpBack;
    QListWidget *lstHistory = m_ui->lstHistory;
    QPushButton *cmdOk = m_ui->cmdOk;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(programFont());
    // The shape behind the list takes no clicks and paints nothing of its own: a band of
    // another colour made the dialog look two-toned.
    shpBack->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpBack->lower();
    lstHistory->addItems(entries);
    if (lstHistory->count() > 0)
        lstHistory->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    lstHistory->setFocus();

    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    // Esc lands in reject() as well, through QDialog.
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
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

QString frmHistory::selectedEntry() const
{
    const QList<QListWidgetItem *> selected = m_ui->lstHistory->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void frmHistory::closeEvent(QCloseEvent *event)
{
    // A close from outside only hides the dialog, as Cancel does; the owner destroys it.
    event->ignore();
    reject();
}

void frmHistory::paintEvent(QPaintEvent *event)
{
    // One plain window colour, as the desktop's other dialogs have.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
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

bool ShowHistoryDialog(const CHistory &history, QLineEdit *TextBox, IUserInterface &userInterface,
                       QWidget *owner)
{
    if (history.Entries().isEmpty()) {
        MessageBoxes(userInterface, owner)
            .plain(QCoreApplication::translate("CHistory", kEmpty),
                   MsgStyle::Information | MsgStyle::OkOnly);
        return false;
    }
    // Built anew for every opening, without an owner, and unloaded on the way out.
    frmHistory dialog(history.Entries());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString picked = dialog.selectedEntry();
    if (TextBox) {
        // Cleared first, so picking the text already there still signals a change.
        TextBox->setText(QString());
        TextBox->setText(picked);
        TextBox->setFocus(Qt::OtherFocusReason);
    }
    return true;
}
