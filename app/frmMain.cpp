#include "app/frmMain.h"
#include "app/frmSignIn.h"

#include "common/AppIdentity.h"
#include "common/GeneralFunctions.h"
#include "common/MessageBoxes.h"
#include "common/ProxySettings.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/StoredInputs.h"
#include "common/UserInterface.h"
#include "history/CHistory.h"
#include "links/BuildLinkTree.h"
#include "platform/PlatformError.h"
#include "platform/modRibbolt.h"
#include "platform/txSupport.h"
#include "service/AuthenticateAccount.h"
#include "service/BrowserSignIn.h"
#include "service/ReadTumblelogs.h"
#include "writers/BookmarkWriter.h"
#include "writers/DestinationPickers.h"
#include "writers/ShortcutFolderWriter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Shows "*" for every password character, as the window's design asks.
class PasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

frmMain::frmMain(IUserInterface &ui, QWidget *parent) : QWidget(parent), m_ui(ui)
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(programFont());
    buildControls();
    qApp->installEventFilter(this);
    Form_Load();
}

frmMain::~frmMain() = default;

QList<QRadioButton *> frmMain::createWhatOptions() const
{
    return {optCreateWhat[0], optCreateWhat[1]};
}

// What the layout in frmMain.ui cannot hold: the control arrays, the password character,
// the locked path fields, the caption widening and the connections.
void frmMain::buildControls()
{
    lblTag = {lblTag_0, lblTag_1, lblTag_2, lblTag_3, lblTag_4, lblTag_5};
    optCreateWhat = {optCreateWhat_0, optCreateWhat_1};
    hzsSeparator = {hzsSeparator_0, hzsSeparator_1};
    using G = ControlGroup;
    m_controlStates = {
        {lblTag_0, G::Account},
        {txtEMail, G::Account},
        {cmdEMailHistory, G::Account},
        {lblTag_1, G::Account},
        {txtPassword, G::Account},
        {optCreateWhat_0, G::Idle},
        {lblTag_2, G::Folder},
        {txtCreateFolderIn, G::Folder},
        {cmdBrowseFolder, G::Folder},
        {cmdCreateFolderInHistory, G::Folder},
        {lblTag_3, G::Folder},
        {txtFolderName, G::Folder},
        {cmdFolderNameHistory, G::Folder},
        {optCreateWhat_1, G::Idle},
        {lblTag_4, G::Html},
        {txtFileName, G::Html},
        {cmdBrowseFile, G::Html},
        {cmdFileNameHistory, G::Html},
        {lblTag_5, G::Html},
        {txtGroupName, G::Html},
        {cmdGroupNameHistory, G::Html},
        {cmdProxy, G::Idle},
        {cmdSignIn, G::Idle},
        {cmdCreate, G::Create},
        {cmdCancel, G::Exit},
    };

    auto *passwordStyle = new PasswordStyle;
    passwordStyle->setParent(txtPassword);
    txtPassword->setStyle(passwordStyle);
    // Filled by the pickers only; greyed like a read-only field on Windows.
    for (QLineEdit *edit : {txtCreateFolderIn, txtFileName}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        edit->setPalette(palette);
    }

    const std::array<QLineEdit *, 6> buddies{txtEMail,      txtPassword, txtCreateFolderIn,
                                             txtFolderName, txtFileName, txtGroupName};
    // Captions may need a few pixels more than their design box in the fallback font; they
    // grow to the right, into free space, and keep their left, top and height.
    QList<QWidget *> captions(lblTag.begin(), lblTag.end());
    captions << optCreateWhat_0 << optCreateWhat_1;
    for (QWidget *w : captions) {
        const int need = w->sizeHint().width();
        if (need > w->width())
            w->resize(need, w->height());
    }

    // The pair is one tab stop, at the selected option, as option groups are on Windows:
    // Tab enters on the selection and leaves after it; the arrows move within the pair.
    const auto followSelection = [this] {
        for (QRadioButton *opt : optCreateWhat)
            opt->setFocusPolicy(opt->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    followSelection();
    for (QRadioButton *opt : optCreateWhat) {
        connect(opt, &QRadioButton::toggled, this, followSelection);
        connect(opt, &QRadioButton::clicked, this, [this] { RefreshControlStates(); });
    }
    for (QLineEdit *edit : buddies)
        connect(edit, &QLineEdit::textChanged, this, [this] { RefreshControlStates(); });
    // What the user types wins over a keyring answer that comes later.
    connect(txtPassword, &QLineEdit::textEdited, this, [this] { m_passwordTyped = true; });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdCreate, &QPushButton::clicked, this, [this] { cmdCreate_Click(); });
    connect(cmdBrowseFolder, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdBrowseFolder_Click(); }); });
    connect(cmdBrowseFile, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdBrowseFile_Click(); }); });
    connect(cmdProxy, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdProxy_Click(); }); });
    connect(cmdSignIn, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdSignIn_Click(); }); });

    const std::array<std::pair<QPushButton *, QLineEdit *>, 5> historyButtons{{
        {cmdEMailHistory, txtEMail},
        {cmdCreateFolderInHistory, txtCreateFolderIn},
        {cmdFolderNameHistory, txtFolderName},
        {cmdFileNameHistory, txtFileName},
        {cmdGroupNameHistory, txtGroupName},
    }};
    const std::array<std::unique_ptr<CHistory> frmMain::*, 5> histories{
        &frmMain::EMailHistory, &frmMain::CreateFolderInHistory, &frmMain::FolderNameHistory,
        &frmMain::FileNameHistory, &frmMain::GroupNameHistory};
    for (std::size_t i = 0; i < historyButtons.size(); ++i) {
        auto [button, field] = historyButtons[i];
        auto history = histories[i];
        connect(button, &QPushButton::clicked, this, [this, field, history] {
            guarded([&] { (this->*history)->ShowHistoryDialog(field); });
        });
    }
}

