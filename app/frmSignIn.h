#pragma once

#include "common/Settings.h"

#include <QDialog>
#include <functional>
#include <memory>

class IUserInterface;
class LinksToChoice;

namespace Ui {
class frmSignIn;
}

// How Create signs in, as the "Sign-in" settings section keeps it.
struct SignInSettings
{
    enum Method { EMailAndPassword = 0, Browser = 1 };
    int method = Settings::SignInMethod.fallback;
    QString applicationKey;
    QString applicationSecret;
    bool secretKnown = true; // see Secrets::Value
    int redirectPort = Settings::RedirectPort.fallback;
    QString linkSet; // [Links] Set: "" leaves the sign-in way's default
    bool avatars = Settings::Avatars.fallback;

    static SignInSettings load();
    // Throws PlatformError when the settings cannot be written.
    void save() const;
    QString redirectUrl() const;
};

// The sign-in dialog: the method, the application's key and secret for the browser way,
// the redirect address to register with the service, "Forget sign-in" and which pages the
// links open. OK writes the fields back into the settings object; Cancel leaves it
// untouched.
class frmSignIn : public QDialog
{
    Q_OBJECT

public:
    // forget removes the stored tokens; it runs at once when the button is pressed.
    // It returns false when the tokens could not be removed for good. ui picks the link-set
    // file.
    frmSignIn(SignInSettings &settings, std::function<bool()> forget, IUserInterface &ui,
              QWidget *parent = nullptr);
    ~frmSignIn() override;

    void accept() override;

private:
    void updateStates();

    std::unique_ptr<Ui::frmSignIn> m_ui;
    SignInSettings &m_settings;
    std::function<bool()> m_forget;
    LinksToChoice *m_linksTo;
};
