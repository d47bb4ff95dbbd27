#include "app/frmSignIn.h"

#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "platform/txSupport.h"
#include "service/BrowserSignIn.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

SignInSettings SignInSettings::load()
{
    const SettingsStore store;
    SignInSettings settings;
    settings.method = Settings::read(store, Settings::SignInMethod);
    settings.applicationKey = Settings::read(store, Settings::ApplicationKey).trimmed();
    const Secrets::Value secret = Secrets::read(store, Secrets::ApplicationSecret);
    settings.applicationSecret = secret.text;
    settings.secretKnown = secret.known;
    settings.redirectPort = Settings::read(store, Settings::RedirectPort);
    return settings;
}

void SignInSettings::save() const
{
    SettingsStore store;
    Settings::write(store, Settings::SignInMethod, method);
    Settings::write(store, Settings::ApplicationKey, applicationKey);
    Secrets::write(store, Secrets::ApplicationSecret, {applicationSecret, secretKnown});
    store.sync();
}

QString SignInSettings::redirectUrl() const
{
    return BrowserRedirectUri(redirectPort);
}

frmSignIn::frmSignIn(SignInSettings &settings, std::function<bool()> forget, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_forget(std::move(forget))
{
    setObjectName(QStringLiteral("frmSignIn"));
    setWindowTitle(QStringLiteral("Linkwright :: Sign-in"));
    setFont(programFont());
    setModal(true);

    m_password = new QRadioButton(tr("&E-mail and password"), this);
    m_password->setObjectName(QStringLiteral("optEMailAndPassword"));
    m_browser = new QRadioButton(tr("In the &browser (OAuth 2)"), this);
    m_browser->setObjectName(QStringLiteral("optBrowser"));

    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("txtApplicationKey"));
    m_key->setAccessibleName(tr("Application key"));
    m_secret = new QLineEdit(this);
    m_secret->setObjectName(QStringLiteral("txtApplicationSecret"));
    m_secret->setAccessibleName(tr("Application secret"));
    m_secret->setEchoMode(QLineEdit::Password);
    m_redirect = new QLineEdit(settings.redirectUrl(), this);
    m_redirect->setObjectName(QStringLiteral("txtRedirectUrl"));
    m_redirect->setAccessibleName(tr("Redirect URL"));
    m_redirect->setAccessibleDescription(
        tr("Enter this address as the redirect URL of your application at Tumblr"));
    m_redirect->setReadOnly(true);
    m_copy = new QPushButton(tr("&Copy"), this);
    m_copy->setObjectName(QStringLiteral("cmdCopyRedirectUrl"));
    m_copy->setAccessibleName(tr("Copy the redirect URL"));
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_redirect->text()); });

    auto *redirectRow = new QHBoxLayout;
    redirectRow->addWidget(m_redirect, 1);
    redirectRow->addWidget(m_copy);

    auto *form = new QFormLayout;
    form->setContentsMargins(20, 0, 0, 0);
    const auto addRow = [&](const QString &caption, QWidget *buddy, auto field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(buddy);
        m_browserLabels.append(label);
        form->addRow(label, field);
    };
    addRow(tr("Application &key:"), m_key, m_key);
    addRow(tr("Application &secret:"), m_secret, m_secret);
    addRow(tr("&Redirect URL:"), m_redirect, redirectRow);

    auto *forgetButton = new QPushButton(tr("&Forget sign-in"), this);
    forgetButton->setObjectName(QStringLiteral("cmdForgetSignIn"));
    forgetButton->setAccessibleDescription(
        tr("Removes the stored tokens, so the next Create asks the browser again"));
    forgetButton->setAutoDefault(false);
    connect(forgetButton, &QPushButton::clicked, this, [this, forgetButton] {
        // Stays for another try when the keyring did not confirm the removal.
        if (!m_forget || m_forget())
            forgetButton->setEnabled(false);
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_password);
    layout->addWidget(m_browser);
    layout->addLayout(form);
    layout->addWidget(forgetButton, 0, Qt::AlignLeft);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_redirect->setMinimumWidth(
        m_redirect->fontMetrics().horizontalAdvance(QStringLiteral("http://127.0.0.1:65535/")) +
        16);

    (settings.method == SignInSettings::Browser ? m_browser : m_password)->setChecked(true);
    m_key->setText(settings.applicationKey);
    m_secret->setText(settings.applicationSecret);

    for (QRadioButton *option : {m_password, m_browser})
        connect(option, &QRadioButton::toggled, this, &frmSignIn::updateStates);
    updateStates();
}

void frmSignIn::updateStates()
{
    const bool browser = m_browser->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{m_key, m_secret, m_redirect, m_copy})
        widget->setEnabled(browser);
    for (QLabel *label : std::as_const(m_browserLabels))
        label->setEnabled(browser);
}

void frmSignIn::accept()
{
    m_settings.method =
        m_browser->isChecked() ? SignInSettings::Browser : SignInSettings::EMailAndPassword;
    m_settings.applicationKey = m_key->text().trimmed();
    if (m_secret->text() != m_settings.applicationSecret) {
        m_settings.applicationSecret = m_secret->text();
        m_settings.secretKnown = true; // typed now
    }
    QDialog::accept();
}
