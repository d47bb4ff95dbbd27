/*
 * Keeps the sign-in choices between the settings store and the dialog that edits them.
 * SignInSettings::load() and save() talk to the store, while the dialog works on a reference to
 * one such object, which must therefore outlive it. The constructor fills the fields from that
 * object, and updateStates() then enables the parts that suit the chosen method. OK ends in
 * accept(), which copies the fields back in memory only, so nothing reaches the store until save()
 * is called on the object.
 */
#include "app/frmSignIn.h"
#include "app/LinksToChoice.h"

#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/UserInterface.h"
#include "platform/txSupport.h"
#include "service/BrowserSignIn.h"

#include "ui_frmSignIn.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

SignInSettings SignInSettings::load()
{
    const SettingsStore store;
    SignInSettings settings;
    settings.method = Settings::read(store, Settings::SignInMethod);
    settings.applicationKey = Settings::read(store, Settings::ApplicationKey).trimmed();
    // The secret comes with a flag telling whether it is known. Both are kept, so that save() can
    // hand back the same pair when the user changed nothing.
    const Secrets::Value secret = Secrets::read(store, Secrets::ApplicationSecret);
    settings.applicationSecret = secret.text;
    settings.secretKnown = secret.known;
    // The port is read here but not written by save(): the dialog shows it only as part of the
    // redirect address and offers no field for it.
    settings.redirectPort = Settings::read(store, Settings::RedirectPort);
    settings.linkSet = Settings::read(store, Settings::LinkSetChoice).trimmed();
    settings.avatars = Settings::read(store, Settings::Avatars);
    return settings;
}

void SignInSettings::save() const
{
    SettingsStore store;
    Settings::write(store, Settings::SignInMethod, method);
    Settings::write(store, Settings::ApplicationKey, applicationKey);
    Secrets::write(store, Secrets::ApplicationSecret, {applicationSecret, secretKnown});
    // An empty choice is skipped rather than written, so a value already in the store stays as it
    // is.
    if (!linkSet.isEmpty())
        Settings::write(store, Settings::LinkSetChoice, linkSet);
    Settings::write(store, Settings::Avatars, avatars);
    store.sync();
}

QString SignInSettings::redirectUrl() const
{
    return BrowserRedirectUri(redirectPort);
}

frmSignIn::frmSignIn(SignInSettings &settings, std::function<bool()> forget, IUserInterface &ui,
                     QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmSignIn>()), m_settings(settings),
      m_forget(std::move(forget))
{
    m_ui->setupUi(this);
    setFont(programFont());
    m_linksTo =
        new LinksToChoice(this, m_ui->cboLinksTo, m_ui->txtLinkSetFile, m_ui->cmdBrowseLinkSet, ui);

    QLineEdit *redirect = m_ui->txtRedirectUrl;
    redirect->setText(settings.redirectUrl());
    connect(m_ui->cmdCopyRedirectUrl, &QPushButton::clicked, this,
            [redirect] { QGuiApplication::clipboard()->setText(redirect->text()); });

    // The one-time registration that gives the key, the secret and the redirect address.
    connect(m_ui->cmdRegisterApplication, &QPushButton::clicked, this,
            [&ui] { ui.openUrl(QUrl(QLatin1String(kApplicationsPage))); });

    QPushButton *forgetButton = m_ui->cmdForgetSignIn;
    connect(forgetButton, &QPushButton::clicked, this, [this, forgetButton] {
        // Stays for another try when the keyring did not confirm the removal.
        if (!m_forget || m_forget())
            forgetButton->setEnabled(false);
    });

    // QDialog::accept is virtual, so this connection runs the override below, which stores the
    // fields before the dialog closes. Cancel goes straight to reject() and touches no setting.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // 65535 is the highest port, so this is the longest address the field has to show without
    // scrolling.
    redirect->setMinimumWidth(
        redirect->fontMetrics().horizontalAdvance(QStringLiteral("http://127.0.0.1:65535/")) + 16);

    (settings.method == SignInSettings::Browser ? m_ui->optBrowser : m_ui->optEMailAndPassword)
        ->setChecked(true);
    m_ui->txtApplicationKey->setText(settings.applicationKey);
    m_ui->txtApplicationSecret->setText(settings.applicationSecret);
    m_linksTo->load(settings.linkSet, settings.method);
    m_ui->chkAvatars->setChecked(settings.avatars);

    // Connected after the fields are filled, so the setChecked() above does not call
    // updateStates() early; the direct call below sets the first state. A switch may fire both
    // buttons, but the slot looks at optBrowser alone, so both calls arrive at the same state.
    for (QRadioButton *option : {m_ui->optEMailAndPassword, m_ui->optBrowser})
        connect(option, &QRadioButton::toggled, this, &frmSignIn::updateStates);
    updateStates();
}

// Defined here because the unique_ptr can delete Ui::frmSignIn only where the type is complete,
// and the header merely declares it.
frmSignIn::~frmSignIn() = default;

void frmSignIn::updateStates()
{
    const bool browser = m_ui->optBrowser->isChecked();
    const Ui::frmSignIn &form = *m_ui;
    // The list type is spelled out because the pointers have different widget types, from which no
    // common type would be deduced.
    for (QWidget *widget : std::initializer_list<QWidget *>{
             form.txtApplicationKey, form.txtApplicationSecret, form.txtRedirectUrl,
             form.cmdCopyRedirectUrl, form.cmdRegisterApplication, form.lblApplicationKey,
             form.lblApplicationSecret, form.lblRedirectUrl})
        widget->setEnabled(browser);
    m_linksTo->followMethod(browser ? SignInSettings::Browser : SignInSettings::EMailAndPassword);
}

void frmSignIn::accept()
{
    m_settings.method =
        m_ui->optBrowser->isChecked() ? SignInSettings::Browser : SignInSettings::EMailAndPassword;
    m_settings.applicationKey = m_ui->txtApplicationKey->text().trimmed();
    m_settings.linkSet = m_linksTo->value();
    m_settings.avatars = m_ui->chkAvatars->isChecked();
    // Not trimmed, unlike the key. An untouched field leaves secretKnown as load() found it.
    // Emptying a field that held "abc" counts as a change, so the empty text is then stored as
    // known.
    const QString secret = m_ui->txtApplicationSecret->text();
    if (secret != m_settings.applicationSecret) {
        m_settings.applicationSecret = secret;
        m_settings.secretKnown = true; // typed now
    }
    QDialog::accept();
}
