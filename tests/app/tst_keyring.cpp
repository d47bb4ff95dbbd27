// The passwords live in the desktop's keyring where one answers, and scrambled in the
// settings where none does; nothing typed is lost on the way between the two.
#include "FileHelpers.h"
#include "KeyringSession.h"
#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "StoredState.h"
#include "TestMain.h"

#include "app/frmMain.h"
#include "common/AppIdentity.h"
#include "common/MessageBoxes.h"
#include "common/ProxySettings.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsMigration.h"
#include "common/SettingsStore.h"
#include "common/modPasswordCryptor.h"
#include "platform/Keyring.h"
#include "service/BrowserSignIn.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <functional>
#include <memory>

class tst_keyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void accountPassword_data();
    void accountPassword();
    void proxyPassword();
    void everySecretMovesOver();
    void unconfirmedRemovalIsNotReadBack_data();
    void unconfirmedRemovalIsNotReadBack();
    void migrationMovesSecrets_data();
    void migrationMovesSecrets();
    void scheduledRunWithoutTheBus();
    // These stop the daemon: the program's keyring client keeps its session with the first
    // one, as it does in a real run, so they come last.
    void slowKeyringDoesNotHoldTheWindow_data();
    void slowKeyringDoesNotHoldTheWindow();
    void keyringSilentAtStartKeepsItsSecret();
    void noKeyring_data();
    void noKeyring();

private:
    std::unique_ptr<KeyringSession> m_session;
};

namespace {

const QString kAccount = QStringLiteral("account password");
const QString kProxy = QStringLiteral("proxy password");

bool storedInSettings(const QString &section, const QString &key)
{
    return SettingsStore().contains(section, key);
}

void seedScrambled(const QString &password)
{
    SettingsStore store;
    Settings::write(store, Settings::Password, ScramblePassword(password));
    store.sync();
}

// Opens the window as a start does, hands it to change, and closes it as an exit does.
QString runWindow(const std::function<void(frmMain &)> &change = {})
{
    ScriptedUserInterface ui;
    frmMain form(ui);
    form.show();
    [&] { QTRY_VERIFY(!form.PasswordPending); }();
    const QString shown = form.txtPassword->text();
    if (change)
        change(form);
    form.close();
    return shown;
}

} // namespace

void tst_keyring::initTestCase()
{
    if (!KeyringSession::available())
        QSKIP("dbus-daemon, gnome-keyring-daemon or secret-tool is not installed");
    m_session = std::make_unique<KeyringSession>();
    QVERIFY(!m_session->startBus().isEmpty());
    QVERIFY(m_session->startKeyring());
}

void tst_keyring::init()
{
    forgetStoredState();
    for (const QString &key : {kAccount, kProxy, QStringLiteral("application secret"),
                               QStringLiteral("access token"), QStringLiteral("refresh token")}) {
        QProcess::execute(QStringLiteral("secret-tool"),
                          {QStringLiteral("clear"), QStringLiteral("server"),
                           QStringLiteral("Linkwright"), QStringLiteral("user"), key});
    }
}

void tst_keyring::accountPassword_data()
{
    QTest::addColumn<QString>("inSettings"); // scrambled there before the start
    QTest::addColumn<QString>("inKeyring");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed"); // null leaves the field as loaded
    QTest::addColumn<QString>("kept");  // in the keyring after the exit; null for nothing

    QTest::newRow("typed, saved and loaded")
        << QString() << QString() << QString() << QStringLiteral("sécret pass")
        << QStringLiteral("sécret pass");
    QTest::newRow("from the keyring")
        << QString() << QStringLiteral("stored") << QStringLiteral("stored") << QString()
        << QStringLiteral("stored");
    QTest::newRow("scrambled by an earlier version moves over")
        << QStringLiteral("old pass") << QString() << QStringLiteral("old pass") << QString()
        << QStringLiteral("old pass");
    QTest::newRow("scrambled one wins over an older keyring entry")
        << QStringLiteral("newer") << QStringLiteral("older") << QStringLiteral("newer")
        << QString() << QStringLiteral("newer");
    QTest::newRow("emptied: nothing stored anywhere")
        << QString() << QStringLiteral("stored") << QStringLiteral("stored") << QString("")
        << QString();
}