namespace {

struct HistoryFile
{
    std::unique_ptr<CHistory> frmMain::*member;
    const char *fileName;
};

// Load and unload go through the histories in this order.
const std::array<HistoryFile, 5> kHistoryFiles{{
    {&frmMain::EMailHistory, "E-Mail History.DAT"},
    {&frmMain::FolderNameHistory, "Folder Name History.DAT"},
    {&frmMain::CreateFolderInHistory, "Create Folder In History.DAT"},
    {&frmMain::FileNameHistory, "File Name History.DAT"},
    {&frmMain::GroupNameHistory, "Group Name History.DAT"},
}};

} // namespace

MessageBoxes frmMain::boxes() const
{
    return MessageBoxes(m_ui, const_cast<frmMain *>(this));
}

void frmMain::guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        boxes().error(QStringLiteral("The command stopped because of an error."),
                      errorDetail(error), MsgStyle::Critical);
    }
}

void frmMain::Form_Load()
{
    txCenterFormEx(this);
    if (!txIsInIDE())
        txSetWindowResIconAll(this, QStringLiteral("A_MAIN"));
    LoadSettings();
    ToolbarMarkForm(this);
    RefreshControlStates();
    for (const HistoryFile &file : kHistoryFiles) {
        auto &history = this->*file.member;
        history = std::make_unique<CHistory>(m_ui, this);
        history->InitFileName(QString(), QString::fromUtf8(file.fileName));
        history->LoadHistory();
    }
}

void frmMain::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    for (const HistoryFile &file : kHistoryFiles) {
        auto &history = this->*file.member;
        history->SaveHistory();
        history.reset();
    }
    ToolbarUnMarkForm(this);
    SaveSettings();
}

void frmMain::LoadSettings()
{
    const SettingsStore store;
    const StoredInputs inputs = readStoredFields(store);
    txtEMail->setText(inputs.EMail);
    // The keyring may take a moment: the window shows at once, and the field fills when
    // the answer comes, unless the user has typed in it by then.
    PasswordPending = true;
    m_passwordKnown = false;
    Secrets::readLater(store, Secrets::AccountPassword, this, [this](const Secrets::Value &stored) {
        PasswordPending = false;
        m_passwordKnown = stored.known;
        if (!m_passwordTyped)
            txtPassword->setText(stored.text);
    });
    txtCreateFolderIn->setText(inputs.CreateFolderIn);
    txtFolderName->setText(inputs.FolderName);
    txtFileName->setText(inputs.FileName);
    txtGroupName->setText(inputs.GroupName);
    SelectOptionByIndex(createWhatOptions(), inputs.SaveWhatIndex);
    m_signInMethod = Settings::read(store, Settings::SignInMethod);
}

