/*
 * Shows proxy settings in a form and takes them back on OK. The constructor fills the controls,
 * updateStates enables the manual fields only while the manual option is checked, and accept
 * writes the form to m_settings. Rejecting writes nothing.
 */
#include "app/ProxyDialog.h"

#include "common/AppIdentity.h"
#include "common/ProxySettings.h"
#include "platform/txSupport.h"
#include "ui_ProxyDialog.h"

ProxyDialog::ProxyDialog(ProxySettings &settings, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ProxyDialog>()), m_settings(settings)
{
    m_ui->setupUi(this);
    setWindowTitle(windowTitle().arg(appIdentity().Title)); // "HTTP Proxy - %1"
    setFont(programFont());

    // accept is virtual, so this connection reaches the override below, which stores the values.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    switch (settings.mode) {
    case ProxyMode::None:
        m_ui->optNoProxy->setChecked(true);
        break;
    case ProxyMode::System:
        m_ui->optSystemProxy->setChecked(true);
        break;
    case ProxyMode::Manual:
        m_ui->optManualProxy->setChecked(true);
        break;
    }
    m_ui->txtProxyHost->setText(settings.host);
    m_ui->txtProxyPort->setValue(settings.port);
    m_ui->txtProxyUser->setText(settings.user);
    m_ui->txtProxyPassword->setText(settings.password);

    // A switch toggles two buttons, one off and one on, so updateStates can run twice; it only
    // reads the current state, so the last run settles it.
    for (QRadioButton *option : {m_ui->optNoProxy, m_ui->optSystemProxy, m_ui->optManualProxy})
        connect(option, &QRadioButton::toggled, this, &ProxyDialog::updateStates);
    // The option was checked before the connections were made, so the first state has to be set by
    // hand.
    updateStates();
}

ProxyDialog::~ProxyDialog() = default;

void ProxyDialog::updateStates()
{
    const bool manual = m_ui->optManualProxy->isChecked();
    const Ui::ProxyDialog &form = *m_ui;
    for (QWidget *widget : std::initializer_list<QWidget *>{
             form.txtProxyHost, form.txtProxyPort, form.txtProxyUser, form.txtProxyPassword,
             form.lblProxyHost, form.lblProxyPort, form.lblProxyUser, form.lblProxyPassword})
        widget->setEnabled(manual);
}

void ProxyDialog::accept()
{
    // No proxy is also the result when none of the options is checked.
    m_settings.mode = m_ui->optManualProxy->isChecked()   ? ProxyMode::Manual
                      : m_ui->optSystemProxy->isChecked() ? ProxyMode::System
                                                          : ProxyMode::None;
    // Only the host is trimmed; spaces in the user name and password are kept as typed. The fields
    // are stored in every mode, so manual values outlast a switch to another one.
    m_settings.host = m_ui->txtProxyHost->text().trimmed();
    m_settings.port = m_ui->txtProxyPort->value();
    m_settings.user = m_ui->txtProxyUser->text();
    m_settings.password = m_ui->txtProxyPassword->text();
    // Comes last, so the values are in place before the dialog closes and its accepted signal goes
    // out.
    QDialog::accept();
}
