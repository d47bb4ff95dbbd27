// Signing in through the browser, as the window does it: the Sign-in dialog, the window's
// states, and Create with the browser standing in.
#include "CreateRun.h"
#include "FakeBrowser.h"
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "StopRequests.h"
#include "StoredState.h"
#include "TestMain.h"

#include "app/frmMain.h"
#include "app/frmSignIn.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/UserInterface.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <functional>

class tst_signin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void dialogKeepsTheChoice_data();
    void dialogKeepsTheChoice();
    void linksTo_data();
    void linksTo();
    void forgetRemovesTheTokens();
    void unwritableSettingsAreTold_data();
    void unwritableSettingsAreTold();
    void browserCreate_data();
    void browserCreate();
    void browserCreateLinkSet_data();
    void browserCreateLinkSet();
    void browserCannotStart_data();
    void browserCannotStart();
    void cancelDuringTheWait_data();
    void cancelDuringTheWait();
    void noBrowserKeepsTheWait();
    void registerApplicationOpensTheServicePage();
    void waitWindowOffersTheAddress();
};

namespace {

// Runs work on the Sign-in dialog once it is open, then closes it with OK or Cancel.
void onSignInDialog(bool accept, const std::function<void(QDialog *)> &work)
{
    QTimer::singleShot(0, [accept, work] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // A failed check below returns early; the dialog must close all the same.
        const auto close = qScopeGuard([&] { accept ? dialog->accept() : dialog->reject(); });
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Linkwright :: Sign-in"));
        work(dialog);
    });
}

template <typename T> T *child(QDialog *dialog, const char *name)
{
    auto *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s in the dialog", name);
    return widget;
}

// The stand-in as the service, the browser way chosen with the stand-in's application, and a
// redirect port of this run's own, all before the window loads its settings.
struct BrowserSetUp
{
    ServiceStandIn service;
    explicit BrowserSetUp(const QString &scenario)
        : service(scenario, QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"))
    {
        service.becomeTheService();
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        SettingsStore store;
        Settings::write(store, Settings::ServiceApiBaseUrl, service.baseUrl());
        Settings::write(store, Settings::SignInMethod, 1);
        Settings::write(store, Settings::ApplicationKey, QStringLiteral("demo-key"));
        Settings::write(store, Settings::RedirectPort, int(probe.serverPort()));
        Secrets::write(store, Secrets::ApplicationSecret, {QStringLiteral("demo-secret")});
        store.sync();
    }
    qsizetype authorizations() const { return count(QStringLiteral("/oauth2/authorize")); }
    qsizetype count(const QString &path) const
    {
        qsizetype n = 0;
        for (const QJsonObject &request : service.requests())
            n += request.value(QStringLiteral("path")).toString().startsWith(path);
        return n;
    }
};

struct BrowserRun : BrowserSetUp, BasicCreateRun<FakeBrowser>
{
    explicit BrowserRun(const QString &scenario = QStringLiteral("ok"), bool html = true)
        : BrowserSetUp(scenario), BasicCreateRun<FakeBrowser>(html)
    {
        form->txtEMail->clear(); // not needed, and not asked for
        form->txtPassword->clear();
    }
};

// The browser way's file for the demo account: today's pages unless the classic set is
// chosen. The classic file is the e-mail way's with the one difference the v2 list makes:
// it carries no private identifier, so the private blog's Dashboard is its public path.
QByteArray expectedBookmarks(const QString &base, bool classic = false)
{
    QByteArray bytes =
        readFile(classic ? QStringLiteral(LW_SOURCE_DIR "/tests/app/golden/demo.html")
                         : QStringLiteral(LW_SOURCE_DIR "/tests/app/golden/demo-current.html"));
    bytes.replace("@BASE@/tumblelog/private_84512377", "@BASE@/tumblelog/privatenotes");
    return bytes.replace("@BASE@", base.toUtf8());
}

void expireStoredToken()
{
    SettingsStore store;
    Settings::write(store, Settings::AccessTokenExpires,
                    QDateTime::currentDateTimeUtc().addSecs(-5).toString(Qt::ISODate));
    store.sync();
}

} // namespace

void tst_signin::init()
{
    forgetStoredState();
}