void frmMain::SaveSettings()
{
    const StoredInputs inputs{txtEMail->text(),
                              txtPassword->text(),
                              txtCreateFolderIn->text(),
                              txtFolderName->text(),
                              txtFileName->text(),
                              txtGroupName->text(),
                              SelectedOptionIndex(createWhatOptions())};
    // Losing what the user typed must never go unnoticed: say so, and let them retry
    // after freeing the file.
    for (;;) {
        try {
            SettingsStore store;
            writeStoredInputs(store, inputs, m_passwordKnown);
            return;
        } catch (const PlatformError &error) {
            if (boxes().error(cantSaveSettingsMessage(), error.detail(),
                              MsgStyle::Critical | MsgStyle::RetryCancel) != MsgResult::Retry)
                return;
        }
    }
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (IsBusy) {
        // A run is in progress: the close becomes a cancel request, and the window stays.
        CancelRequested = true;
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::FocusIn)
        return QWidget::eventFilter(watched, event);
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target->window() != this)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress)
        return handleKey(target, static_cast<QKeyEvent *>(event));

    auto *focus = static_cast<QFocusEvent *>(event);
    if (focus->reason() != Qt::MouseFocusReason && qobject_cast<QLineEdit *>(target))
        txHighlightText(target);
    return false;
}

bool frmMain::handleKey(QWidget *target, QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key->key() == Qt::Key_F1) {
        if (mods == Qt::ShiftModifier) {
            m_ui.showAbout(this, appIdentity(), QString(), QStringLiteral("Selvana"));
            return true;
        }
        return false;
    }
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        close();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // During a run the focus has fallen to Exit; an Enter meant for Create must not
        // cancel. Only Exit clicked, Esc and a close request do.
        if (IsBusy)
            return true;
        // A focused button takes Enter itself, as on the platform this program comes from.
        auto *focused = qobject_cast<QPushButton *>(target);
        QPushButton *press = focused ? focused : cmdCreate;
        if (press->isEnabled())
            press->click();
        return true;
    }
    return false;
}

void frmMain::cmdCancel_Click()
{
    if (IsBusy) {
        CancelRequested = true;
        return;
    }
    close();
}

bool frmMain::createRuleHolds(bool folder) const
{
    auto filled = [](const QLineEdit *edit) { return !txTrimEx(edit->text()).isEmpty(); };
    if (!signsInWithBrowser() && (!filled(txtEMail) || !filled(txtPassword)))
        return false;
    return folder ? filled(txtCreateFolderIn) && filled(txtFolderName)
                  : filled(txtFileName) && filled(txtGroupName);
}

// The enabled state a group's controls get, or nothing for a Create button that no rule
// speaks for (no option selected).
std::optional<bool> frmMain::enabledState(ControlGroup group) const
{
    if (group == ControlGroup::Exit)
        return true;
    if (IsBusy)
        return false;
    const bool folder = optCreateWhat[0]->isChecked();
    const bool html = optCreateWhat[1]->isChecked();
    switch (group) {
    case ControlGroup::Idle:
        return true;
    case ControlGroup::Account:
        return !signsInWithBrowser();
    case ControlGroup::Folder:
        return folder;
    case ControlGroup::Html:
        return html;
    case ControlGroup::Create:
        if (folder || html)
            return createRuleHolds(folder);
        return std::nullopt;
    case ControlGroup::Exit:
        break;
    }
    return true;
}

// In the table's order; while idle the Create button comes last, after Exit.
void frmMain::RefreshControlStates()
{
    for (const auto &[control, group] : m_controlStates) {
        if (group == ControlGroup::Create && !IsBusy)
            continue;
        if (const auto enabled = enabledState(group))
            control->setEnabled(*enabled);
    }
    if (IsBusy)
        return;
    if (const auto enabled = enabledState(ControlGroup::Create))
        cmdCreate->setEnabled(*enabled);
}

bool frmMain::signsInWithBrowser() const
{
    return m_signInMethod == SignInSettings::Browser;
}

