#include "app/frmMain.h"
#include "app/CreatePipeline.h"
#include "app/QtUserInterface.h"
#include "app/frmHistory.h"
#include "app/frmSignIn.h"

#include "app/ProxyDialog.h"
#include "app/RunFeedback.h"
#include "common/AppIdentity.h"
#include "common/MessageBoxes.h"
#include "common/ProxySettings.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsMigration.h"
#include "common/SettingsStore.h"
#include "common/StoredInputs.h"
#include "common/UserInterface.h"
#include "common/txStrings.h"
#include "history/CHistory.h"
#include "links/LinkSet.h"
#include "platform/PlatformError.h"
#include "platform/Signals.h"
#include "platform/UserWait.h"
#include "platform/modRibbolt.h"
#include "platform/txSupport.h"
#include "service/BrowserSignIn.h"
#include "ui_frmMain.h"
#include "writers/DestinationPickers.h"
#include "writers/Outputs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// Translated where used: it exists before any translation is loaded.
const char *const kSignInNotForgotten = QT_TRANSLATE_NOOP(
    "frmMain", "The keyring did not confirm that the sign-in is removed. Linkwright will not use "
               "it; press \"Forget sign-in\" again to remove it from the keyring.");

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

frmMain::frmMain(IUserInterface &ui, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::frmMain>()), m_userInterface(ui)
{
    m_ui->setupUi(this);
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

QRadioButton *frmMain::outputOption(OutputKind kind) const
{
    switch (kind) {
    case OutputKind::ShortcutFolder:
        return optCreateWhat[0];
    case OutputKind::BookmarkFile:
    case OutputKind::JsonFile: // the file's name picks between the file outputs
        return optCreateWhat[1];
    }
    return nullptr;
}

// The file option's output is the one the file's name picks.
std::optional<OutputKind> frmMain::selectedOutput() const
{
    if (outputOption(OutputKind::ShortcutFolder)->isChecked())
        return OutputKind::ShortcutFolder;
    if (outputOption(OutputKind::BookmarkFile)->isChecked())
        return fileOutputFor(txtFileName->text());
    return std::nullopt;
}

// What the layout in frmMain.ui cannot hold: the control arrays, the password character,
// the locked path fields, the caption widening and the connections.
void frmMain::buildControls()
{
    const Ui::frmMain &form = *m_ui;
    lblTag = {form.lblTag_0, form.lblTag_1, form.lblTag_2,
              form.lblTag_3, form.lblTag_4, form.lblTag_5};
    optCreateWhat = {form.optCreateWhat_0, form.optCreateWhat_1};
    hzsSeparator = {form.hzsSeparator_0, form.hzsSeparator_1};
    txtEMail = form.txtEMail;
    cmdEMailHistory = form.cmdEMailHistory;
    txtPassword = form.txtPassword;
    txtCreateFolderIn = form.txtCreateFolderIn;
    cmdBrowseFolder = form.cmdBrowseFolder;
    cmdCreateFolderInHistory = form.cmdCreateFolderInHistory;
    txtFolderName = form.txtFolderName;
    cmdFolderNameHistory = form.cmdFolderNameHistory;
    txtFileName = form.txtFileName;
    cmdBrowseFile = form.cmdBrowseFile;
    cmdFileNameHistory = form.cmdFileNameHistory;
    txtGroupName = form.txtGroupName;
    cmdGroupNameHistory = form.cmdGroupNameHistory;
    cmdProxy = form.cmdProxy;
    cmdSignIn = form.cmdSignIn;
    cmdCreate = form.cmdCreate;
    cmdCancel = form.cmdCancel;
    using G = ControlGroup;
    m_controlStates = {
        {lblTag[0], G::Account},
        {txtEMail, G::Account},
        {cmdEMailHistory, G::Account},
        {lblTag[1], G::Account},
        {txtPassword, G::Account},
        {optCreateWhat[0], G::Idle},
        {lblTag[2], G::Folder},
        {txtCreateFolderIn, G::Folder},
        {cmdBrowseFolder, G::Folder},
        {cmdCreateFolderInHistory, G::Folder},
        {lblTag[3], G::Folder},
        {txtFolderName, G::Folder},
        {cmdFolderNameHistory, G::Folder},
        {optCreateWhat[1], G::Idle},
        {lblTag[4], G::Html},
        {txtFileName, G::Html},
        {cmdBrowseFile, G::Html},
        {cmdFileNameHistory, G::Html},
        {lblTag[5], G::Html},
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

    // A desktop font larger than the design's draws the same picture larger: every box and
    // the window grow by the font's ratio.
    const qreal scale = programFontScale();
    if (scale > 1) {
        const auto scaled = [scale](int v) { return qRound(v * scale); };
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect box = child->geometry();
            child->setGeometry(scaled(box.x()), scaled(box.y()), scaled(box.width()),
                               scaled(box.height()));
        }
        setFixedSize(scaled(width()), scaled(height()));
    }

    const std::array<QLineEdit *, 6> buddies{txtEMail,      txtPassword, txtCreateFolderIn,
                                             txtFolderName, txtFileName, txtGroupName};
    // Captions may need a few pixels more than their design box in the fallback font; they
    // grow to the right, into free space, and keep their left, top and height.
    QList<QWidget *> captions(lblTag.begin(), lblTag.end());
    captions << optCreateWhat[0] << optCreateWhat[1];
    for (QWidget *w : captions) {
        const int need = w->sizeHint().width();
        if (need > w->width())
            w->resize(need, w->height());
        // Rounding may leave a larger font a pixel short in height: grow about the middle.
        const int tall = w->sizeHint().height();
        if (scale > 1 && tall > w->height())
            w->setGeometry(w->x(), w->y() - (tall - w->height()) / 2, w->width(), tall);
    }

    // Each separator starts just right of its option's caption, also where a translation
    // made the caption longer.
    for (std::size_t i = 0; i < hzsSeparator.size(); ++i) {
        QFrame *line = hzsSeparator[i];
        const int start = optCreateWhat[i]->geometry().right() + qRound(7 * scale);
        if (start > line->x())
            line->setGeometry(start, line->y(), line->geometry().right() - start + 1,
                              line->height());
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
        // Toggled, not clicked: a screen reader's Toggle and the arrow keys check it too.
        connect(opt, &QRadioButton::toggled, this, [this] { RefreshControlStates(); });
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
        // Plain copies: a lambda may not capture a structured binding before C++20's fix
        // reached every compiler.
        QPushButton *button = historyButtons[i].first;
        QLineEdit *field = historyButtons[i].second;
        auto history = histories[i];
        connect(button, &QPushButton::clicked, this, [this, field, history] {
            guarded([&] { ShowHistoryDialog(*(this->*history), field, m_userInterface, this); });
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
    return MessageBoxes(m_userInterface, const_cast<frmMain *>(this));
}

void frmMain::guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        boxes().error(
            QCoreApplication::translate("frmMain", "The command stopped because of an error."),
            errorDetail(error), MsgStyle::Critical);
    }
}

void frmMain::Form_Load()
{
    txCenterFormEx(this);
    txSetWindowResIconAll(this, QStringLiteral("A_MAIN"));
    LoadSettings();
    ToolbarMarkForm(this);
    RefreshControlStates();
    for (const HistoryFile &file : kHistoryFiles) {
        auto &history = this->*file.member;
        history = std::make_unique<CHistory>(m_userInterface, this);
        history->InitFileName(QString(), QString::fromUtf8(file.fileName));
        history->LoadHistory();
    }
}

void frmMain::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    SaveHistories();
    for (const HistoryFile &file : kHistoryFiles)
        (this->*file.member).reset();
    ToolbarUnMarkForm(this);
    SaveSettings();
}

void frmMain::SaveHistories()
{
    for (const HistoryFile &file : kHistoryFiles)
        (this->*file.member)->SaveHistory();
}

void frmMain::askPassword()
{
    if (m_passwordAsked || !m_settings)
        return;
    m_passwordAsked = true;
    Secrets::readLater(*m_settings, Secrets::AccountPassword, this,
                       [this](const Secrets::Value &stored) {
                           PasswordPending = false;
                           m_passwordKnown = stored.known;
                           // Text in the field by then, typed or set, wins.
                           if (!m_passwordTyped && txtPassword->text().isEmpty())
                               txtPassword->setText(stored.text);
                       });
}

bool frmMain::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] { runAfterPaint(); });
    }
    return handled;
}