void tst_signin::dialogKeepsTheChoice_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void tst_signin::dialogKeepsTheChoice()
{
    QFETCH(bool, accept);
    CreateRun run;
    QVERIFY(run.form->txtEMail->isEnabled());
    onSignInDialog(accept, [](QDialog *dialog) {
        auto *browser = child<QRadioButton>(dialog, "optBrowser");
        auto *key = child<QLineEdit>(dialog, "txtApplicationKey");
        QVERIFY(child<QRadioButton>(dialog, "optEMailAndPassword")->isChecked());
        QVERIFY(!key->isEnabled()); // the browser's fields wait for their method
        browser->click();
        QVERIFY(key->isEnabled());
        key->setText(QStringLiteral(" app key "));
        child<QLineEdit>(dialog, "txtApplicationSecret")->setText(QStringLiteral("app sécret"));
        auto *redirect = child<QLineEdit>(dialog, "txtRedirectUrl");
        QVERIFY(redirect->isReadOnly());
        QCOMPARE(redirect->text(), QStringLiteral("http://127.0.0.1:8974/"));
        child<QPushButton>(dialog, "cmdCopyRedirectUrl")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), redirect->text());
        // Every field has a caption that names it for a screen reader.
        for (QLabel *label : dialog->findChildren<QLabel *>())
            QVERIFY(label->buddy());
        // The pictures' box: on by default, right after the link set in the tab order.
        auto *avatars = child<QCheckBox>(dialog, "chkAvatars");
        QVERIFY(avatars->isChecked());
        QCOMPARE(avatars->text(), QStringLiteral("With the blogs' &pictures"));
        QCOMPARE(avatars->accessibleName(), QStringLiteral("With the blogs' pictures"));
        QCOMPARE(child<QPushButton>(dialog, "cmdBrowseLinkSet")->nextInFocusChain(), avatars);
        avatars->click();
    });
    run.form->cmdSignIn->click();

    const SettingsStore store;
    QCOMPARE(Settings::read(store, Settings::SignInMethod), accept ? 1 : 0);
    QCOMPARE(Settings::read(store, Settings::Avatars), !accept);
    QCOMPARE(Settings::read(store, Settings::ApplicationKey),
             accept ? QStringLiteral("app key") : QString());
    QCOMPARE(Secrets::read(store, Secrets::ApplicationSecret).text,
             accept ? QStringLiteral("app sécret") : QString());
    if (accept) // a secret, so never in the file as typed
        QVERIFY(!SettingsStore()
                     .read(QStringLiteral("Sign-in"), QStringLiteral("Application Secret"))
                     .toString()
                     .contains(QStringLiteral("app")));
    // The e-mail way's fields follow the choice at once.
    QCOMPARE(run.form->txtEMail->isEnabled(), !accept);
    QCOMPARE(run.form->lblTag[1]->isEnabled(), !accept);
    QCOMPARE(run.form->cmdEMailHistory->isEnabled(), !accept);
    QVERIFY(run.ui.records.isEmpty());

    // And a restart finds it.
    frmMain again(run.ui);
    QCOMPARE(again.txtPassword->isEnabled(), !accept);
}

// The registration at the service is the browser way's one-time step: the dialog leads there,
// in its place between the redirect address and Forget sign-in.
void tst_signin::registerApplicationOpensTheServicePage()
{
    CreateRun run;
    QStringList chain;
    onSignInDialog(false, [&chain](QDialog *dialog) {
        auto *registration = child<QPushButton>(dialog, "cmdRegisterApplication");
        QVERIFY(registration);
        QCOMPARE(registration->text(), QStringLiteral("Register an &application…"));
        QVERIFY(!registration->isEnabled()); // with the browser's fields
        child<QRadioButton>(dialog, "optBrowser")->click();
        QVERIFY(registration->isEnabled());
        registration->click();
        // Each mnemonic once among the dialog's own captions.
        QStringList captions;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (!qobject_cast<QDialogButtonBox *>(button->parentWidget()))
                captions << button->text();
        for (QLabel *label : dialog->findChildren<QLabel *>())
            captions << label->text();
        QSet<QChar> mnemonics;
        for (const QString &caption : captions) {
            const qsizetype mark = caption.indexOf(QLatin1Char('&'));
            if (mark < 0 || mark + 1 >= caption.size())
                continue;
            const QChar key = caption.at(mark + 1).toLower();
            QVERIFY2(!mnemonics.contains(key), qPrintable(caption));
            mnemonics.insert(key);
        }
        for (QWidget *at = child<QPushButton>(dialog, "cmdCopyRedirectUrl"); at && chain.size() < 3;
             at = at->nextInFocusChain())
            if (at->focusPolicy() & Qt::TabFocus)
                chain << at->objectName();
    });
    run.form->cmdSignIn->click();

    QCOMPARE(chain,
             QStringList({"cmdCopyRedirectUrl", "cmdRegisterApplication", "cmdForgetSignIn"}));
    QCOMPARE(run.ui.records.size(), 1);
    QCOMPARE(run.ui.records[0].kind, QStringLiteral("url"));
    QCOMPARE(run.ui.records[0].extra, QStringLiteral("https://www.tumblr.com/oauth/apps"));
}

