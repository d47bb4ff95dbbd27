#pragma once

#include "common/Settings.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// How Create signs in, as the "Sign-in" settings section keeps it.
struct SignInSettings
{
    enum Method { EMailAndPassword = 0, Browser = 1 };
    int method = Settings::SignInMethod.fallback;
    QString applicationKey;
    QString applicationSecret;
    bool secretKnown = true; // see Secrets::Value
    int redirectPort = Settings::RedirectPort.fallback;

    static SignInSettings load();
    // Throws PlatformError when the settings cannot be written.
    void save() const;
    QString redirectUrl() const;
};

// The sign-in dialog: the method, the application's key and secret for the browser way,
// the redirect address to register with the service, and "Forget sign-in". OK writes the
// fields back into the settings object; Cancel leaves it untouched.
class frmSignIn : public QDialog
{
    Q_OBJECT

public:
    // forget removes the stored tokens; it runs at once when the button is pressed.
    frmSignIn(SignInSettings &settings, std::function<void()> forget, QWidget *parent = nullptr);

    void accept() override;

private:
    void updateStates();

    SignInSettings &m_settings;
    std::function<void()> m_forget;
    QRadioButton *m_password;
    QRadioButton *m_browser;
    QLineEdit *m_key;
    QLineEdit *m_secret;
    QLineEdit *m_redirect;
    QPushButton *m_copy;
    QList<QLabel *> m_browserLabels;
};