void tst_keyring::accountPassword()
{
    QFETCH(QString, inSettings);
    QFETCH(QString, inKeyring);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    if (!inSettings.isEmpty())
        seedScrambled(inSettings);
    // As an earlier run stored it, so that a new save replaces that very entry.
    if (!inKeyring.isEmpty())
        QCOMPARE(Keyring::write(kAccount, inKeyring), Keyring::Outcome::Done);

    QCOMPARE(runWindow([&](frmMain &form) {
                 if (!typed.isNull())
                     form.txtPassword->setText(typed);
             }),
             shown);

    QCOMPARE(m_session->lookup(kAccount), kept);
    QVERIFY(!storedInSettings(QString(), QStringLiteral("Password")));
    QCOMPARE(runWindow(), kept.isNull() ? QString("") : kept); // the next start
}

void tst_keyring::proxyPassword()
{
    const QString section = QString::fromLatin1(Settings::ProxySection);
    ProxySettings saved;
    saved.mode = ProxyMode::Manual;
    saved.host = QStringLiteral("proxy.example.org");
    saved.user = QStringLiteral("me");
    saved.password = QStringLiteral("proxy sécret");
    QVERIFY(saved.save(section, appIdentity(), true));

    QCOMPARE(m_session->lookup(kProxy), saved.password);
    QVERIFY(!storedInSettings(section, QStringLiteral("Password")));
    QVERIFY(storedInSettings(section, QStringLiteral("User")));
    ProxySettings loaded;
    QVERIFY(loaded.load(section, appIdentity(), true));
    QCOMPARE(loaded.password, saved.password);
}

void tst_keyring::everySecretMovesOver()
{
    // Every secret but the password, which the window's own field saves, scrambled in the
    // settings as an earlier version kept them.
    std::vector<std::pair<Secrets::Slot, QString>> secrets;
    for (const Settings::MovedKey &row : Settings::MovedKeys) {
        if (&row.from != &Secrets::AccountPassword.setting)
            secrets.push_back(
                {{row.from, row.keyringKey}, row.keyringKey + QStringLiteral(" sécret")});
    }
    QVERIFY(!secrets.empty());
    {
        SettingsStore store;
        for (const auto &[slot, text] : secrets)
            Settings::write(store, slot.setting, ScramblePassword(text));
        store.sync();
    }
    runWindow(); // a start and an exit

    for (const auto &[slot, text] : secrets) {
        QVERIFY2(
            !storedInSettings(QLatin1String(slot.setting.section), QLatin1String(slot.setting.key)),
            slot.keyringKey);
        QCOMPARE(m_session->lookup(QLatin1String(slot.keyringKey)), text);
        QCOMPARE(Secrets::read(SettingsStore(), slot).text, text);
    }
}

// After the window kept the browser way's secrets in the keyring, a cron job (no session bus)
// cannot reach them: it says so and names the ways out; with Store In File the next run that
// reaches the keyring moves them into the settings file, and the cron job signs in.
void tst_keyring::scheduledRunWithoutTheBus()
{
    ServiceStandIn service(QStringLiteral("ok"),
                           QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"),
                           {QStringLiteral("--valid-refresh-token"), QStringLiteral("RT1")});
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();
    {
        SettingsStore store;
        Settings::write(store, Settings::ServiceBaseUrl, service.baseUrl());
        Settings::write(store, Settings::ServiceApiBaseUrl, service.baseUrl());
        Settings::write(store, Settings::SignInMethod, 1);
        Settings::write(store, Settings::ApplicationKey, QStringLiteral("demo-key"));
        Settings::write(store, Settings::RedirectPort, port);
        Secrets::write(store, Secrets::ApplicationSecret, {QStringLiteral("demo-secret")});
        Secrets::write(store, Secrets::RefreshToken, {QStringLiteral("RT1")});
        store.sync();
    }
    QCOMPARE(m_session->lookup(QStringLiteral("application secret")),
             QStringLiteral("demo-secret"));

    const QString file = QDir::home().filePath(QStringLiteral("scheduled.html"));
    const auto cronRun = [&file] {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QLatin1String(name));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(LW_BINARY_DIR "/app/linkwright"),
                      {QStringLiteral("--create-html"), file, QStringLiteral("--quiet")});
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return std::make_pair(-1, QString());
        return std::make_pair(process.exitCode(),
                              QString::fromUtf8(process.readAllStandardError()));
    };

    const auto [refused, said] = cronRun();
    QCOMPARE(refused, 1);
    const QString settings = SettingsStore().fileName();
    QCOMPARE(said,
             QStringLiteral("linkwright: Sign-in in the browser needs the application key and "
                            "secret.\nlinkwright: The secret is in a keyring that this run cannot "
                            "reach (a cron job has no session bus). Schedule the run with a "
                            "systemd user timer, which can reach it (see man linkwright), or set "
                            "Store In File=true in [Sign-in] of %1 and run a Create from the "
                            "window once, to keep the sign-in in that file.\n")
                 .arg(settings));
    QVERIFY(!QFileInfo::exists(file));

    // The user's choice, then a sign-in that reaches the keyring (the window's Create).
    {
        SettingsStore store;
        Settings::write(store, Settings::StoreInFile, QStringLiteral("true"));
        store.sync();
    }
    ScriptedUserInterface ui;
    const MessageBoxes boxes(ui, nullptr, ui);
    QVERIFY(!BrowserAccessToken(ui, boxes, [] { return false; }).isEmpty());
    QCOMPARE(ui.records.size(), 0); // renewed with the stored refresh token: no browser
    for (const char *key : {"application secret", "access token", "refresh token"})
        QCOMPARE(m_session->lookup(QLatin1String(key)), QString());
    QVERIFY(storedInSettings(QStringLiteral("Sign-in"), QStringLiteral("Application Secret")));
    QVERIFY(!SettingsStore()
                 .read(QStringLiteral("Sign-in"), QStringLiteral("Application Secret"))
                 .toString()
                 .contains(QLatin1String("demo")));
    QCOMPARE(QFileInfo(settings).permissions() &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFileDevice::Permissions());

    const auto [written, told] = cronRun();
    QVERIFY2(written == 0, qPrintable(told));
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(storedInSettings(QStringLiteral("Sign-in"), QStringLiteral("Access Token")));
    QVERIFY(Secrets::read(SettingsStore(), Secrets::RefreshToken).text != QLatin1String("RT1"));
    // And the window's own saves keep them there.
    {
        SettingsStore store;
        Secrets::moveStoredToKeyring(store);
        store.sync();
    }
    QCOMPARE(m_session->lookup(QStringLiteral("access token")), QString());
}