void frmMain::afterFirstPaint(std::function<void()> then)
{
    m_afterPaint.push_back(std::move(then));
    if (m_painted) {
        QTimer::singleShot(0, this, [this] { runAfterPaint(); });
        return;
    }
    QTimer::singleShot(kPaintWaitMs, this, [this] { runAfterPaint(); });
}

void frmMain::runAfterPaint()
{
    for (const auto &then : std::exchange(m_afterPaint, {}))
        then();
}

void frmMain::LoadSettings()
{
    Settings::migrate();
    m_settings = std::make_unique<SettingsStore>();
    const SettingsStore &store = *m_settings;
    const StoredInputs inputs = readStoredFields(store);
    txtEMail->setText(inputs.EMail);
    // The keyring may take a moment, and asking it loads its library: the window is shown
    // and painted first, and the field fills when the answer comes, unless the user has
    // typed in it by then.
    PasswordPending = true;
    m_passwordKnown = false;
    // A password kept in the settings needs no keyring: it is there at once.
    if (Secrets::inSettings(store, Secrets::AccountPassword))
        askPassword();
    else
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !m_painted)
                afterFirstPaint([this] { askPassword(); });
            else
                askPassword();
        });
    txtCreateFolderIn->setText(inputs.CreateFolderIn);
    txtFolderName->setText(inputs.FolderName);
    txtFileName->setText(inputs.FileName);
    txtGroupName->setText(inputs.GroupName);
    outputOption(inputs.SaveWhatIndex)->setChecked(true);
    m_signInMethod = Settings::read(store, Settings::SignInMethod);
}