void frmMain::cmdCreate_Click()
{
    const bool browser = signsInWithBrowser();
    const MessageBoxes box = boxes();
    // The browser way needs neither field, and leaves them as they are.
    if (!browser) {
        txtEMail->setText(txTrimEx(txtEMail->text()));
        txtPassword->setText(txTrimEx(txtPassword->text()));
        if (txtEMail->text().isEmpty()) {
            box.plain(QStringLiteral("E-Mail can't be empty."), MsgStyle::Critical);
            txtEMail->setFocus();
            return;
        }
        if (txtPassword->text().isEmpty()) {
            box.plain(QStringLiteral("Password can't be empty."), MsgStyle::Critical);
            txtPassword->setFocus();
            return;
        }
    }
    if (optCreateWhat[0]->isChecked() && !txIsDirectoryExist(txtCreateFolderIn->text())) {
        box.plain(QStringLiteral("Destination folder not exist."), MsgStyle::Critical);
        txtCreateFolderIn->setFocus();
        return;
    }
    if (optCreateWhat[0]->isChecked() &&
        !checkFolderName(txtCreateFolderIn->text(), txtFolderName->text(), box)) {
        txtFolderName->setFocus();
        return;
    }

    // Recorded before the run, so they stay recorded when it fails.
    if (!browser)
        EMailHistory->Add(txtEMail->text());
    if (optCreateWhat[0]->isChecked()) {
        FolderNameHistory->Add(txtFolderName->text());
        CreateFolderInHistory->Add(txtCreateFolderIn->text());
    } else if (optCreateWhat[1]->isChecked()) {
        FileNameHistory->Add(txtFileName->text());
        GroupNameHistory->Add(txtGroupName->text());
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    IsBusy = true;
    CancelRequested = false;
    RefreshControlStates();

    guarded([this] { CreateOutput(); });

    QApplication::restoreOverrideCursor();
    IsBusy = false;
    RefreshControlStates();
    (browser ? static_cast<QWidget *>(cmdCreate) : txtEMail)->setFocus();
}

std::optional<std::vector<CTumblelog>> frmMain::ReadAccountBlogs(const MessageBoxes &box)
{
    if (signsInWithBrowser())
        return ReadBrowserAccountBlogs(m_ui, box, *this, BrowserWaitMs);
    const QString reply =
        AuthenticateAccount(txtEMail->text(), txtPassword->text(), *this, box, RequestTimeoutMs);
    if (reply.isEmpty())
        return std::nullopt;
    return ReadTumblelogs(reply, box);
}

void frmMain::CreateOutput()
{
    const MessageBoxes box = boxes();
    const auto records = ReadAccountBlogs(box);
    if (!records)
        return;
    const CLinkGroup root =
        BuildLinkTree(*records, txtGroupName->text(), Settings::serviceBaseUrl());
    switch (SelectedOptionIndex(createWhatOptions())) {
    case 0:
        WriteShortcutFolder(root, txtCreateFolderIn->text(), txtFolderName->text(), box);
        break;
    case 1:
        WriteBookmarkFile(
            root, [this] { return txtFileName->text(); }, box);
        break;
    default:
        break;
    }
}

void frmMain::BlockReceived(QString, bool, qint64, qint64, bool &Cancel)
{
    progressTick(Cancel);
}

void frmMain::BlockSent(QString, qint64, qint64, bool &Cancel)
{
    progressTick(Cancel);
}

// The flag is read before the events run, so a cancel given now stops the next tick.
void frmMain::progressTick(bool &Cancel)
{
    if (CancelRequested) {
        Cancel = true;
        return;
    }
    QCoreApplication::processEvents();
}

void frmMain::cmdProxy_Click()
{
    const QString section = QString::fromLatin1(Settings::ProxySection);
    ProxySettings proxy;
    proxy.load(section, appIdentity(), true);
    proxy.edit(this);
    proxy.save(section, appIdentity(), true);
}

void frmMain::cmdSignIn_Click()
{
    const auto saving = [this](const std::function<void()> &save) {
        try {
            save();
            return true;
        } catch (const PlatformError &error) {
            boxes().error(cantSaveSettingsMessage(), error.detail(), MsgStyle::Critical);
            return false;
        }
    };
    SignInSettings settings = SignInSettings::load();
    // Forget runs while the dialog is open: its failure is told there, not thrown through it.
    frmSignIn dialog(
        settings, [&saving] { saving(ForgetBrowserSignIn); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!saving([&settings] { settings.save(); }))
        return;
    m_signInMethod = settings.method;
    RefreshControlStates();
}

void frmMain::cmdBrowseFolder_Click()
{
    const auto chosen = BrowseForFolder(boxes(), txtCreateFolderIn->text());
    if (!chosen)
        return;
    // Emptied first, so the change handling runs even for the same folder.
    txtCreateFolderIn->setText(QString());
    txtCreateFolderIn->setText(*chosen);
}

void frmMain::cmdBrowseFile_Click()
{
    SettingsStore store;
    const auto chosen = BrowseForFile(boxes(), txtFileName->text(), store);
    if (chosen)
        txtFileName->setText(*chosen);
}