void tst_signin::linksTo_data()
{
    QTest::addColumn<QString>("stored");   // [Links] Set before; null: no key
    QTest::addColumn<bool>("browser");     // the browser way is clicked
    QTest::addColumn<int>("pick");         // the row picked in the list; -1: none
    QTest::addColumn<QString>("answer");   // the file dialog's answer; null: cancelled
    QTest::addColumn<bool>("accept");      // OK or Cancel
    QTest::addColumn<QString>("shown");    // the list's text at the end
    QTest::addColumn<QString>("expected"); // [Links] Set after; null: no key

    const QString today = QStringLiteral("today's pages");
    const QString classic = QStringLiteral("the classic pages");
    const QString file = QStringLiteral("a file of mine…");
    const QString mine = QDir::homePath() + QStringLiteral("/mine.linkset");
    QTest::newRow("no key: the sign-in way's default, left absent")
        << QString() << true << -1 << QString() << true << today << QString();
    QTest::newRow("no key, e-mail way")
        << QString() << false << -1 << QString() << true << classic << QString();
    QTest::newRow("classic for the browser way")
        << QString() << true << 1 << QString() << true << classic << "classic";
    QTest::newRow("today's pages for the e-mail way")
        << QString() << false << 0 << QString() << true << today << "current";
    QTest::newRow("a file") << "classic" << false << 2 << mine << true << file << mine;
    QTest::newRow("the file dialog cancelled")
        << "current" << false << 2 << QString() << true << today << "current";
    QTest::newRow("a stored choice stays whatever the way")
        << "classic" << true << -1 << QString() << true << classic << "classic";
    QTest::newRow("a stored file") << mine << false << -1 << QString() << true << file << mine;
    QTest::newRow("Cancel keeps the key")
        << "current" << false << 1 << QString() << false << classic << "current";
}