void frmMain::SaveSettings()
{
    // The option is kept, not the output its file's name picks, whose number an earlier
    // version would not know.
    std::optional<OutputKind> option = selectedOutput();
    if (option && outputInfo(*option).isFile())
        option = OutputKind::BookmarkFile;
    const StoredInputs inputs{txtEMail->text(),
                              txtPassword->text(),
                              txtCreateFolderIn->text(),
                              txtFolderName->text(),
                              txtFileName->text(),
                              txtGroupName->text(),
                              option.value_or(kFirstOutputKind)};
    // Losing what the user typed must never go unnoticed: say so, and let them retry
    // after freeing the file.
    for (;;) {
        try {
            if (!m_settings)
                m_settings = std::make_unique<SettingsStore>();
            writeStoredInputs(*m_settings, inputs, m_passwordKnown);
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
            m_userInterface.showAbout(this, appIdentity(), QString(), QStringLiteral("Selvana"));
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
    const bool folder = outputOption(OutputKind::ShortcutFolder)->isChecked();
    const bool html = outputOption(OutputKind::BookmarkFile)->isChecked();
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
    // No option selected: no output to make (the Create rule speaks for none either).
    if (!selectedOutput())
        return;
    const bool browser = signsInWithBrowser();
    // The browser way needs neither field, and leaves them as they are.
    if (!browser) {
        txtEMail->setText(txTrimEx(txtEMail->text()));
        txtPassword->setText(txTrimEx(txtPassword->text()));
    }
    switch (CheckCreateInputs(createRequest(), boxes())) {
    case CreateCheck::Passed:
        break;
    case CreateCheck::EMail:
        txtEMail->setFocus();
        return;
    case CreateCheck::Password:
        txtPassword->setFocus();
        return;
    case CreateCheck::Destination:
        txtCreateFolderIn->setFocus();
        return;
    case CreateCheck::FolderName:
        txtFolderName->setFocus();
        return;
    }

    // A faulty link-set file stops here, before anything is sent or written.
    LinkSet links;
    if (!LoadCreateLinkSet(browser, boxes(), links))
        return;

    // Recorded before the run, so they stay recorded when it fails.
    if (!browser)
        EMailHistory->Add(txtEMail->text());
    if (outputOption(OutputKind::ShortcutFolder)->isChecked()) {
        FolderNameHistory->Add(txtFolderName->text());
        CreateFolderInHistory->Add(txtCreateFolderIn->text());
    } else if (outputOption(OutputKind::BookmarkFile)->isChecked()) {
        FileNameHistory->Add(txtFileName->text());
        GroupNameHistory->Add(txtGroupName->text());
    }

    QApplication::setOverrideCursor(busyCursor());
    IsBusy = true;
    CancelRequested = false;
    RefreshControlStates();

    {
        // The waits below (keyring, metadata) end early once the user asks to stop.
        const UserWait::StopCheck stop([this] { return CancelRequested; });
        guarded([this, &links] { CreateOutput(links); });
    }

    QApplication::restoreOverrideCursor();
    IsBusy = false;
    RefreshControlStates();
    // Kept now, not only at exit: a session's SIGKILL after the logout, or a display that
    // goes away (Qt then ends the process at once), must not take the run's entries along.
    SaveHistories();
    SaveSettings();
    // A logout during the run was held off by it; it closes the window now.
    if (terminationSignal()) {
        close();
        return;
    }
    (browser ? static_cast<QWidget *>(cmdCreate) : txtEMail)->setFocus();
}

CreateRequest frmMain::createRequest() const
{
    CreateRequest request;
    request.output = selectedOutput().value_or(kFirstOutputKind);
    request.browser = signsInWithBrowser();
    request.email = txtEMail->text();
    request.password = txtPassword->text();
    request.createFolderIn = txtCreateFolderIn->text();
    request.folderName = txtFolderName->text();
    request.fileName = [this] { return txtFileName->text(); };
    request.groupName = txtGroupName->text();
    request.browserWaitMs = BrowserWaitMs;
    request.avatars = Settings::read(SettingsStore(), Settings::Avatars);
    return request;
}

// The command line runs the same pipeline; the window differs only in how it asks and tells.
void frmMain::CreateOutput(const LinkSet &links)
{
    CreateRequest request = createRequest();
    request.links = links;
    // What the run is doing shows in the title until it ends. The request's loop runs the
    // events before it asks, so a press waiting in the queue stops this very tick.
    RunFeedback feedback(m_userInterface, *this);
    RunCreate(request, m_userInterface, feedback, this, [this] { return CancelRequested; });
}

void frmMain::cmdProxy_Click()
{
    const QString section = QString::fromLatin1(Settings::ProxySection);
    ProxySettings proxy;
    proxy.load(section, appIdentity(), true);
    // Cancel leaves the values as they were.
    ProxyDialog dialog(proxy, this);
    dialog.exec();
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
        settings,
        [this, &saving] {
            bool forgotten = false;
            if (!saving([&forgotten] { forgotten = ForgetBrowserSignIn(); }))
                return false;
            if (!forgotten)
                boxes().plain(QCoreApplication::translate("frmMain", kSignInNotForgotten),
                              MsgStyle::Exclamation);
            return forgotten;
        },
        m_userInterface, this);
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