void tst_keyring::unconfirmedRemovalIsNotReadBack_data()
{
    QTest::addColumn<QString>("keyringKey");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // What a removal the keyring did not confirm leaves: the key, empty.
    QTest::newRow("forgotten sign-in") << "access token"
                                       << "Sign-in"
                                       << "Access Token";
    QTest::newRow("password field cleared") << "account password"
                                            << ""
                                            << "Password";
}

void tst_keyring::unconfirmedRemovalIsNotReadBack()
{
    QFETCH(QString, keyringKey);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QCOMPARE(Keyring::write(keyringKey, QStringLiteral("old")), Keyring::Outcome::Done);
    {
        SettingsStore store;
        store.write(section, key, QString());
        store.sync();
    }
    const Secrets::Slot &slot =
        keyringKey == kAccount ? Secrets::AccountPassword : Secrets::AccessToken;
    QCOMPARE(Secrets::read(SettingsStore(), slot).text, QString());
    if (keyringKey == kAccount)
        QCOMPARE(runWindow(), QString(""));
    // The next save that the keyring confirms clears both.
    {
        SettingsStore store;
        Secrets::write(store, slot, {QString(), true});
        store.sync();
    }
    QCOMPARE(m_session->lookup(keyringKey), QString());
    QVERIFY(!storedInSettings(section, key));
}

void tst_keyring::migrationMovesSecrets_data()
{
    QTest::addColumn<bool>("withBus");
    QTest::newRow("a keyring answers") << true;
    QTest::newRow("no session bus") << false;
}