void tst_signin::linksTo()
{
    QFETCH(QString, stored);
    QFETCH(bool, browser);
    QFETCH(int, pick);
    QFETCH(QString, answer);
    QFETCH(bool, accept);
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    if (!stored.isNull()) {
        SettingsStore store;
        Settings::write(store, Settings::LinkSetChoice, stored);
        store.sync();
    }
    CreateRun run;
    run.ui.fileAnswers = {answer};
    onSignInDialog(accept, [&](QDialog *dialog) {
        auto *list = child<QComboBox>(dialog, "cboLinksTo");
        QCOMPARE(list->count(), 3);
        if (browser)
            child<QRadioButton>(dialog, "optBrowser")->click();
        if (pick >= 0)
            list->setCurrentIndex(pick);
        QCOMPARE(list->currentText(), shown);
        auto *file = child<QLineEdit>(dialog, "txtLinkSetFile");
        QCOMPARE(file->isEnabled(), shown.startsWith(QLatin1String("a file")));
        if (file->isEnabled())
            QCOMPARE(file->text(), expected);
    });
    run.form->cmdSignIn->click();

    const SettingsStore store;
    QCOMPARE(store.contains(QStringLiteral("Links"), QStringLiteral("Set")), !expected.isNull());
    QCOMPARE(Settings::read(store, Settings::LinkSetChoice), expected);
    // The file dialog opens for the file row, and only there.
    const bool asked = pick == 2;
    QCOMPARE(run.ui.records.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(run.ui.records[0].kind, QStringLiteral("open file"));
}

void tst_signin::forgetRemovesTheTokens()
{
    {
        SettingsStore store;
        Secrets::write(store, Secrets::AccessToken, {QStringLiteral("access")});
        Secrets::write(store, Secrets::RefreshToken, {QStringLiteral("refresh")});
        Settings::write(store, Settings::AccessTokenExpires,
                        QStringLiteral("2030-01-01T00:00:00Z"));
        Secrets::write(store, Secrets::ApplicationSecret, {QStringLiteral("kept")});
        store.sync();
    }
    CreateRun run;
    // No keyring answers here: a copy may remain there, so the user hears of it and the
    // button stays for another try.
    bool stillEnabled = false;
    onSignInDialog(false, [&](QDialog *dialog) {
        auto *forget = child<QPushButton>(dialog, "cmdForgetSignIn");
        forget->click();
        stillEnabled = forget->isEnabled();
    });
    run.form->cmdSignIn->click();
    QVERIFY(stillEnabled);
    QCOMPARE(run.ui.messageTexts(),
             QStringList{QStringLiteral(
                 "The keyring did not confirm that the sign-in is removed. Linkwright will not "
                 "use it; press \"Forget sign-in\" again to remove it from the keyring.")});
    const SettingsStore store;
    QCOMPARE(Secrets::read(store, Secrets::AccessToken).text, QString());
    QCOMPARE(Secrets::read(store, Secrets::RefreshToken).text, QString());
    QVERIFY(!store.contains(QStringLiteral("Sign-in"), QStringLiteral("Access Token Expires")));
    // The application stays registered.
    QCOMPARE(Secrets::read(store, Secrets::ApplicationSecret).text, QStringLiteral("kept"));
}

void tst_signin::unwritableSettingsAreTold_data()
{
    QTest::addColumn<bool>("forget"); // Forget sign-in, or OK
    QTest::newRow("Forget sign-in") << true;
    QTest::newRow("OK") << false;
}

void tst_signin::unwritableSettingsAreTold()
{
    QFETCH(bool, forget);
    CreateRun run;
    const QString settings = SettingsStore().fileName();
    QDir().mkpath(settings); // a folder in the file's place: not writable, even by root
    const auto free = qScopeGuard([&] { QDir(settings).removeRecursively(); });
    onSignInDialog(!forget, [forget](QDialog *dialog) {
        child<QRadioButton>(dialog, "optBrowser")->click();
        if (forget)
            child<QPushButton>(dialog, "cmdForgetSignIn")->click();
    });
    run.form->cmdSignIn->click();

    QCOMPARE(run.ui.messageTexts(), QStringList{QStringLiteral("Can't save settings.")});
    QVERIFY(run.ui.messages().first().detail.contains(settings));
    // Nothing was taken for saved: the e-mail way stays.
    QVERIFY(run.form->txtEMail->isEnabled());
}

void tst_signin::browserCreate_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("before"); // "", "stored token", "expired token"
    QTest::addColumn<int>("authorizations");
    QTest::addColumn<QString>("message"); // the start of the one message
    QTest::addColumn<bool>("written");

    const QString created = QStringLiteral("\r\n\r\nHTML file with links was created.");
    QTest::newRow("first sign-in") << "ok"
                                   << "" << 1 << created << true;
    QTest::newRow("stored token: no browser") << "ok"
                                              << "stored token" << 0 << created << true;
    QTest::newRow("expired token refreshed") << "ok"
                                             << "expired token" << 0 << created << true;
    QTest::newRow("refresh refused: one new authorization")
        << "refresh-refused"
        << "expired token" << 1 << created << true;
    // A no in the browser ends the run as a cancel does: no box.
    QTest::newRow("denied") << "oauth-deny"
                            << "" << 1 << QString() << false;
    QTest::newRow("list is not JSON")
        << "userinfo-invalid"
        << "" << 1 << "JSON from Tumblr received but it contains invalid data." << false;
    QTest::newRow("list reports an error")
        << "userinfo-meta-error"
        << "" << 1 << "Can't authenticate on Tumblr. Internal Server Error" << false;
}

