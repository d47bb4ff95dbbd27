#pragma once

#include "common/OutputKind.h"

#include <QList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CHistory;
struct CreateRequest;
struct LinkSet;
class MessageBoxes;

class IUserInterface;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SettingsStore;

namespace Ui {
class frmMain;
}

class frmMain : public QWidget
{
    Q_OBJECT

public:
    explicit frmMain(IUserInterface &ui, QWidget *parent = nullptr);
    ~frmMain() override;

    // The window's two flags; public so the run and its tests can reach them.
    bool IsBusy = false;
    bool CancelRequested = false;
    // True from the load until the keyring has answered for the password (or its bound
    // passed); tests wait for it.
    bool PasswordPending = false;

    // How long the browser sign-in waits for the user's answer; tests shorten it.
    int BrowserWaitMs = 5 * 60 * 1000;

    void RefreshControlStates();

    QList<QRadioButton *> createWhatOptions() const;
    // The option that chooses kind, and the output the options choose (none selected: none).
    QRadioButton *outputOption(OutputKind kind) const;
    std::optional<OutputKind> selectedOutput() const;

    // The five field histories, alive from the load to the unload.
    std::unique_ptr<CHistory> EMailHistory;
    std::unique_ptr<CHistory> FolderNameHistory;
    std::unique_ptr<CHistory> CreateFolderInHistory;
    std::unique_ptr<CHistory> FileNameHistory;
    std::unique_ptr<CHistory> GroupNameHistory;

    // The controls of frmMain.ui by their design names, and its control arrays; the run
    // and its tests reach them by name.
    QLineEdit *txtEMail = nullptr;
    QPushButton *cmdEMailHistory = nullptr;
    QLineEdit *txtPassword = nullptr;
    QLineEdit *txtCreateFolderIn = nullptr;
    QPushButton *cmdBrowseFolder = nullptr;
    QPushButton *cmdCreateFolderInHistory = nullptr;
    QLineEdit *txtFolderName = nullptr;
    QPushButton *cmdFolderNameHistory = nullptr;
    QLineEdit *txtFileName = nullptr;
    QPushButton *cmdBrowseFile = nullptr;
    QPushButton *cmdFileNameHistory = nullptr;
    QLineEdit *txtGroupName = nullptr;
    QPushButton *cmdGroupNameHistory = nullptr;
    QPushButton *cmdProxy = nullptr;
    QPushButton *cmdSignIn = nullptr;
    QPushButton *cmdCreate = nullptr;
    QPushButton *cmdCancel = nullptr;
    std::array<QLabel *, 6> lblTag{};
    std::array<QRadioButton *, 2> optCreateWhat{};
    std::array<QFrame *, 2> hzsSeparator{};

    // Runs then on the turn after the window's first paint has reached the screen (at once
    // when it has), or kPaintWaitMs after this call for a window that is never exposed.
    void afterFirstPaint(std::function<void()> then);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void SaveHistories();
    void LoadSettings();
    // Asks the keyring (or the settings) for the password, once.
    void askPassword();
    static constexpr int kPaintWaitMs = 500;
    bool m_painted = false;
    std::vector<std::function<void()>> m_afterPaint;
    void runAfterPaint();
    bool m_passwordAsked = false;
    void SaveSettings();
    // Runs a slot's work; an error that escapes it is shown, never passed to Qt.
    void guarded(const std::function<void()> &work);
    MessageBoxes boxes() const;
    bool handleKey(QWidget *target, class QKeyEvent *key);
    void cmdCancel_Click();
    void cmdCreate_Click();
    void CreateOutput(const LinkSet &links);
    // What the fields ask of a Create, as they stand.
    CreateRequest createRequest() const;
    void cmdProxy_Click();
    void cmdSignIn_Click();
    bool signsInWithBrowser() const;
    void cmdBrowseFolder_Click();
    void cmdBrowseFile_Click();
    bool createRuleHolds(bool folder) const;

    // Each control's enabled state follows one rule: Idle (enabled unless busy), Account
    // (idle, and signing in with e-mail and password), Folder or Html (enabled while idle
    // with that output selected), Create (the Create rule while idle), Exit (always enabled).
    enum class ControlGroup { Idle, Account, Folder, Html, Create, Exit };
    std::optional<bool> enabledState(ControlGroup group) const;
    std::vector<std::pair<QWidget *, ControlGroup>> m_controlStates;

    std::unique_ptr<Ui::frmMain> m_ui;
    IUserInterface &m_userInterface;
    bool m_unloaded = false;
    // False when the keyring did not answer at load: an empty field then says nothing.
    bool m_passwordKnown = true;
    // The settings as this window read them at load: its save writes back only what it
    // changed since, so what a Create from the command line or the user's editor stored
    // meanwhile stays.
    std::unique_ptr<SettingsStore> m_settings;
    bool m_passwordTyped = false;
    int m_signInMethod = 0; // as SignInSettings::Method
};