// An earlier version's file, every secret scrambled in it and no version: the window's load
// brings it to version 1, moving the secrets where a keyring answers and leaving them as
// they were where none does; a second load changes nothing.
void tst_keyring::migrationMovesSecrets()
{
    QFETCH(bool, withBus);
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!withBus)
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto restore = qScopeGuard([&] { qputenv("DBUS_SESSION_BUS_ADDRESS", address); });

    const QList<std::pair<const Secrets::Slot *, QString>> secrets{
        {&Secrets::AccountPassword, QStringLiteral("pass wörd")},
        {&Secrets::ProxyPassword, QStringLiteral("proxy sécret")},
        {&Secrets::ApplicationSecret, QStringLiteral("app-secret")},
        {&Secrets::AccessToken, QStringLiteral("AT1")},
        {&Secrets::RefreshToken, QStringLiteral("RT1")}};
    const QString file = SettingsStore().fileName();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QMap<QString, QString> scrambled;
    for (const auto &[slot, text] : secrets) {
        const QString section = QLatin1String(slot->setting.section);
        const QString key = QLatin1String(slot->setting.key);
        const QString path = section.isEmpty() ? key : section + QLatin1Char('/') + key;
        scrambled.insert(path, ScramblePassword(text));
    }
    {
        // The earlier version's own writer: QSettings.
        QSettings earlier(file, QSettings::IniFormat);
        earlier.setValue(QStringLiteral("E-Mail"), QStringLiteral("old@example.org"));
        earlier.setValue(QStringLiteral("Group Name"), QStringLiteral("Old"));
        earlier.setValue(QStringLiteral("Links/Set"), QStringLiteral("classic"));
        for (auto it = scrambled.cbegin(); it != scrambled.cend(); ++it)
            earlier.setValue(it.key(), it.value());
    }
    const auto valuesIn = [&file] {
        const QSettings settings(file, QSettings::IniFormat);
        QMap<QString, QString> values;
        for (const QString &key : settings.allKeys())
            values.insert(key, settings.value(key).toString());
        return values;
    };
    QMap<QString, QString> expected = valuesIn();
    QCOMPARE(expected.size(), 8);
    expected.insert(QStringLiteral("Settings Version"), QStringLiteral("1"));
    if (withBus) {
        for (const QString &path : scrambled.keys())
            expected.remove(path);
    }

    {
        ScriptedUserInterface ui;
        frmMain form(ui); // the load, before any save
        QCOMPARE(valuesIn(), expected);
        QTRY_VERIFY(!form.PasswordPending);
        QCOMPARE(form.txtPassword->text(), secrets.first().second);
    }
    for (const auto &[slot, text] : secrets) {
        QCOMPARE(m_session->lookup(QLatin1String(slot->keyringKey)), withBus ? text : QString());
        QCOMPARE(Secrets::read(SettingsStore(), *slot).text, text);
    }
    const QByteArray migrated = readFile(file);
    Settings::migrate(); // a second load
    QCOMPARE(readFile(file), migrated);
}

void tst_keyring::noKeyring_data()
{
    QTest::addColumn<bool>("withBus");
    QTest::newRow("no session bus") << false;
    QTest::newRow("a bus with no keyring on it") << true;
}

void tst_keyring::noKeyring()
{
    QFETCH(bool, withBus);
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (withBus)
        m_session->stopKeyring();
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto restore = qScopeGuard([&] {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        if (withBus)
            QVERIFY(m_session->startKeyring());
    });

    seedScrambled(QStringLiteral("old pass"));
    QCOMPARE(
        runWindow([](frmMain &form) { form.txtPassword->setText(QStringLiteral("new pass")); }),
        QStringLiteral("old pass"));
    // The scrambled form, as ever, and no plain text.
    const QString stored = SettingsStore().read(QString(), QStringLiteral("Password")).toString();
    QCOMPARE(UnscramblePassword(stored), QStringLiteral("new pass"));
    QCOMPARE(runWindow(), QStringLiteral("new pass"));
}

void tst_keyring::slowKeyringDoesNotHoldTheWindow_data()
{
    QTest::addColumn<QString>("typed"); // before the answer; empty: the window closes first
    QTest::addColumn<QString>("kept");
    QTest::newRow("typed meanwhile: the user's text wins") << "typed"
                                                           << "typed";
    QTest::newRow("closed before the answer: the keyring keeps its own") << ""
                                                                         << "kept";
}

void tst_keyring::slowKeyringDoesNotHoldTheWindow()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(Keyring::write(kAccount, QStringLiteral("kept")), Keyring::Outcome::Done);
    m_session->pauseKeyring();
    const auto resume = qScopeGuard([&] { m_session->resumeKeyring(); });
    {
        ScriptedUserInterface ui;
        frmMain form(ui);
        form.show();
        QVERIFY(form.PasswordPending); // the window is there before the keyring answered
        QCOMPARE(form.txtPassword->text(), QString());
        if (!typed.isEmpty()) {
            QTest::keyClicks(form.txtPassword, typed);
            m_session->resumeKeyring();
            QTRY_VERIFY(!form.PasswordPending);
            QCOMPARE(form.txtPassword->text(), typed);
        }
        form.close();
    }
    m_session->resumeKeyring();
    QTRY_COMPARE(m_session->lookup(kAccount), kept);
}

void tst_keyring::keyringSilentAtStartKeepsItsSecret()
{
    QCOMPARE(Keyring::write(kAccount, QStringLiteral("kept")), Keyring::Outcome::Done);
    m_session->stopKeyring();
    // The field comes up empty, as nothing answered; the exit must not take that for a
    // password the user emptied, even with the keyring back by then to take the order.
    QCOMPARE(runWindow([this](frmMain &) { QVERIFY(m_session->startKeyring()); }), QString(""));
    QCOMPARE(m_session->lookup(kAccount), QStringLiteral("kept"));
}

LW_TEST_MAIN(tst_keyring)
#include "tst_keyring.moc"