void tst_signin::browserCreate()
{
    QFETCH(QString, scenario);
    QFETCH(QString, before);
    QFETCH(int, authorizations);
    QFETCH(QString, message);
    QFETCH(bool, written);
    BrowserRun run(scenario);
    QVERIFY(run.service.port() > 0);
    if (!before.isEmpty()) {
        run.create(); // signs in and writes the file once
        QCOMPARE(run.authorizations(), 1);
        QFile::remove(run.file());
        if (before == QLatin1String("expired token"))
            expireStoredToken();
        run.ui.clear();
    }
    const qsizetype earlier = run.authorizations();
    run.create();

    QCOMPARE(run.authorizations() - earlier, authorizations);
    const auto messages = run.ui.messages();
    QCOMPARE(messages.size(), message.isNull() ? 0 : 1);
    if (!message.isNull())
        QVERIFY2(messages[0].text.startsWith(written ? run.file() + message : message),
                 qPrintable(messages[0].text));
    if (written)
        QCOMPARE(readFile(run.file()), expectedBookmarks(run.service.baseUrl()));
    else
        QVERIFY(!QFile::exists(run.file()));
    if (before == QLatin1String("expired token"))
        QCOMPARE(run.count(QStringLiteral("/v2/oauth2/token")), 2 + authorizations);
    run.verifyIdle();
    QCOMPARE(QApplication::focusWidget(), run.form->cmdCreate);
    // The e-mail way's fields and history were left alone.
    QCOMPARE(run.form->EMailHistory->Count(), 0);
    QVERIFY(!run.form->txtEMail->isEnabled());
}

void tst_signin::browserCreateLinkSet_data()
{
    QTest::addColumn<QString>("stored"); // the [Links] Set value; null: no key
    QTest::addColumn<bool>("classic");
    QTest::newRow("no key: today's pages") << QString() << false;
    QTest::newRow("current") << "current" << false;
    QTest::newRow("classic") << "classic" << true;
}

void tst_signin::browserCreateLinkSet()
{
    QFETCH(QString, stored);
    QFETCH(bool, classic);
    if (!stored.isNull()) {
        SettingsStore store;
        Settings::write(store, Settings::LinkSetChoice, stored);
        store.sync();
    }
    BrowserRun run;
    QVERIFY(run.service.port() > 0);
    run.ui.messageAnswers = {MsgResult::Cancel};
    QStringList titles;
    QObject::connect(run.form.get(), &QWidget::windowTitleChanged, run.form.get(),
                     [&titles](const QString &title) { titles << title; });
    run.create();
    QCOMPARE(readFile(run.file()), expectedBookmarks(run.service.baseUrl(), classic));
    // The account the grant belongs to, in the run's step line.
    QVERIFY2(titles.contains(QStringLiteral("Linkwright - Signed in as fernsandfronds")),
             qPrintable(titles.join(QLatin1Char('|'))));
}

void tst_signin::browserCannotStart_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QString>("message");
    QTest::newRow("redirect port taken by another program")
        << true << QStringLiteral("Can't wait for the browser's answer on port %1.");
}

void tst_signin::browserCannotStart()
{
    QFETCH(bool, portTaken);
    QFETCH(QString, message);
    BrowserRun run;
    const int port = Settings::read(SettingsStore(), Settings::RedirectPort);
    QTcpServer squatter; // another local program on the port: it must get nothing
    if (portTaken)
        QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(port)));
    run.create();

    const auto messages = run.ui.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, message.contains(QLatin1String("%1")) ? message.arg(port) : message);
    QCOMPARE(run.authorizations(), 0);
    QVERIFY(!QFile::exists(run.file()));
    if (portTaken) // the authorize page was never opened
        QVERIFY(
            std::none_of(run.ui.records.cbegin(), run.ui.records.cend(),
                         [](const auto &record) { return record.kind == QLatin1String("url"); }));
    run.verifyIdle();
}

void tst_signin::cancelDuringTheWait_data()
{
    addStopRows();
}

