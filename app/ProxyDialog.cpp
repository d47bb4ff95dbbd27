#include "app/ProxyDialog.h"

#include "common/AppIdentity.h"
#include "common/ProxySettings.h"
#include "platform/txSupport.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

ProxyDialog::ProxyDialog(ProxySettings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("ProxyDialog"));
    setWindowTitle(tr("HTTP Proxy - %1").arg(appIdentity().Title));
    setFont(programFont());
    setModal(true);

    m_noProxy = new QRadioButton(tr("&No proxy"), this);
    m_noProxy->setObjectName(QStringLiteral("optNoProxy"));
    m_systemProxy = new QRadioButton(tr("Use the &system's proxy settings"), this);
    m_systemProxy->setObjectName(QStringLiteral("optSystemProxy"));
    m_manualProxy = new QRadioButton(tr("&Manual HTTP proxy:"), this);
    m_manualProxy->setObjectName(QStringLiteral("optManualProxy"));

    m_host = new QLineEdit(this);
    m_host->setObjectName(QStringLiteral("txtProxyHost"));
    m_host->setAccessibleName(tr("Proxy host"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("txtProxyPort"));
    m_port->setAccessibleName(tr("Proxy port"));
    m_port->setRange(1, 65535);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("txtProxyUser"));
    m_user->setAccessibleName(tr("Proxy user name"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtProxyPassword"));
    m_password->setAccessibleName(tr("Proxy password"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->setContentsMargins(20, 0, 0, 0);
    const auto addRow = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        m_manualLabels.append(label);
        form->addRow(label, field);
    };
    addRow(tr("&Host:"), m_host);
    addRow(tr("&Port:"), m_port);
    addRow(tr("&User (optional):"), m_user);
    addRow(tr("Pass&word (optional):"), m_password);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_noProxy);
    layout->addWidget(m_systemProxy);
    layout->addWidget(m_manualProxy);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    switch (settings.mode) {
    case ProxyMode::None:
        m_noProxy->setChecked(true);
        break;
    case ProxyMode::System:
        m_systemProxy->setChecked(true);
        break;
    case ProxyMode::Manual:
        m_manualProxy->setChecked(true);
        break;
    }
    m_host->setText(settings.host);
    m_port->setValue(settings.port);
    m_user->setText(settings.user);
    m_password->setText(settings.password);

    for (QRadioButton *option : {m_noProxy, m_systemProxy, m_manualProxy})
        connect(option, &QRadioButton::toggled, this, &ProxyDialog::updateStates);
    updateStates();
}

void ProxyDialog::updateStates()
{
    const bool manual = m_manualProxy->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{m_host, m_port, m_user, m_password})
        widget->setEnabled(manual);
    for (QLabel *label : std::as_const(m_manualLabels))
        label->setEnabled(manual);
}

void ProxyDialog::accept()
{
    m_settings.mode = m_manualProxy->isChecked()   ? ProxyMode::Manual
                      : m_systemProxy->isChecked() ? ProxyMode::System
                                                   : ProxyMode::None;
    m_settings.host = m_host->text().trimmed();
    m_settings.port = m_port->value();
    m_settings.user = m_user->text();
    m_settings.password = m_password->text();
    QDialog::accept();
}
