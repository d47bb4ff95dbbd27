#pragma once

#include <QDialog>

class ProxySettings;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The proxy dialog: no proxy, the system's settings, or a manual HTTP proxy.
// OK writes the fields back into the settings object; Cancel leaves it untouched.
class ProxyDialog : public QDialog
{
    Q_OBJECT

public:
    ProxyDialog(ProxySettings &settings, QWidget *parent = nullptr);

    void accept() override;

private:
    void updateStates();

    ProxySettings &m_settings;
    QRadioButton *m_noProxy;
    QRadioButton *m_systemProxy;
    QRadioButton *m_manualProxy;
    QLineEdit *m_host;
    QSpinBox *m_port;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QList<QLabel *> m_manualLabels;
};