void tst_signin::cancelDuringTheWait()
{
    QFETCH(QString, how);
    BrowserRun run;
    run.ui.fetches = false; // the user never answers in the browser
    run.ui.onOpen = [&] {
        QTimer::singleShot(200, run.form.get(), [&] { requestStop(*run.form, how); });
    };
    run.create();

    QVERIFY(run.ui.messages().isEmpty());
    QVERIFY(!QFile::exists(run.file()));
    run.verifyIdle();
    // The listener is gone: the port takes a new server.
    QTcpServer again;
    QVERIFY(again.listen(QHostAddress::LocalHost,
                         quint16(Settings::read(SettingsStore(), Settings::RedirectPort))));
}

// Without a browser the wait window is what the user needs: the whole address to copy.
void tst_signin::noBrowserKeepsTheWait()
{
    BrowserRun run;
    run.ui.openSucceeds = false; // xdg-open found no browser
    QString note;
    QString address;
    run.ui.onOpen = [&] {
        if (!address.isEmpty())
            return; // the browser the user started by hand
        QTimer::singleShot(200, run.form.get(), [&] {
            auto *wait = run.form->findChild<QDialog *>(QStringLiteral("BrowserWait"));
            QVERIFY(wait && wait->isVisible());
            auto *label = wait->findChild<QLabel *>(QStringLiteral("lblNote"));
            QVERIFY(label && label->isVisible());
            note = label->text();
            wait->findChild<QPushButton *>(QStringLiteral("cmdCopyLink"))->click();
            address = QGuiApplication::clipboard()->text();
            // The user pastes it into a browser.
            run.ui.openSucceeds = true;
            run.ui.openUrl(QUrl(address, QUrl::StrictMode));
        });
    };
    run.create();

    QCOMPARE(note, QStringLiteral("No browser could be started: copy the link into a browser."));
    QVERIFY(run.ui.messages().size() == 1); // the offer to open what was written
    QVERIFY2(run.ui.messages()[0].text.startsWith(run.file()),
             qPrintable(run.ui.messages()[0].text));
    QCOMPARE(readFile(run.file()), expectedBookmarks(run.service.baseUrl()));
    QCOMPARE(run.authorizations(), 1);
    run.verifyIdle();
}

void tst_signin::waitWindowOffersTheAddress()
{
    BrowserRun run;
    run.ui.fetches = false; // the user has not answered in the browser yet
    QString address;
    QString copied;
    QString reopened;
    QString title;
    bool checked = false;
    run.ui.onOpen = [&] {
        if (!address.isEmpty())
            return; // the second open, from "Open again"
        address = run.ui.records.constLast().extra;
        QTimer::singleShot(200, run.form.get(), [&] {
            auto *wait = run.form->findChild<QDialog *>(QStringLiteral("BrowserWait"));
            QVERIFY(wait && wait->isVisible());
            title = run.form->windowTitle();
            auto *field = wait->findChild<QLineEdit *>(QStringLiteral("txtAddress"));
            QCOMPARE(field->text(), address);
            wait->findChild<QPushButton *>(QStringLiteral("cmdCopyLink"))->click();
            copied = QGuiApplication::clipboard()->text();
            QCOMPARE(field->text(), copied);
            wait->findChild<QPushButton *>(QStringLiteral("cmdOpenAgain"))->click();
            reopened = field->text();
            checked = true;
            wait->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });
    };
    run.create();

    QVERIFY(checked);
    QCOMPARE(title, QStringLiteral("Linkwright - Waiting for the browser"));
    QStringList opened;
    for (const auto &record : run.ui.records)
        if (record.kind == QLatin1String("url"))
            opened << record.extra;
    QCOMPARE(opened, QStringList({address, reopened}));
    // A start address serves one browser once: each button hands out a new one.
    const QString start = QStringLiteral("http://127.0.0.1:%1/start/")
                              .arg(Settings::read(SettingsStore(), Settings::RedirectPort));
    for (const QString &each : {address, copied, reopened})
        QVERIFY2(each.startsWith(start), qPrintable(each));
    QCOMPARE(QSet<QString>({address, copied, reopened}).size(), 3);
    // Cancel there is the user's own: no box, the window idle, the wait window gone.
    QVERIFY(run.ui.messages().isEmpty());
    run.verifyIdle();
    QVERIFY(!run.form->findChild<QDialog *>(QStringLiteral("BrowserWait")));
    QCOMPARE(run.form->windowTitle(), QStringLiteral("Linkwright"));
}

LW_TEST_MAIN(tst_signin)
#include "tst_signin.moc"
