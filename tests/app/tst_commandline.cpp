// Create from the command line: the real program with no display against the stand-in.
#include "FakeBrowser.h"
#include "FileHelpers.h"
#include "KeyringSession.h"
#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "StoredState.h"
#include "TestMain.h"
#include "WaitFor.h"

#include "app/CommandLineCreate.h"
#include "app/frmMain.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/modPasswordCryptor.h"
#include "history/CHistory.h"
#include "writers/Outputs.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The tests start this built executable as a child process, so whatever a test wants it to know
// has to arrive through arguments, standard input, the environment or the stored settings. The
// exception is everyOutputHasItsOption, which calls the option parser inside this process.
const QString kProgram = QStringLiteral(LW_BINARY_DIR "/app/linkwright");
// Names the lock file that besideAnOpenWindow waits for, as the runtime folder followed by this
// text and ".lock". It has to match the name the program uses, or that wait runs out.
const QString kGuid = QStringLiteral("{BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}");

// This process's own folders (TestMain), without any display or bus.
QProcessEnvironment headless()
{
    // The whole environment is copied and only four names are taken out, so the XDG folders of
    // this process reach the child as they are. The result is a separate object: tests insert a
    // bus, a display or a platform into it without changing their own environment or that of later
    // runs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    return env;
}

// Returns while the program is still running, for tests that watch or signal it; run() builds on
// this for the others. The caller owns the process, and the destructor of QProcess kills a child
// that still runs, so a check that fails early leaves no program behind.
std::unique_ptr<QProcess> start(const QStringList &args, const QByteArray &input = QByteArray(),
                                const QProcessEnvironment &env = headless())
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->start(kProgram, args);
    // Callers take processId() straight after this function to send signals or look at open files,
    // and that number exists only once the process has started.
    process->waitForStarted();
    if (!input.isEmpty())
        process->write(input);
    // The channel closes after the pending input has been written. A program that reads standard
    // input then meets its end instead of waiting for more, also when the test gave no input at
    // all.
    process->closeWriteChannel();
    return process;
}

// The outcome of a run that has ended. The exit code keeps -1 when the program timed out or was
// ended by a signal, which matches none of the codes the tests expect (0, 1 and 2), so such a run
// can't pass for a finished one.
struct Finished
{
    int exitCode = -1;
    QStringList lines; // the error output
};

// Starts the program and blocks until it ends, for at most 30 seconds. After a time-out or a crash
// it returns the untouched defaults, exit code -1 and no lines, and the process object kills what
// is left when it goes out of scope.
Finished run(const QStringList &args, const QByteArray &input = QByteArray())
{
    auto process = start(args, input);
    Finished done;
    if (!process->waitForFinished(30000) || process->exitStatus() != QProcess::NormalExit)
        return done;
    done.exitCode = process->exitCode();
    const QString err = QString::fromUtf8(process->readAllStandardError());
    // Empty parts are dropped so that the final line end adds no entry: "Signing in\nRead 4
    // blogs\n" gives two lines. Blank lines in the output therefore don't show in the list, and a
    // test that cares about them has to read the raw bytes.
    done.lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return done;
}

// The window's bookmark file for the demo account: the classic pages, or with current the
// browser way's default set, today's pages.
QByteArray golden(const QString &base, bool current = false)
{
    QByteArray bytes =
        readFile(current ? QStringLiteral(LW_SOURCE_DIR "/tests/app/golden/demo-current.html")
                         : QStringLiteral(LW_SOURCE_DIR "/tests/app/golden/demo.html"));
    return bytes.replace("@BASE@", base.toUtf8());
}

// Every entry below root with its kind, mode and bytes.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    // The keys are paths relative to root, so trees in two different folders can be compared with
    // each other, and one folder can be compared with itself before and after a run. Times are not
    // recorded: a file rewritten with the same bytes and mode counts as unchanged.
    QMap<QString, QByteArray> entries;
    // Hidden entries are included so that a leftover temporary file with a leading dot is noticed.
    // FIFOs and device nodes would need QDir::System and are not listed here.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The kind, the octal mode and the content form one value, for example "file 644 earlier
        // bookmarks" for a file or "dir 755 " for a folder. A changed permission therefore breaks
        // a comparison just as changed bytes do.
        entries.insert(QDir(root).relativeFilePath(path),
                       (info.isDir() ? "dir " : "file ") + QByteArray::number(unixMode(path), 8) +
                           ' ' + (info.isDir() ? QByteArray() : readFile(path)));
    }
    return entries;
}

// Lists the direct children by name, hidden ones too, which is how the tests notice copies left
// beside an output. A folder that doesn't exist gives an empty list, so the checks for an empty
// trash also hold when no trash was ever made.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Lets the caller write any number of values into one store and then syncs it. The program is
// another process and sees only what has reached the settings file, so the sync has to come before
// it is started.
void storeSettings(const std::function<void(SettingsStore &)> &write)
{
    SettingsStore store;
    write(store);
    store.sync();
}

QString runtimeFolder()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

// The browser way with the stand-in's application and a free redirect port, no tokens yet.
void storeBrowserWay(const ServiceStandIn &service)
{
    // Listening without a port number makes the system choose a free one. That number goes into
    // the settings as the redirect port, where the program will expect the browser's answer.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    // The port has to be given up before the program is started, because the program needs to
    // listen on it itself.
    probe.close();
    storeSettings([&](SettingsStore &store) {
        Settings::write(store, Settings::ServiceApiBaseUrl, service.baseUrl());
        // The value 1 selects the sign-in in the browser, the same choice that the hint in
        // failures_data spells as Method=1 in [Sign-in].
        Settings::write(store, Settings::SignInMethod, 1);
        Settings::write(store, Settings::ApplicationKey, QStringLiteral("demo-key"));
        Settings::write(store, Settings::RedirectPort, port);
        // The application's secret goes through Secrets rather than Settings, as the passwords and
        // tokens in the other tests do, so it lands wherever the program will look for a secret.
        Secrets::write(store, Secrets::ApplicationSecret, {QStringLiteral("demo-secret")});
    });
}

// Captures the address to open. The line end in the pattern matters because the tests match
// against output that arrives in pieces: without it, half an address at the end of a piece would
// already match and be opened.
const QRegularExpression kAddressLine(QStringLiteral("open this address in a browser: (\\S+)\n"));

} // namespace

class tst_commandline : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void htmlAsTheWindowWritesIt();
    void avatarsOrNone();
    void earlierSettingsAreMigrated();
    void folderAsTheWindowWritesIt();
    void valuesFromOptionsOrSettings_data();
    void valuesFromOptionsOrSettings();
    void usageErrors_data();
    void usageErrors();
    void everyOutputHasItsOption_data();
    void everyOutputHasItsOption();
    void failures_data();
    void failures();
    void networkLibraryFolder_data();
    void networkLibraryFolder();
    void specialFileTargets_data();
    void specialFileTargets();
    void passwordAtATerminal_data();
    void passwordAtATerminal();
    void countingStepsInPlaceAtATerminal();
    void folderThroughAnotherUsersLink();
    void linkSetFileRefusedAtOnce_data();
    void linkSetFileRefusedAtOnce();
    void existingFolder_data();
    void existingFolder();
    void replaceOnAnotherVolume_data();
    void replaceOnAnotherVolume();
    void jsonBesideTheBookmarkFile();
    void browserWay();
    void noBrowserAtADesktop();
    void besideAnOpenWindow();
    void renewingAtOnce();
    void stopDuringAStalledReply_data();
    void stopDuringAStalledReply();
    void sigtermAtEachStageKeepsTheOldOutput_data();
    void sigtermAtEachStageKeepsTheOldOutput();
    void killedWriteLeavesNoTemporary_data();
    void killedWriteLeavesNoTemporary();
    // Last: once its bus has gone, this process's own requests would wait for it.
    void storedPasswordFromTheKeyring();

private:
    // One folder serves all tests and is removed with the object at the end. It is init that
    // empties it between tests, so a test may rely on finding it empty but not on anything an
    // earlier test wrote.
    QTemporaryDir m_out;
};

// Qt Test calls this before each test and each data row. Stored state, trash and output folder are
// all reset, because many checks compare a whole folder listing and would fail on the remains of
// an earlier row.
void tst_commandline::init()
{
    forgetStoredState();
    QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")).removeRecursively();
    // The names are read into a list before anything is deleted, so the removal doesn't disturb
    // the walk. Folders and files need different calls, as QFile::remove doesn't delete a folder.
    for (const QString &name : entriesOf(m_out.path()))
        QFileInfo(m_out.filePath(name)).isDir() ? QDir(m_out.filePath(name)).removeRecursively()
                                                : QFile::remove(m_out.filePath(name));
}

// The password is put into a real keyring on a private bus, and the run gets neither --email nor
// --password-stdin. It can succeed only by fetching the password from that keyring.
void tst_commandline::storedPasswordFromTheKeyring()
{
    if (!KeyringSession::available())
        QSKIP("dbus-daemon, gnome-keyring-daemon or secret-tool is not installed");
    KeyringSession session;
    const QString bus = session.startBus();
    QVERIFY(!bus.isEmpty());
    QVERIFY(session.startKeyring());
    ServiceStandIn service;
    service.becomeTheService();
    storeSettings([](SettingsStore &store) {
        Settings::write(store, Settings::EMail, QStringLiteral("demo@example.com"));
        Secrets::write(store, Secrets::AccountPassword, {QStringLiteral("demo")});
    });
    // Checks the starting point from both sides: the keyring holds the password and the settings
    // file has none. Without this, a password kept in the settings would let the run pass without
    // a keyring.
    QCOMPARE(session.lookup(QStringLiteral("account password")), QStringLiteral("demo"));
    QVERIFY(!SettingsStore().contains(QString(), QStringLiteral("Password")));

    QProcessEnvironment env = headless();
    // headless() takes the bus address out of the environment, so it is put back for this one run
    // and names the bus started above. The other tests run without a bus, and their passwords stay
    // in the settings file.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    const QString file = m_out.filePath(QStringLiteral("keyring.html"));
    auto process = start({"--create-html", file, "--quiet"}, QByteArray(), env);
    QVERIFY(process->waitForFinished(30000));
    QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
    QCOMPARE(process->readAllStandardError(), QByteArray());
    // The first field of the sign-in request is the e-mail and the second the password. value() is
    // used instead of an index so that a request that never came gives an empty field and a failed
    // comparison rather than an access out of range.
    QCOMPARE(ServiceStandIn::fields(service.requests().value(0)).value(1).second,
             QStringLiteral("demo"));
    QCOMPARE(readFile(file), golden(service.baseUrl()));
}

void tst_commandline::htmlAsTheWindowWritesIt()
{
    ServiceStandIn service;
    QVERIFY(service.port() > 0);
    service.becomeTheService();
    const QString settings = SettingsStore().fileName();
    // The settings file is kept byte for byte and compared at the end, which shows that an e-mail
    // and password given for one run are not stored.
    const QByteArray settingsBefore = readFile(settings);
    // An earlier file is replaced whole.
    const QString file = m_out.filePath(QStringLiteral("bookmarks.html"));
    writeFile(file, "earlier bookmarks");

    // Blanks around the values go, as in the window's fields.
    const Finished done =
        run({"--create-html", file, "--email", " demo@example.com ", "--password-stdin"},
            " demo \nnot read\n");
    // Without --quiet each step is one line on the error output. Standard error is a pipe here, so
    // no running count appears between the steps.
    QCOMPARE(done.lines,
             (QStringList{"Signing in", "Read 4 blogs", "Wrote the bookmark file " + file}));
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(readFile(file), golden(service.baseUrl()));
    // The target is the only entry left, so a temporary copy made while replacing the earlier file
    // would be noticed here.
    QCOMPARE(entriesOf(m_out.path()), QStringList{"bookmarks.html"});

    const auto requests = service.requests();
    QCOMPARE(requests.size(), 1);
    const auto fields = ServiceStandIn::fields(requests[0]);
    // Exactly three fields are sent, and the first two are compared below. The input " demo \nnot
    // read\n" has to arrive as "demo": only the first line counts, and the blanks around it are
    // removed.
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0].second, QStringLiteral("demo@example.com"));
    QCOMPARE(fields[1].second, QStringLiteral("demo"));

    // Neither the window's settings nor its histories nor a lock.
    QCOMPARE(readFile(settings), settingsBefore);
    QVERIFY(!QFileInfo::exists(CHistory::defaultFolder()));
    // An empty runtime folder shows that a Create from the command line leaves no single-instance
    // lock, which could otherwise keep the window from opening later.
    QCOMPARE(entriesOf(runtimeFolder()), QStringList());
}

// A blog without a picture is one line on standard error, even with --quiet;
// --no-avatars asks for none.
void tst_commandline::avatarsOrNone()
{
    // The extra argument makes the service answer 404 for the avatar of one blog, guestcolumn,
    // while the other blogs of the demo account get their pictures. The run has to carry on
    // without the missing one and still exit with 0.
    ServiceStandIn service("ok", QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"),
                           {"--avatar", "guestcolumn=404"});
    QVERIFY(service.port() > 0);
    service.becomeTheService();
    service.serveAvatars();
    const QString file = m_out.filePath(QStringLiteral("bookmarks.html"));
    // Both runs share these options, so the second differs from the first only by --no-avatars and
    // any difference in requests or output comes from that option.
    const QStringList options{"--create-html",    file,     "--email", "demo@example.com",
                              "--password-stdin", "--quiet"};
    const Finished done = run(options, "demo\n");
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(done.lines, QStringList{"No avatar for 1 blog."});
    QVERIFY(readFile(file).contains(" ICON=\"data:image/png;base64,"));
    const qsizetype asked = service.requests().size();
    // One request signs in and one asks for the avatar of each of the 4 blogs, the refused one
    // included: 1 + 4 = 5.
    QCOMPARE(asked, 5);

    const Finished without = run(options + QStringList{"--no-avatars"}, "demo\n");
    QCOMPARE(without.exitCode, 0);
    QCOMPARE(without.lines, QStringList());
    QCOMPARE(service.requests().size(), asked + 1); // the sign-in alone
    // The expected file has no ICON data, so without avatars the bookmark file has to match it
    // byte for byte.
    QCOMPARE(readFile(file), golden(service.baseUrl()));
}

// A file of an earlier version, no version in it and the password scrambled: the command
// line's start brings it up as the window's does, and signs in with what it holds.
void tst_commandline::earlierSettingsAreMigrated()
{
    ServiceStandIn service;
    service.becomeTheService();
    const QString settings = SettingsStore().fileName();
    // Kept in a variable because it is used twice: it is written as the earlier settings held it,
    // and after the run the stored value has to be this same text.
    const QString scrambled = ScramblePassword(QStringLiteral("demo"));
    {
        // The earlier version's own writer, and no version.
        QSettings earlier(settings, QSettings::IniFormat);
        earlier.remove(QStringLiteral("Settings Version"));
        earlier.setValue(QStringLiteral("E-Mail"), QStringLiteral("demo@example.com"));
        earlier.setValue(QStringLiteral("Password"), scrambled);
    }
    // This reads the file on disk, which is up to date because QSettings writes its changes when
    // the block above destroys it. A version still present here would mean that the run has
    // nothing to bring up to date and the test proves nothing.
    QVERIFY(!readFile(settings).contains("Version"));
    const QString file = m_out.filePath(QStringLiteral("bookmarks.html"));
    // Neither an e-mail nor a password is given, so a successful sign-in shows that both were read
    // from the earlier settings and that the scrambled password was turned back correctly.
    const Finished done = run({"--create-html", file, "--quiet"});
    QCOMPARE(done.lines, QStringList());
    QCOMPARE(done.exitCode, 0);
    // A store opened after the run reads what the program wrote. One opened earlier could still
    // hold the values from before.
    const SettingsStore after;
    QCOMPARE(Settings::read(after, Settings::SettingsVersion), 1);
    // No keyring here: the password stays, as it was.
    QCOMPARE(Settings::read(after, Settings::Password), scrambled);
    QCOMPARE(Settings::read(after, Settings::EMail), QStringLiteral("demo@example.com"));
}

void tst_commandline::folderAsTheWindowWritesIt()
{
    ServiceStandIn service;
    service.becomeTheService();
    // The window's way of keeping the e-mail and password (scrambled: no keyring here).
    storeSettings([](SettingsStore &store) {
        Settings::write(store, Settings::EMail, QStringLiteral("demo@example.com"));
        Secrets::write(store, Secrets::AccountPassword, {QStringLiteral("demo")});
    });
    // The window and the command line write a folder of the same name below two different parents.
    // treeOf gives paths relative to the parent, so the two results can be compared directly.
    const QString byWindow = m_out.filePath(QStringLiteral("window"));
    const QString byCommand = m_out.filePath(QStringLiteral("command"));
    QVERIFY(QDir().mkpath(byWindow) && QDir().mkpath(byCommand));
    {
        // The window runs inside this process, and the scripted interface records the messages it
        // puts to the user. Window and interface are both gone at the end of the block, before the
        // program is started.
        ScriptedUserInterface ui;
        frmMain form(ui);
        // The stored password arrives in the window some time after its construction. A click on
        // Create before that would act without it, so the test first waits until none is pending.
        QVERIFY(QTest::qWaitFor([&] { return !form.PasswordPending; }));
        form.txtCreateFolderIn->setText(byWindow);
        form.txtFolderName->setText(QStringLiteral("Tumblr links"));
        form.optCreateWhat[0]->click();
        form.cmdCreate->click();
        QCOMPARE(ui.messages().size(), 1);
        QCOMPARE(ui.messages()[0].style, 65); // written, and the offer to open it
    }

    const Finished done =
        run({"--create-folder", byCommand, "--folder-name", "Tumblr links", "--quiet"});
    QCOMPARE(done.lines, QStringList());
    QCOMPARE(done.exitCode, 0);
    const auto written = treeOf(byCommand);
    // The size is checked before the comparison because two empty trees would be equal too. It
    // counts folders and files alike.
    QCOMPARE(written.size(), 29); // the folder and all in it
    QCOMPARE(written, treeOf(byWindow));
}

void tst_commandline::valuesFromOptionsOrSettings_data()
{
    // The test puts the path of the output folder in place of @OUT@ in the arguments and adds
    // --password-stdin to each row. The columns after the arguments tell which file to read, what
    // it has to contain and which address the service must have received.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("written"); // below the output folder
    QTest::addColumn<QByteArray>("contains");
    QTest::addColumn<QString>("email"); // what was sent

    QTest::newRow("stored group name and e-mail")
        << QStringList{"--create-html", "@OUT@/a.html"} << "a.html"
        << QByteArray("    <DT><H3>Stored group</H3>\r\n") << "stored@example.com";
    // The angle brackets in the name do double duty: the row shows that the option wins over the
    // stored group name and that the name is escaped in the bookmark file, from <group> to
    // &lt;group&gt;.
    QTest::newRow("--group and --email")
        << QStringList{"--create-html", "@OUT@/a.html", "--group",
                       "Given <group>", "--email",      "given@example.com"}
        << "a.html" << QByteArray("    <DT><H3>Given &lt;group&gt;</H3>\r\n")
        << "given@example.com";
    QTest::newRow("stored folder name")
        << QStringList{"--create-folder", "@OUT@"} << "Stored folder/Dashboard.URL"
        << QByteArray("[Default]") << "stored@example.com";
    QTest::newRow("--folder-name")
        << QStringList{"--create-folder", "@OUT@", "--folder-name", "Given folder"}
        << "Given folder/Dashboard.URL" << QByteArray("[Default]") << "stored@example.com";
    // A relative FILE is the current folder's.
    QTest::newRow("relative file") << QStringList{"--create-html", "b.html"} << "b.html"
                                   << QByteArray("<DL><p>") << "stored@example.com";
}

void tst_commandline::valuesFromOptionsOrSettings()
{
    QFETCH(QStringList, args);
    QFETCH(QString, written);
    QFETCH(QByteArray, contains);
    QFETCH(QString, email);

    // Accounts for both addresses.
    QTemporaryDir fixture;
    // The service reads its accounts from this file. It holds the demo account twice, once for
    // each address, so a sign-in works with either e-mail and only the recorded request tells
    // which one the program used.
    const QString accounts = fixture.filePath(QStringLiteral("accounts.json"));
    QByteArray json = readFile(QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"));
    const QJsonObject demo = QJsonDocument::fromJson(json).object();
    QJsonArray list;
    // Each turn takes a fresh copy of the first demo account and changes only its e-mail. Password
    // and blogs stay the same, so all rows can send the same password.
    for (const char *address : {"stored@example.com", "given@example.com"}) {
        QJsonObject account = demo.value("accounts").toArray().at(0).toObject();
        account.insert("email", QLatin1String(address));
        list.append(account);
    }
    writeFile(accounts, QJsonDocument(QJsonObject{{"accounts", list}}).toJson());
    ServiceStandIn service(QStringLiteral("ok"), accounts);
    service.becomeTheService();
    // All three values are stored in every row. A row that gives an option therefore shows that
    // the option beats the setting, and a row that gives none shows that the setting is used.
    storeSettings([](SettingsStore &store) {
        Settings::write(store, Settings::EMail, QStringLiteral("stored@example.com"));
        Settings::write(store, Settings::GroupName, QStringLiteral("Stored group"));
        Settings::write(store, Settings::FolderName, QStringLiteral("Stored folder"));
        // The window's choice of output plays no part.
        Settings::write(store, Settings::SaveWhatIndex, outputKindNumber(OutputKind::BookmarkFile));
    });

    args.replaceInStrings(QStringLiteral("@OUT@"), m_out.path());
    // start() has no way to set a working directory, which the row with a relative file name
    // depends on: b.html has to appear in the output folder, as that is where the program is run.
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(headless());
    process->setWorkingDirectory(m_out.path());
    process->start(kProgram, args << QStringLiteral("--password-stdin"));
    process->write("demo\n");
    process->closeWriteChannel();
    QVERIFY(process->waitForFinished(30000));
    QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
    // A missing file reads as something that lacks the expected text, so this one check covers
    // both a wrong place and a wrong name in the output. On failure the content is shown.
    QVERIFY2(readFile(m_out.filePath(written)).contains(contains),
             readFile(m_out.filePath(written)).constData());
    QCOMPARE(ServiceStandIn::fields(service.requests().value(0)).value(0).second, email);
}

// Each row is a call that has to be refused before anything is sent. Some are misuses of the
// options and are followed by the pointer to --help; the others are well-formed calls with an
// empty or unusable value. The row for the 4 KiB limit uses 4097 bytes before the line end, one
// more than the message allows.
void tst_commandline::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("line"); // the one line on the error output
    QTest::addColumn<bool>("usage");   // a misuse of the options: the way to --help follows

    // Nothing creates this folder. One row names it as the destination itself and another as the
    // parent of the bookmark file, and both have to report the folder rather than the file.
    const QString missing = "@OUT@/missing";
    QTest::newRow("both outputs")
        << QStringList{"--create-html", "@OUT@/a.html", "--create-folder", "@OUT@"}
        << QByteArray("demo\n")
        << "linkwright: --create-html and --create-folder cannot be given together." << true;
    QTest::newRow("--group with a folder")
        << QStringList{"--create-folder", "@OUT@", "--group", "G"} << QByteArray("demo\n")
        << "linkwright: --group goes with --create-html or --create-file." << true;
    QTest::newRow("--replace with a file")
        << QStringList{"--create-html", "@OUT@/a.html", "--replace"} << QByteArray("demo\n")
        << "linkwright: --folder-name and --replace go with --create-folder." << true;
    QTest::newRow("--folder-name with a file")
        << QStringList{"--create-html", "@OUT@/a.html", "--folder-name", "F"}
        << QByteArray("demo\n")
        << "linkwright: --folder-name and --replace go with --create-folder." << true;
    QTest::newRow("--quiet alone")
        << QStringList{"--quiet"} << QByteArray()
        << "linkwright: --group, --folder-name, --replace, --email, --password-stdin and --quiet "
           "go with --create-html, --create-folder or --create-file."
        << true;
    // Arguments that belong to no option are refused, so a path left behind by a quoting mistake
    // is reported instead of being passed over.
    QTest::newRow("a stray argument")
        << QStringList{"--create-html", "@OUT@/a.html", "x.URL"} << QByteArray("demo\n")
        << "linkwright: unexpected argument 'x.URL'" << true;
    QTest::newRow("an unknown option")
        << QStringList{"--create-html", "@OUT@/a.html", "--gruop", "G"} << QByteArray("demo\n")
        << "linkwright: Unknown option 'gruop'." << true;
    QTest::newRow("--format alone")
        << QStringList{"--create-html", "@OUT@/a.html", "--format", "json"} << QByteArray("demo\n")
        << "linkwright: --format goes with --create-file." << true;
    QTest::newRow("--format of no file output")
        << QStringList{"--create-file", "@OUT@/a.json", "--format", "folder"}
        << QByteArray("demo\n") << "linkwright: --format takes html or json." << true;
    QTest::newRow("--create-file and --create-html")
        << QStringList{"--create-file", "@OUT@/a.json", "--create-html", "@OUT@/a.html"}
        << QByteArray("demo\n")
        << "linkwright: --create-html and --create-file cannot be given together." << true;
    QTest::newRow("no JSON file name")
        << QStringList{"--create-file", "", "--format", "json", "--password-stdin"}
        << QByteArray("demo\n") << "linkwright: --create-file needs the name of the JSON file."
        << false;
    // No --password-stdin is given, nothing is stored and the environment has no bus address, so
    // each source of a password comes up empty. The message names all of them and the way out.
    QTest::newRow("no password anywhere")
        << QStringList{"--create-html", "@OUT@/a.html"} << QByteArray()
        << "linkwright: Password can't be empty. (none in the settings, and no keyring answered; "
           "give it with --password-stdin)"
        << false;
    QTest::newRow("nothing on standard input")
        << QStringList{"--create-html", "@OUT@/a.html", "--password-stdin"} << QByteArray()
        << "linkwright: Password can't be empty. (standard input (--password-stdin) gave none)"
        << false;
    // Blanks, the tab and the carriage return are removed before the password is looked at. What
    // remains is empty, so the message is the same as for no input at all.
    QTest::newRow("blanks on standard input")
        << QStringList{"--create-html", "@OUT@/a.html", "--password-stdin"} << QByteArray(" \t\r\n")
        << "linkwright: Password can't be empty. (standard input (--password-stdin) gave none)"
        << false;
    // A password is one short line of text: nothing else is sent as one.
    QTest::newRow("a line over 4 KiB")
        << QStringList{"--create-html", "@OUT@/a.html", "--password-stdin"}
        << QByteArray(4097, 'p') + "\n"
        << "linkwright: The password on standard input is longer than 4 KiB. (give it as one line "
           "of at most 4096 bytes)"
        << false;
    // The byte 0xE9 announces a three-byte UTF-8 sequence, but the letter m that follows can't
    // continue one, so the line is not valid UTF-8.
    QTest::newRow("no UTF-8") << QStringList{"--create-html", "@OUT@/a.html", "--password-stdin"}
                              << QByteArray("d\xe9mo\n")
                              << "linkwright: The password on standard input is not text. (give "
                                 "it as UTF-8, without NUL bytes)"
                              << false;
    // The length 7 is given explicitly: d, e, m, o, the NUL, x and the line end. Built from the
    // literal alone, the byte array would stop at the NUL and the row would send a plain "demo".
    QTest::newRow("a NUL byte") << QStringList{"--create-html", "@OUT@/a.html", "--password-stdin"}
                                << QByteArray("demo\0x\n", 7)
                                << "linkwright: The password on standard input is not text. (give "
                                   "it as UTF-8, without NUL bytes)"
                                << false;
    // The test stores an e-mail for all rows, so this row also shows that a blank --email is an
    // error of its own and doesn't fall back to the stored address.
    QTest::newRow("no e-mail") << QStringList{"--create-html", "@OUT@/a.html", "--email", " ",
                                              "--password-stdin"}
                               << QByteArray("demo\n")
                               << "linkwright: E-Mail can't be empty. (give --email ADDRESS; none "
                                  "is stored)"
                               << false;
    QTest::newRow("no file name") << QStringList{"--create-html", "", "--password-stdin"}
                                  << QByteArray("demo\n")
                                  << "linkwright: --create-html needs the name of the bookmark "
                                     "file."
                                  << false;
    QTest::newRow("empty group") << QStringList{"--create-html", "@OUT@/a.html", "--group", " ",
                                                "--password-stdin"}
                                 << QByteArray("demo\n")
                                 << "linkwright: The group name is empty. (give --group NAME)"
                                 << false;
    QTest::newRow("missing destination")
        << QStringList{"--create-folder", missing, "--password-stdin"} << QByteArray("demo\n")
        << "linkwright: @OUT@/missing: Destination folder not exist." << false;
    QTest::newRow("file in a missing folder")
        << QStringList{"--create-html", missing + "/a.html", "--password-stdin"}
        << QByteArray("demo\n") << "linkwright: @OUT@/missing: Destination folder not exist."
        << false;
    // The name ".." would lead out of the destination to its parent. The destination itself
    // exists, so the refusal comes from the name alone.
    QTest::newRow("folder name outside")
        << QStringList{"--create-folder", "@OUT@", "--folder-name", "..", "--password-stdin"}
        << QByteArray("demo\n")
        << "linkwright: Folder name \"..\" is not a folder inside destination folder." << false;
}

void tst_commandline::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QString, line);
    QFETCH(bool, usage);

    ServiceStandIn service;
    service.becomeTheService();
    // With an e-mail stored, rows that don't give one get past the check for it and reach the
    // fault they are meant to show.
    storeSettings([](SettingsStore &store) {
        Settings::write(store, Settings::EMail, QStringLiteral("demo@example.com"));
    });
    const QStringList before = entriesOf(m_out.path());
    args.replaceInStrings(QStringLiteral("@OUT@"), m_out.path());
    const Finished done = run(args, input);
    QStringList lines{line.replace(QStringLiteral("@OUT@"), m_out.path())};
    // A misuse of the options adds the pointer to --help as a second line, while a bad value gets
    // the error alone. Both end with exit code 2, unlike the failures during a run, which mostly
    // end with 1.
    if (usage)
        lines << QStringLiteral("Try 'linkwright --help'.");
    QCOMPARE(done.lines, lines);
    QCOMPARE(done.exitCode, 2);
    // Nothing sent, nothing written.
    QCOMPARE(service.requests().size(), 0);
    // Compared with the listing from before the run, so that no partial output and no newly made
    // folder goes unnoticed.
    QCOMPARE(entriesOf(m_out.path()), before);
}

// These runs have a well-formed command line and fail later, at the link set, the sign-in or the
// reply. They end with exit code 1 and have to leave an earlier file untouched.
void tst_commandline::failures_data()
{
    QTest::addColumn<QString>("scenario"); // "dead" for no service at all
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("error");      // the start of the last line
    QTest::addColumn<QByteArray>("linkSet"); // a link-set file of the user's, when not empty
    QTest::addColumn<QString>("nextStep");   // the line after the error, when not empty

    // The command line's sign-in way is the settings', so that is where it points.
    QTest::newRow("sign-in refused")
        << "ok"
        << "a.html" << QByteArray("wrong\n")
        << "linkwright: Can't authenticate on Tumblr. Invalid credentials (HTTP status 403)"
        << QByteArray()
        << "linkwright: You can sign in in the browser instead: set Method=1 in [Sign-in] of "
           "@SETTINGS@";
    // Only the text up to the opening bracket is compared. What follows is the reason the
    // connection failed, which the test leaves open.
    QTest::newRow("no service") << "dead"
                                << "a.html" << QByteArray("demo\n")
                                << "linkwright: Can't authenicate on Tumblr. (" << QByteArray()
                                << QString();
    QTest::newRow("no blogs") << "no-blogs"
                              << "a.html" << QByteArray("demo\n")
                              << "linkwright: No blogs were found in the reply from Tumblr."
                              << QByteArray() << QString();
    // Refused before anything is sent, as in the window.
    QTest::newRow("faulty link-set file")
        << "ok"
        << "a.html" << QByteArray("demo\n") << "linkwright: @OUT@/links.linkset"
        << QByteArray("[Account]\nDashboard {base}/dashboard\n") << QString();
}

void tst_commandline::failures()
{
    QFETCH(QString, scenario);
    QFETCH(QString, file);
    QFETCH(QByteArray, password);
    QFETCH(QString, error);
    QFETCH(QByteArray, linkSet);
    QFETCH(QString, nextStep);

    // Only the row that brings link-set text writes such a file and points the settings at it; the
    // other rows run with the default link set. The written text has a line without an equals sign
    // under its heading, and the error has to begin with the file's path.
    if (!linkSet.isEmpty()) {
        const QString setFile = m_out.filePath(QStringLiteral("links.linkset"));
        writeFile(setFile, linkSet);
        storeSettings([&](SettingsStore &store) {
            Settings::write(store, Settings::LinkSetChoice, setFile);
        });
    }
    ServiceStandIn service(scenario == QLatin1String("dead") ? QStringLiteral("ok") : scenario);
    if (scenario == QLatin1String("dead"))
        ServiceStandIn::useBaseUrl(ServiceStandIn::deadBaseUrl());
    else
        service.becomeTheService();
    const QString path = m_out.filePath(file);
    // An earlier bookmark file is put in place first. Finding it unchanged after the run shows
    // that the failed Create neither emptied nor replaced it.
    if (QFileInfo(path).dir().exists())
        writeFile(path, "earlier bookmarks");
    const Finished done =
        run({"--create-html", path, "--email", "demo@example.com", "--password-stdin", "--quiet"},
            password);
    QCOMPARE(done.exitCode, 1);
    // --quiet: the error alone, and what to do next
    QCOMPARE(done.lines.size(), nextStep.isEmpty() ? 1 : 2);
    QVERIFY2(done.lines.first().startsWith(error.replace("@OUT@", m_out.path())),
             qPrintable(done.lines.first()));
    if (!nextStep.isEmpty()) {
        QString settings = SettingsStore().fileName();
        // The program shortens the home folder to "~/" when it names the settings file, so the
        // expected path is shortened the same way. A path outside the home folder contains no such
        // part and stays as it is.
        settings.replace(QDir::homePath() + QLatin1Char('/'), QStringLiteral("~/"));
        QCOMPARE(done.lines.last(), nextStep.replace("@SETTINGS@", settings));
    }
    if (QFileInfo(path).dir().exists())
        QCOMPARE(readFile(path), QByteArray("earlier bookmarks"));
    if (!linkSet.isEmpty())
        QVERIFY(service.requests().isEmpty());
}

void tst_commandline::linkSetFileRefusedAtOnce_data()
{
    // The values fifo, folder and large tell the test what to create. Any other value is used as
    // the path itself, which is how /dev/zero gets into the settings.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // in the line, after the file's name

    QTest::newRow("a FIFO") << "fifo"
                            << "it is not a regular file";
    QTest::newRow("a device") << "/dev/zero"
                              << "it is not a regular file";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder";
    // The test writes a heading, 1 MiB of # characters and one good entry: 9 + 1048576 + 13 =
    // 1048598 bytes, 22 over the limit. The file would be readable otherwise, so the size alone is
    // what gets it refused.
    QTest::newRow("over 1 MiB") << "large"
                                << "Can't read link set file: it is larger than 1 MiB.";
}

// A FIFO without a writer or an endless device named by [Links] Set must not hold the run:
// it ends at once, with the file's name, and sends nothing.
void tst_commandline::linkSetFileRefusedAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // The guard below takes its own copy of this path on purpose. In the device row the variable
    // is changed to /dev/zero later, and a guard holding a reference would then try to unlink the
    // device. In the folder row its unlink fails, and init removes the folder.
    QString setFile = m_out.filePath(QStringLiteral("links.linkset"));
    // The folder's clean-up before each test does not see a FIFO.
    const auto removeFifo = qScopeGuard([setFile] { ::unlink(QFile::encodeName(setFile)); });
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(setFile).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(setFile));
    else if (kind == QLatin1String("large"))
        writeFile(setFile, "[Public]\n" + QByteArray(1024 * 1024, '#') + "\nWeb = {url}\n");
    else
        setFile = kind;
    storeSettings(
        [&](SettingsStore &store) { Settings::write(store, Settings::LinkSetChoice, setFile); });
    ServiceStandIn service;
    service.becomeTheService();
    const QString path = m_out.filePath(QStringLiteral("a.html"));
    QElapsedTimer clock;
    // The clock covers the whole run, including the start of the process. Ten seconds is generous
    // for a refusal but well below the 30 seconds after which run() would give up on a blocked
    // program.
    clock.start();
    const Finished done =
        run({"--create-html", path, "--email", "demo@example.com", "--password-stdin", "--quiet"},
            "demo\n");
    qInfo() << kind << "refused in" << clock.elapsed() << "ms";
    QCOMPARE(done.exitCode, 1);
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(done.lines.size(), 1);
    QVERIFY2(done.lines.last().startsWith("linkwright: " + setFile), qPrintable(done.lines.last()));
    QVERIFY2(done.lines.last().contains(reason), qPrintable(done.lines.last()));
    // The password was supplied, so the run could have signed in. An empty request list shows that
    // the link set is checked before that.
    QVERIFY(service.requests().isEmpty());
    QVERIFY(!QFile::exists(path));
}

void tst_commandline::specialFileTargets_data()
{
    QTest::addColumn<bool>("device"); // else a FIFO
    QTest::newRow("FIFO") << false;
    QTest::newRow("null device") << true;
}

// A FIFO or a device at the target stays as it was, and the run says why it failed.
void tst_commandline::specialFileTargets()
{
    QFETCH(bool, device);
    ServiceStandIn service;
    service.becomeTheService();
    // The node gets a folder of its own inside the output folder. The listing used by init doesn't
    // show FIFOs or devices, but this folder and everything in it are removed when the object is
    // destroyed.
    const QTemporaryDir folder(m_out.filePath(QStringLiteral("special-XXXXXX")));
    const QString node = folder.filePath(QStringLiteral("node"));
    const QByteArray name = QFile::encodeName(node);
    // The FIFO can be made by anyone, while mknod for a character device fails without the right
    // to do so, and the row is then skipped. The device numbers 1 and 3 are those of the null
    // device on Linux.
    if (!device)
        QVERIFY(::mkfifo(name.constData(), 0644) == 0);
    else if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("only root can make a device node here");
    // lstat looks at the node itself and doesn't follow a link, so a node swapped for a link to
    // something similar would be noticed too.
    struct stat before = {};
    QVERIFY(::lstat(name.constData(), &before) == 0);

    const Finished done =
        run({"--create-html", node, "--email", "demo@example.com", "--password-stdin", "--quiet"},
            "demo\n");
    QCOMPARE(done.exitCode, 1);
    // The path appears twice in the message, and one arg() call fills both places marked %1.
    QCOMPARE(done.lines, QStringList{QStringLiteral("linkwright: %1: Can't save HTML file. (Cannot "
                                                    "write \"%1\": it is not a regular file)")
                                         .arg(node)});
    struct stat after = {};
    QVERIFY(::lstat(name.constData(), &after) == 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    // An equal inode number shows that this is still the same node. A new file moved over it could
    // share its mode but would have another inode.
    QCOMPARE(after.st_ino, before.st_ino);
    // QDir::System is needed here because FIFOs and devices are left out of a listing without it;
    // entriesOf would report an empty folder. The single name also shows that no temporary file
    // was left beside the node.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"node"});
}

void tst_commandline::passwordAtATerminal_data()
{
    QTest::addColumn<bool>("interrupted"); // SIGINT while the prompt waits
    QTest::newRow("typed") << false;
    QTest::newRow("SIGINT at the prompt") << true;
}

// At a terminal the password is asked for on the error output and never shown as it is
// typed; the terminal echoes again afterwards, also after a Ctrl-C.
void tst_commandline::passwordAtATerminal()
{
    QFETCH(bool, interrupted);
    ServiceStandIn service;
    service.becomeTheService();
    // The test holds both ends of a pseudo-terminal: it types and reads at the master, and the
    // program gets the other end as its standard input. The test's own handle on the terminal end
    // stays open so that its modes can still be read, and its output still fetched, after the
    // program has gone.
    int master = -1;
    int terminal = -1;
    QVERIFY(::openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0);
    auto closeBoth = qScopeGuard([&] {
        ::close(master);
        ::close(terminal);
    });
    // The modes belong to the terminal and not to a handle, so this sees what the program has set
    // through its own handle.
    const auto echoes = [&] {
        termios modes = {};
        return ::tcgetattr(terminal, &modes) == 0 && (modes.c_lflag & ECHO);
    };
    // Echo has to be on at the start, or finding it on after the run would say nothing about the
    // program restoring it.
    QVERIFY(echoes());
    const QString file = m_out.filePath(QStringLiteral("typed.html"));

    QProcess process;
    process.setProcessEnvironment(headless());
    process.setStandardInputFile(QString::fromLocal8Bit(::ptsname(master)));
    process.start(kProgram, {"--create-html", file, "--email", "demo@example.com",
                             "--password-stdin", "--quiet"});
    QVERIFY(process.waitForStarted());
    QByteArray err;
    // The prompt may arrive in pieces, so the output is collected until it is complete. Nothing is
    // typed or signalled before that, as the program has to be waiting at the prompt for either to
    // count.
    QVERIFY2(waitFor([&] {
                 err += process.readAllStandardError();
                 return err.contains("Password: ");
             }),
             err.constData());
    QCOMPARE(err, QByteArray("Password: "));
    // Checked right after the prompt has been seen, so the program has to switch the echo off
    // before it prints the prompt. The other order would show the first characters of a quick
    // typist.
    QVERIFY(!echoes());

    if (interrupted) {
        // The signal goes straight to the process and isn't typed as Ctrl-C at the master, so the
        // test doesn't depend on the pseudo-terminal being the program's controlling terminal.
        QVERIFY(::kill(pid_t(process.processId()), SIGINT) == 0);
    } else {
        const char typed[] = "demo\n";
        // The size of the array includes the closing NUL, which must not be typed: 6 - 1 = 5
        // bytes.
        QCOMPARE(::write(master, typed, sizeof typed - 1), ssize_t(sizeof typed - 1));
    }
    QVERIFY(process.waitForFinished(30000));
    // Holds for both rows: a finished read and an interrupted one have to leave the terminal as it
    // was found, or the user's shell would go on without showing what is typed.
    QVERIFY(echoes());
    // What the terminal shows back: nothing of the password. An echo would be there by
    // now, as the program read the line after it; the wait is only a margin.
    QByteArray shown;
    // The loop takes whatever the terminal sent back and ends once nothing has come for half a
    // second. Without the time limit it would wait forever in the good case, where little or
    // nothing is shown.
    pollfd ready{master, POLLIN, 0};
    while (::poll(&ready, 1, 500) > 0) {
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, n);
    }
    QVERIFY2(!shown.contains("demo"), shown.constData());
    if (interrupted) {
        // The interrupted program ends by the signal itself and not with an exit code of its own,
        // so a calling shell can tell an interrupt from a failure.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(file));
    } else {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The output matches the one made with a piped password, so the line read at the terminal
        // was taken over without its line end.
        QCOMPARE(readFile(file), golden(service.baseUrl()));
        // The line end typed at the hidden prompt, then nothing but the run's own errors.
        QCOMPARE(err + process.readAllStandardError(), QByteArray("Password: \n"));
    }
}

// Another user's link in a shared folder does not choose where the folder is made.
void tst_commandline::folderThroughAnotherUsersLink()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a link to another user here");
    ServiceStandIn service;
    service.becomeTheService();
    const QString victim = m_out.filePath(QStringLiteral("victim"));
    QVERIFY(QDir().mkpath(victim));
    QTemporaryDir shared;
    // Mode 01777 makes the folder writable for all with the sticky bit, like /tmp. That is the
    // situation in which another user can place a link for someone else to follow.
    QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
    const QString link = shared.filePath(QStringLiteral("his"));
    QVERIFY(QFile::link(victim, link));
    // lchown changes the owner of the link itself; chown would follow it and give away the target
    // folder instead. It needs root, hence the skip at the top.
    QVERIFY(::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0);

    const Finished done = run({"--create-folder", link, "--folder-name", "Links", "--email",
                               "demo@example.com", "--password-stdin", "--quiet"},
                              "demo\n");
    const QString top = link + QStringLiteral("/Links");
    QCOMPARE(
        done.lines,
        QStringList{QStringLiteral("linkwright: %1: Can't create folder. (Cannot create folder "
                                   "\"%1\": the way there goes through \"%2\", another "
                                   "user's symbolic link in a folder that other users can "
                                   "write to)")
                        .arg(top, link)});
    // The way to the folder is examined together with the other arguments: the run ends with 2, as
    // a usage error does, and the service receives nothing. The link's target has to stay empty.
    QCOMPARE(done.exitCode, 2);
    QCOMPARE(service.requests().size(), 0);
    QCOMPARE(entriesOf(victim), QStringList());
}

// The network library is looked for beside the program only, and loaded only where root or
// the user alone could have put it: a copy of the program without a sound one fails the
// Create with a clear reason, sends nothing and leaves the file alone, whatever lies in the
// working folder.
void tst_commandline::networkLibraryFolder_data()
{
    QTest::addColumn<QString>("below");   // where the copy goes: the build tree, or /tmp
    QTest::addColumn<bool>("libraries");  // the program's libraries are copied beside it
    QTest::addColumn<QString>("spoil");   // the file or folder of the copy made unsound
    QTest::addColumn<QString>("refused"); // the reason; %1 is the copy's folder
    // The rows combine three things: where the copy lies, whether the libraries are copied along,
    // and which path is spoilt afterwards. A row with libraries and nothing spoilt has to work;
    // any other has to fail.
    const QString build = QStringLiteral(LW_BINARY_DIR);
    const QString library =
        QStringLiteral("bin/" LW_LATE_LIBRARY_FROM_PROGRAM "/liblinkwright-network.so");
    // Here the library is simply absent, so the column for the reason is empty and only the start
    // of the message is compared.
    QTest::newRow("none beside it") << build << false << QString() << QString();
    QTest::newRow("copied whole") << build << true << QString() << QString();
    // /tmp is sticky: what is ours there stays ours; what another user made there is his.
    QTest::newRow("our copy below /tmp")
        << QStringLiteral("/tmp") << true << QString() << QString();
    // The path "." is the top folder of the copy, so a folder above both the program and the
    // library belongs to someone else. The library's own owner and mode are fine in this row,
    // which shows that the folders on the way count as well.
    QTest::newRow("his folder below /tmp")
        << QStringLiteral("/tmp") << true << QStringLiteral(".") << "%1 belongs to another user";
    QTest::newRow("a folder on the way writable by its group")
        << build << true << QStringLiteral("lib") << "other users can write to %1/lib";
    // cleanPath removes steps such as "bin/.." from the path. The program's message names the
    // folder in that short form, so the expected text has to use it too.
    const QString libraryFolder =
        QDir::cleanPath(QStringLiteral("bin/" LW_LATE_LIBRARY_FROM_PROGRAM));
    QTest::newRow("a folder of another user")
        << build << true << libraryFolder << "%1/" + libraryFolder + " belongs to another user";
    QTest::newRow("the library of another user")
        << build << true << library
        << "%1/" + QDir::cleanPath(library) + " belongs to another user";
}

void tst_commandline::networkLibraryFolder()
{
    QFETCH(QString, below);
    QFETCH(bool, libraries);
    QFETCH(QString, spoil);
    QFETCH(QString, refused);
    // A copy is used because the test changes owners and modes, which must not happen to the build
    // tree. The program goes into a bin folder, so that a library path relative to it stays inside
    // the copy.
    QTemporaryDir copy(below + QStringLiteral("/linkwright-copy-XXXXXX"));
    QVERIFY(copy.isValid());
    const QString folder = copy.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/linkwright");
    QVERIFY(QFile::copy(kProgram, program));
    const QString libraryFolder =
        QDir::cleanPath(folder + QStringLiteral("/" LW_LATE_LIBRARY_FROM_PROGRAM));
    const QString builtLibraries =
        QFileInfo(kProgram).dir().filePath(QStringLiteral(LW_LATE_LIBRARY_FROM_PROGRAM));
    if (libraries) {
        QVERIFY(QDir().mkpath(libraryFolder));
        for (const char *name : {"liblinkwright-network.so", "liblinkwright-keyring.so"})
            QVERIFY(QFile::copy(builtLibraries + '/' + name, libraryFolder + '/' + name));
    }
    if (!spoil.isEmpty()) {
        const QByteArray spoilt = QFile::encodeName(QDir::cleanPath(copy.filePath(spoil)));
        // The expected reason also decides how the path is spoilt: a text about another user gives
        // the path away with chown, which needs root, and any other text makes it writable by its
        // group with mode 0775.
        if (refused.contains(QLatin1String("another user"))) {
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user");
            QCOMPARE(::chown(spoilt.constData(), 65534, 65534), 0);
        } else {
            QCOMPARE(::chmod(spoilt.constData(), 0775), 0);
        }
    }
    // A library of that name in the working folder is not the program's.
    const QString work = m_out.filePath(QStringLiteral("work"));
    // Good copies of the network library are planted in the working folder, at its top and under
    // lib/linkwright. If the program searched there, the row without a library beside the program
    // would succeed and so fail this test.
    QVERIFY(QDir().mkpath(work + QStringLiteral("/lib/linkwright")));
    for (const QString &planted : {work, work + QStringLiteral("/lib/linkwright")})
        QVERIFY(QFile::copy(builtLibraries + QStringLiteral("/liblinkwright-network.so"),
                            planted + QStringLiteral("/liblinkwright-network.so")));
    ServiceStandIn service;
    service.becomeTheService();
    const QString file = m_out.filePath(QStringLiteral("a.html"));
    writeFile(file, "earlier bookmarks");

    QProcess process;
    process.setProcessEnvironment(headless());
    process.setWorkingDirectory(work);
    process.start(program, {"--create-html", file, "--email", "demo@example.com",
                            "--password-stdin", "--quiet"});
    QVERIFY(process.waitForStarted());
    process.write("demo\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // The rows with a sound copy end here. They show that the copied program can work at all,
    // without which the refusals in the other rows could have some unrelated cause.
    if (libraries && spoil.isEmpty() && refused.isEmpty()) {
        QVERIFY2(process.exitCode() == 0, qPrintable(err));
        QVERIFY(!service.requests().isEmpty());
        return;
    }
    QCOMPARE(process.exitCode(), 1);
    const QString prefix = QStringLiteral("linkwright: Can't authenicate on Tumblr. (The network "
                                          "library could not be loaded: ");
    QVERIFY2(err.startsWith(prefix), qPrintable(err));
    if (!refused.isEmpty())
        QCOMPARE(err, prefix + QString(refused).replace(QLatin1String("%1"), copy.path()) + ')');
    // The library is needed for the sign-in itself, so a refusal has to come before any request,
    // and the earlier file must be as it was.
    QVERIFY(service.requests().isEmpty());
    QCOMPARE(readFile(file), QByteArray("earlier bookmarks"));
}

// At a terminal the links written count on one line, which the next line takes over; a log
// (every other test here reads a pipe) gets the steps alone.
void tst_commandline::countingStepsInPlaceAtATerminal()
{
    ServiceStandIn service;
    service.becomeTheService();
    // Only the error output is connected to the terminal here, since that is where the steps
    // appear; the password still comes through a pipe. The test's own handle on the terminal end
    // keeps the last output readable after the program has ended.
    int master = -1;
    int terminal = -1;
    QVERIFY(::openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0);
    auto closeBoth = qScopeGuard([&] {
        ::close(master);
        ::close(terminal);
    });
    QProcess process;
    process.setProcessEnvironment(headless());
    process.setStandardErrorFile(QString::fromLocal8Bit(::ptsname(master)));
    process.start(kProgram, {"--create-folder", m_out.path(), "--folder-name", "Links", "--email",
                             "demo@example.com", "--password-stdin"});
    QVERIFY(process.waitForStarted());
    process.write("demo\n");
    process.closeWriteChannel();
    QByteArray shown;
    // Takes what is there now and returns at once, as poll is given no time to wait. It has to be
    // called again and again during the run: a terminal holds only a limited amount of unread
    // output, and a program that fills it would stop until someone reads.
    const auto drain = [&] {
        pollfd ready{master, POLLIN, 0};
        while (::poll(&ready, 1, 0) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            shown.append(buffer, n);
        }
    };
    QVERIFY(waitFor(
        [&] {
            drain();
            return process.state() == QProcess::NotRunning;
        },
        30000));
    // The program may write between the last call inside the wait and its end, so the rest is
    // fetched once more before the text is judged.
    drain();
    QCOMPARE(process.exitCode(), 0);
    // The terminal sends each line end as carriage return and line feed. Turning these back into
    // plain line ends leaves only the carriage returns that the program wrote itself to go back to
    // the start of the line.
    shown.replace("\r\n", "\n"); // the terminal's own line ends
    const QString text = QString::fromUtf8(shown);
    // A count looks like a carriage return, "Writing 12 of 40" and the sequence ESC [ K, which
    // clears the rest of the line. That clearing is needed when a shorter text follows a longer
    // one in the same place.
    const QRegularExpression count(QStringLiteral("\r(Writing (\\d+) of (\\d+))\x1b\\[K"));
    QRegularExpressionMatchIterator counts = count.globalMatch(text);
    QRegularExpressionMatch lastCount;
    while (counts.hasNext())
        lastCount = counts.next();
    QVERIFY2(lastCount.hasMatch(), shown.constData());
    // The number done has to equal the total in the last count. The counts in between are not
    // compared, so the program is free to skip some of them.
    QCOMPARE(lastCount.captured(2), lastCount.captured(3)); // the whole always shows
    const QString last = lastCount.captured(1);
    // The last count stays as a line of its own once the work is over; no count ends a line
    // before that.
    const QString top = m_out.filePath(QStringLiteral("Links"));
    QVERIFY2(text.endsWith(last + QStringLiteral("\x1b[K\nWrote the shortcut folder ") + top +
                           QLatin1Char('\n')),
             shown.constData());
    QVERIFY(text.startsWith(QStringLiteral("Signing in\nRead 4 blogs\n\rWriting 1 of ")));
    // The four line ends belong to "Signing in", "Read 4 blogs", the last count and the closing
    // line. One more would mean that a count was put on a line of its own while the work was still
    // going on.
    QCOMPARE(text.count(QLatin1Char('\n')), 4);
}

void tst_commandline::existingFolder_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("left as it is") << false;
    QTest::newRow("--replace") << true;
}

void tst_commandline::existingFolder()
{
    QFETCH(bool, replace);
    ServiceStandIn service;
    service.becomeTheService();
    const QString top = m_out.filePath(QStringLiteral("Links"));
    QVERIFY(QDir().mkpath(top));
    // This file marks the old folder. Where it is found afterwards, in place or in the trash,
    // tells what happened to the folder.
    writeFile(top + QStringLiteral("/mine.txt"), "the user's own");
    QStringList args{"--create-folder", m_out.path(),       "--folder-name",   "Links",
                     "--email",         "demo@example.com", "--password-stdin"};
    if (replace)
        args << QStringLiteral("--replace");
    const Finished done = run(args, "demo\n");

    const QString question = top + QStringLiteral(": Folder already exist. Delete it?");
    // The home trash lies below XDG_DATA_HOME, and init empties it before each row, so the file
    // can only have come there through this run.
    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/Links/mine.txt";
    if (!replace) {
        QCOMPARE(done.exitCode, 1);
        // Refused before the sign-in: the password never went out.
        QCOMPARE(service.requests().size(), 0);
        QCOMPARE(done.lines.last(),
                 "linkwright: " + question +
                     " (No: it stays as it is; --replace moves it to the trash)");
        QCOMPARE(entriesOf(top), QStringList{"mine.txt"});
        QVERIFY(!QFileInfo::exists(trashed));
        return;
    }
    QCOMPARE(done.exitCode, 0);
    // The first two lines are the sign-in and the blogs read. The answer about the old folder has
    // to come after them, so nothing is moved before the blogs are known.
    QCOMPARE(done.lines.mid(2), (QStringList{question + " Yes (--replace): it goes to the trash.",
                                             "Wrote the shortcut folder " + top}));
    QCOMPARE(readFile(trashed), QByteArray("the user's own"));
    // The old file must be gone from the folder while the new links are there, which shows that
    // the folder was replaced and not filled up.
    QVERIFY(!QFileInfo::exists(top + QStringLiteral("/mine.txt")));
    QVERIFY(QFileInfo::exists(top + QStringLiteral("/Dashboard.URL")));
}

void tst_commandline::replaceOnAnotherVolume_data()
{
    QTest::addColumn<bool>("hisTrashFirst"); // another user made .Trash-$uid, open to all
    QTest::newRow("no trash yet: the user's own made") << false;
    QTest::newRow("his .Trash-$uid made first") << true;
}

// --replace on a volume of its own (a tmpfs in a mount namespace of the run's own): the old
// folder goes only into a trash folder that is the user's alone.
void tst_commandline::replaceOnAnotherVolume()
{
    QFETCH(bool, hisTrashFirst);
    if (::geteuid() != 0)
        QSKIP("a volume of its own needs root here");
    // A trial run of the same tools: if a namespace with a tmpfs can't be made, the test is
    // skipped rather than failed. The mount exists only inside that namespace and goes away with
    // it.
    if (QProcess::execute(QStringLiteral("unshare"),
                          {"-m", "sh", "-c", "mount -t tmpfs none /mnt"}) != 0)
        QSKIP("no mount namespace with a tmpfs can be made here");
    ServiceStandIn service;
    service.becomeTheService();
    const QString volume = m_out.filePath(QStringLiteral("volume"));
    QVERIFY(QDir().mkpath(volume));
    // Everything inside the namespace: the volume, the old folder, his trash, the run, and
    // then the volume's entries as "path owner mode" lines.
    const QString script = QStringLiteral(
        "set -e\n"
        "mount -t tmpfs -o mode=1777 none \"$VOLUME\"\n"
        "mkdir -p \"$VOLUME/Links/old blog\"\n"
        "echo old > \"$VOLUME/Links/old blog/keep.URL\"\n"
        "if [ \"$HIS\" = 1 ]; then\n"
        "  mkdir -m 0777 \"$VOLUME/.Trash-$(id -u)\"\n"
        "  chown 65534:65534 \"$VOLUME/.Trash-$(id -u)\"\n"
        "fi\n"
        "set +e\n"
        "\"$PROGRAM\" --create-folder \"$VOLUME\" --folder-name Links --replace "
        "--email demo@example.com --password-stdin --quiet\n"
        "echo \"exit $?\"\n"
        "cd \"$VOLUME\" && find . -mindepth 1 -printf '%P %U %m\\n' | LC_ALL=C sort\n");
    QProcess process;
    QProcessEnvironment env = headless();
    // The paths reach the script as environment variables, and the script quotes each use. A blank
    // or a special character in a path therefore can't change what the shell runs.
    env.insert(QStringLiteral("VOLUME"), volume);
    env.insert(QStringLiteral("PROGRAM"), kProgram);
    env.insert(QStringLiteral("HIS"), hisTrashFirst ? QStringLiteral("1") : QStringLiteral("0"));
    process.setProcessEnvironment(env);
    // The shell and the program inherit standard input, so the password written below passes
    // through to the program. The script turns off "set -e" just before the run; otherwise a
    // failing run would end the script before its exit code and the listing were printed.
    process.start(QStringLiteral("unshare"), {"-m", "sh", "-c", script});
    QVERIFY(process.waitForStarted());
    process.write("demo\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QStringList out =
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The first line is the program's exit code as "exit N", followed by the sorted entries of the
    // volume. An empty output means that the preparation inside the namespace failed, so the error
    // output is shown.
    QVERIFY2(!out.isEmpty(), qPrintable(err));
    // The trash of a volume is a folder at its top named after the user's number, which is
    // .Trash-0 for root.
    const QString trash = QStringLiteral(".Trash-") + QString::number(::geteuid());
    if (hisTrashFirst) {
        // Nothing went into his folder, and the old folder is as it was.
        QCOMPARE(out.first(), QStringLiteral("exit 1"));
        // The list is complete, so it also shows that nothing was put into the other user's folder
        // and that no half-made new folder stayed behind. The three numbers after a path are its
        // owner and its mode.
        QCOMPARE(out.mid(1),
                 (QStringList{trash + " 65534 777", "Links 0 755", "Links/old blog 0 755",
                              "Links/old blog/keep.URL 0 644"}));
        QVERIFY2(err.contains(QStringLiteral("Can't clear temp folder. (\"%1/Links\" cannot be "
                                             "moved to the trash: the trash folder \"%1/%2\" of "
                                             "its volume cannot be used: it belongs to another "
                                             "user)")
                                  .arg(volume, trash)),
                 qPrintable(err));
        return;
    }
    QCOMPARE(out.first(), QStringLiteral("exit 0"));
    // The trash folder that the program makes has to belong to the user and be closed to everybody
    // else, hence owner 0 and mode 700.
    QVERIFY2(out.contains(trash + " 0 700"), qPrintable(out.join('\n')));
    QVERIFY2(out.contains(trash + "/files/Links/old blog/keep.URL 0 644"),
             qPrintable(out.join('\n')));
    // The record beside the trashed folder is what lets a file manager restore it. Its owner must
    // be able to read and write it; the rights of group and others are left open in the pattern.
    QVERIFY2(!out.filter(QRegularExpression("^" + trash + "/info/Links.trashinfo 0 6[0-7][0-7]$"))
                  .isEmpty(),
             qPrintable(out.join('\n')));
    QVERIFY2(out.contains("Links/Dashboard.URL 0 644"), qPrintable(out.join('\n')));
}

// --create-file takes the format from the name unless --format names it. The JSON of a run
// has the links of the bookmark file of the same run, in its order, as Python reads them; a
// private blog that the old reply names by its private id alone has no page in today's set,
// so it is left out of both, and the run says how many.
void tst_commandline::jsonBesideTheBookmarkFile()
{
    QTemporaryDir fixture;
    // Qt's JSON values are copies, so a change to a blog doesn't reach the document by itself.
    // Each level taken out here is put back into the one above it after the change: blog, list of
    // blogs, account, list of accounts, root.
    QJsonDocument demo =
        QJsonDocument::fromJson(readFile(QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json")));
    QJsonObject root = demo.object();
    QJsonArray accounts = root.value("accounts").toArray();
    QJsonObject account = accounts.at(0).toObject();
    QJsonArray blogs = account.value("blogs").toArray();
    QJsonObject first = blogs.at(0).toObject();
    first.insert("is-primary", "yes");
    blogs.replace(0, first);
    // These two blogs carry a private id but no name or address. With the 4 of the demo account
    // the run reads 6, writes 4 and has to report 2 without a link.
    blogs.append(QJsonObject{
        {"title", "Secret"}, {"is-admin", "1"}, {"type", "private"}, {"private-id", "1001"}});
    blogs.append(QJsonObject{
        {"title", "Also secret"}, {"is-admin", "0"}, {"type", "private"}, {"private-id", "1002"}});
    account.insert("blogs", blogs);
    accounts.replace(0, account);
    root.insert("accounts", accounts);
    const QString accountsFile = fixture.filePath("accounts.json");
    writeFile(accountsFile, QJsonDocument(root).toJson());

    ServiceStandIn service(QStringLiteral("ok"), accountsFile);
    service.becomeTheService();
    storeSettings([](SettingsStore &store) {
        Settings::write(store, Settings::EMail, QStringLiteral("demo@example.com"));
        Settings::write(store, Settings::LinkSetChoice, QStringLiteral("current"));
    });
    // The three names cover the choice of format: ".JSON" shows that capitals don't matter, ".htm"
    // that the short ending means a bookmark file, and the last that --format json wins over an
    // ending that says otherwise.
    const QString json = m_out.filePath("links.JSON");
    const QString html = m_out.filePath("links.htm");
    const QString forced = m_out.filePath("links.html");
    const Finished asJson = run({"--create-file", json, "--password-stdin"}, "demo\n");
    const Finished asHtml = run({"--create-file", html, "--password-stdin"}, "demo\n");
    const Finished named =
        run({"--create-file", forced, "--format", "json", "--password-stdin"}, "demo\n");
    const QString note = QStringLiteral("2 blogs have no link in this link set.");
    QCOMPARE(asJson.exitCode, 0);
    QCOMPARE(asJson.lines,
             (QStringList{"Signing in", "Read 6 blogs", note, "Wrote the JSON file " + json}));
    QCOMPARE(asHtml.exitCode, 0);
    QCOMPARE(asHtml.lines.mid(1),
             (QStringList{"Read 6 blogs", note, "Wrote the bookmark file " + html}));
    QCOMPARE(named.exitCode, 0);
    // The same account and the same settings have to give the same bytes, so the forced format
    // differs from the chosen one in nothing but the file name.
    QCOMPARE(readFile(forced), readFile(json));

    // No empty folder, and no blank line but the one after the head.
    const QByteArray bookmarks = readFile(html);
    QCOMPARE(bookmarks.count("\r\n\r\n"), 1);
    QVERIFY(!bookmarks.contains("Secret"));

    // The script gets both files and prints what it read as JSON. Another language's parser reads
    // the output here, so an error that Qt's own reader and writer share can't hide.
    QProcess python;
    python.start(QStringLiteral(LW_PYTHON),
                 {QStringLiteral(LW_SOURCE_DIR "/tests/writers/read_json.py"), json, html});
    QVERIFY(python.waitForFinished(30000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonObject back = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const QJsonArray written = back.value("blogs").toArray();
    QCOMPARE(written.size(), 4);
    QStringList primary;
    // The names of all blogs marked as primary are collected, so the comparison below fails for a
    // wrong blog as well as for a second one.
    for (const QJsonValue &blog : written) {
        if (blog["primary"].toBool())
            primary << blog["name"].toString();
    }
    QCOMPARE(primary, QStringList{"fernsandfronds"});
    QCOMPARE(written.at(2)["private"].toBool(), true);
    QCOMPARE(back.value("account").toArray().at(1)["url"].toString(),
             service.baseUrl() + "/following");
}

void tst_commandline::browserWay()
{
    ServiceStandIn service;
    service.becomeTheService();
    storeBrowserWay(service);
    const QString file = m_out.filePath(QStringLiteral("browser.html"));
    // Without a [Links] Set the browser way writes today's pages, as the window does.
    const QByteArray expected = golden(service.baseUrl(), true);
    // Counts the requests whose path begins with the given text. A request to authorize stands for
    // a new approval in the browser, and one for a token stands for a code exchanged or a token
    // renewed, so the two counts tell which way a run signed in.
    const auto count = [&](const QString &path) {
        int n = 0;
        for (const QJsonObject &request : service.requests())
            n += request.value(QStringLiteral("path")).toString().startsWith(path);
        return n;
    };

    // First a new approval: the address on the error output, taken up by a browser.
    auto first = start({"--create-html", file});
    QByteArray err;
    QRegularExpressionMatch address;
    // The output is collected over several reads because the address can arrive in pieces. The
    // program keeps running meanwhile and waits for the answer at its redirect port.
    QVERIFY(waitFor([&] {
        err += first->readAllStandardError();
        address = kAddressLine.match(QString::fromUtf8(err));
        return address.hasMatch();
    }));
    QVERIFY(err.contains("Waiting up to 5 minutes for the browser's answer; Ctrl-C stops."));
    FakeBrowser browser;
    // Strict parsing turns a malformed address into an invalid URL. The tolerant mode would repair
    // it and hide a fault in what the program prints for the user to copy.
    browser.openUrl(QUrl(address.captured(1), QUrl::StrictMode));
    QVERIFY(waitFor([&] { return first->state() == QProcess::NotRunning; }, 30000));
    err += first->readAllStandardError();
    QVERIFY2(first->exitCode() == 0, err.constData());
    QVERIFY(err.contains("\nSigned in as fernsandfronds\n"));
    QCOMPARE(browser.pageStatus, 200);
    QCOMPARE(readFile(file), expected);
    QCOMPARE(count(QStringLiteral("/oauth2/authorize")), 1);
    // Kept for the last part of the test, where the renewed token has to be a different one. A new
    // store is opened because the token was written by another process.
    const QString token = Secrets::read(SettingsStore(), Secrets::AccessToken).text;
    QVERIFY(!token.isEmpty());

    // Then the stored token: no browser, no token request.
    QFile::remove(file);
    Finished done = run({"--create-html", file});
    QCOMPARE(done.exitCode, 0);
    // The account the stored grant belongs to is the step after the sign-in.
    QCOMPARE(done.lines.size(), 4);
    QCOMPARE(done.lines.at(1), QStringLiteral("Signed in as fernsandfronds"));
    QCOMPARE(readFile(file), expected);
    QCOMPARE(count(QStringLiteral("/oauth2/authorize")), 1);
    // Still one token request, the one from the first approval, so the stored token was used as it
    // was.
    QCOMPARE(count(QStringLiteral("/v2/oauth2/token")), 1);

    // Run out, it is renewed with the refresh token, and the new one is stored.
    storeSettings([](SettingsStore &store) {
        // Moves the stored end of the token five seconds into the past. Only this date is changed:
        // the token itself stays, so the program has to go by the date to know that a renewal is
        // due.
        Settings::write(store, Settings::AccessTokenExpires,
                        QDateTime::currentDateTimeUtc().addSecs(-5).toString(Qt::ISODate));
    });
    done = run({"--create-html", file, "--quiet"});
    QCOMPARE(done.lines, QStringList());
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(count(QStringLiteral("/oauth2/authorize")), 1);
    // The second token request is the renewal. The count for authorize stays at 1 beside it, so no
    // browser was involved.
    QCOMPARE(count(QStringLiteral("/v2/oauth2/token")), 2);
    const SettingsStore store;
    const QString renewed = Secrets::read(store, Secrets::AccessToken).text;
    QVERIFY(!renewed.isEmpty() && renewed != token);
    // The new end has to be stored with the new token. With the old date left in place, each later
    // run would renew again.
    QVERIFY(QDateTime::fromString(Settings::read(store, Settings::AccessTokenExpires),
                                  Qt::ISODate) > QDateTime::currentDateTimeUtc());
}

// At a desktop where no browser can be started the address is what the user needs: the
// run says so and keeps waiting for it.
void tst_commandline::noBrowserAtADesktop()
{
    ServiceStandIn service;
    service.becomeTheService();
    storeBrowserWay(service);
    const QString file = m_out.filePath(QStringLiteral("nobrowser.html"));
    QProcessEnvironment env = headless();
    // A display name makes the environment look like a desktop, so the program tries to start a
    // browser. The PATH points to a folder that doesn't exist, so no program to open the address
    // can be found through it.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
    env.insert(QStringLiteral("PATH"), m_out.filePath(QStringLiteral("no-programs")));
    auto process = start({"--create-html", file}, QByteArray(), env);
    QByteArray err;
    // Waiting for a line end as well makes sure that the last line has arrived whole before the
    // address is searched for.
    QVERIFY(waitFor([&] {
        err += process->readAllStandardError();
        return err.contains("Waiting up to 5 minutes") && err.endsWith('\n');
    }));
    const QRegularExpressionMatch address = kAddressLine.match(QString::fromUtf8(err));
    QVERIFY(address.hasMatch());
    FakeBrowser browser;
    browser.openUrl(QUrl(address.captured(1), QUrl::StrictMode));
    QVERIFY(waitFor([&] { return process->state() == QProcess::NotRunning; }, 30000));
    err += process->readAllStandardError();
    QVERIFY2(process->exitCode() == 0, err.constData());
    // The notice has to follow directly after the line about waiting, so the address is already on
    // the screen when the user is told to copy it. The check is made after the end, when the whole
    // output has been collected.
    QVERIFY2(err.contains("Ctrl-C stops.\nNo browser could be started: copy the link into a "
                          "browser.\n"),
             err.constData());
    QVERIFY(QFileInfo::exists(file));
}

void tst_commandline::besideAnOpenWindow()
{
    ServiceStandIn service;
    service.becomeTheService();
    QProcessEnvironment windowEnv = headless();
    // The offscreen platform lets the real window run without a display. It is the only process in
    // this test that gets a platform; the Create beside it runs without one.
    windowEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto window = start({}, QByteArray(), windowEnv);
    const QString lock = runtimeFolder() + QLatin1Char('/') + kGuid + QStringLiteral(".lock");
    // The lock file is the sign that the window has started and holds its place as the single
    // instance. Running the Create before that would not test the two side by side.
    QVERIFY(waitFor([&] { return QFileInfo::exists(lock); }));

    const QString file = m_out.filePath(QStringLiteral("beside.html"));
    const Finished done =
        run({"--create-html", file, "--email", "demo@example.com", "--password-stdin"}, "demo\n");
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(readFile(file), golden(service.baseUrl()));
    // The window has to be alive and its lock in place after the run, so the Create neither waited
    // for the lock nor took it away.
    QCOMPARE(window->state(), QProcess::Running);
    QVERIFY(QFileInfo::exists(lock));

    ::kill(pid_t(window->processId()), SIGTERM);
    QVERIFY(window->waitForFinished(10000));
    // The window answers SIGTERM by closing normally with code 0. A Create run is different: it
    // ends by the signal itself, as stopDuringAStalledReply checks.
    QCOMPARE(window->exitCode(), 0);
}

// Two scheduled runs find the access token run out and renew it at once. A refresh token is
// good for one renewal: the second must take the pair the first stored, not lose it.
void tst_commandline::renewingAtOnce()
{
    // Whether the two runs really meet depends on timing, so the race is run four times. Each
    // round has its own service and its own first refresh token.
    for (int round = 0; round < 4; ++round) {
        const QString seed = QStringLiteral("seed-refresh-%1").arg(round);
        // The service is told which refresh token is valid at the start and to delay its sign-in
        // replies by 0.4 seconds. The delay keeps the first renewal under way long enough for the
        // second run to find the token run out as well.
        ServiceStandIn service(QStringLiteral("ok"),
                               QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"),
                               {QStringLiteral("--valid-refresh-token"), seed,
                                QStringLiteral("--oauth-delay"), QStringLiteral("0.4")});
        service.becomeTheService();
        storeBrowserWay(service);
        // Makes the stored access token look run out. With a refresh token given, both tokens are
        // replaced by known ones; with an empty text only the date is changed, so the tokens that
        // the runs stored stay in place and get tested.
        const auto runOut = [](const QString &refresh) {
            storeSettings([&](SettingsStore &store) {
                if (!refresh.isEmpty()) {
                    Secrets::write(store, Secrets::AccessToken, {QStringLiteral("ran-out")});
                    Secrets::write(store, Secrets::RefreshToken, {refresh});
                }
                Settings::write(store, Settings::AccessTokenExpires,
                                QDateTime::currentDateTimeUtc().addSecs(-5).toString(Qt::ISODate));
            });
        };
        runOut(seed);

        std::unique_ptr<QProcess> runs[2];
        // Both runs are started before either is waited for, as they would not overlap otherwise.
        // Each has its own output file, so the tokens are all they share.
        for (int i = 0; i < 2; ++i)
            runs[i] = start(
                {"--create-html", m_out.filePath(QStringLiteral("run%1.html").arg(i)), "--quiet"});
        for (const auto &process : runs) {
            // One that lost the tokens would wait minutes for a browser.
            const bool ended = process->waitForFinished(30000);
            const QByteArray err = process->readAllStandardError();
            if (!ended)
                process->kill();
            QVERIFY2(ended && process->exitCode() == 0,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(err)));
        }
        const QString refresh = Secrets::read(SettingsStore(), Secrets::RefreshToken).text;
        // The stored refresh token has to be a new one. The first one, if still there, has been
        // used up and would fail at the next renewal.
        QVERIFY2(!refresh.isEmpty() && refresh != seed, qPrintable(refresh));

        // What was stored is live: the next run renews it without a browser.
        runOut(QString());
        const Finished later =
            run({"--create-html", m_out.filePath(QStringLiteral("later.html")), "--quiet"});
        QVERIFY2(later.exitCode == 0, qPrintable(later.lines.join(QLatin1Char('\n'))));
        int renewals = 0;
        for (const QJsonObject &request : service.requests())
            renewals += request.value(QStringLiteral("path")).toString() ==
                        QStringLiteral("/v2/oauth2/token");
        QCOMPARE(renewals, 2); // one of the two, then the later run
    }
}

void tst_commandline::stopDuringAStalledReply_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("folder");  // an existing folder and --replace, else a bookmark file
    QTest::addColumn<bool>("browser"); // in the wait for the browser's answer
    QTest::newRow("Ctrl-C, bookmark file") << int(SIGINT) << false << false;
    QTest::newRow("SIGTERM, bookmark file") << int(SIGTERM) << false << false;
    QTest::newRow("Ctrl-C, folder to replace") << int(SIGINT) << true << false;
    QTest::newRow("Ctrl-C, waiting for the browser") << int(SIGINT) << false << true;
}

void tst_commandline::stopDuringAStalledReply()
{
    QFETCH(int, signal);
    QFETCH(bool, folder);
    QFETCH(bool, browser);
    // In this scenario the service takes the request and doesn't reply, which holds the run at the
    // sign-in for as long as the test needs.
    ServiceStandIn service(QStringLiteral("hang"));
    service.becomeTheService();
    if (browser)
        storeBrowserWay(service);
    const QString file = m_out.filePath(QStringLiteral("bookmarks.html"));
    const QString top = m_out.filePath(QStringLiteral("Links"));
    if (folder) {
        QVERIFY(QDir().mkpath(top));
        writeFile(top + QStringLiteral("/mine.txt"), "the user's own");
    } else {
        writeFile(file, "earlier bookmarks");
    }
    // The whole output folder is recorded with content and modes, so the comparison at the end
    // covers the old output as well as any stray file beside it.
    const auto before = treeOf(m_out.path());
    const QStringList output =
        folder ? QStringList{"--create-folder", m_out.path(), "--folder-name", "Links", "--replace"}
               : QStringList{"--create-html", file};
    auto process =
        start(output + QStringList{"--email", "demo@example.com", "--password-stdin"}, "demo\n");
    // The request is in, and the service says nothing; or nobody takes up the address.
    QByteArray err;
    QVERIFY(waitFor([&] {
        err += process->readAllStandardError();
        return browser ? kAddressLine.match(QString::fromUtf8(err)).hasMatch()
                       : service.requests().size() == 1;
    }));
    // A short pause lets the program settle into its wait, and the check after it shows that the
    // wait is still going on. A run that had already failed would otherwise be taken for one
    // stopped by the signal.
    QTest::qWait(200);
    QCOMPARE(process->state(), QProcess::Running);

    ::kill(pid_t(process->processId()), signal);
    // Far sooner than the request's own time-out of 30 s.
    QVERIFY(process->waitForFinished(5000));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit); // ended by the signal
    // For a process ended by a signal, QProcess gives the signal's number as the exit code, so
    // this tells which of the two signals ended it.
    QCOMPARE(process->exitCode(), signal);
    err += process->readAllStandardError();
    // Only the end is compared, since the steps shown before the signal differ between the rows.
    QVERIFY2(err.endsWith("linkwright: Stopped by " +
                          QByteArray(signal == SIGINT ? "SIGINT" : "SIGTERM") +
                          ". (nothing was written)\n"),
             err.constData());
    QCOMPARE(treeOf(m_out.path()), before);
}

void tst_commandline::sigtermAtEachStageKeepsTheOldOutput_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("stage");
    // Two kinds of output and three stages give six rows, named for example "folder, reading".
    for (const bool folder : {true, false})
        for (const char *stage : {"sign-in", "reading", "writing"})
            QTest::newRow(qPrintable(QLatin1String(folder ? "folder, " : "bookmark file, ") +
                                     QLatin1String(stage)))
                << folder << QString::fromLatin1(stage);
}

// SIGTERM during a run of 20,000 blogs: the process ends by it at once, the old folder or
// file as it was, no copy beside it, nothing in the trash.
void tst_commandline::sigtermAtEachStageKeepsTheOldOutput()
{
    QFETCH(bool, folder);
    QFETCH(QString, stage);
    QTemporaryDir fixture;
    const QString accounts = ServiceStandIn::writeManyBlogsAccount(
        fixture.filePath(QStringLiteral("accounts.json")), 20000, 200);
    // Only the sign-in stage needs a service that keeps silent. The other two have to get past the
    // sign-in and so need a proper reply with all the blogs.
    ServiceStandIn service(stage == QLatin1String("sign-in") ? QStringLiteral("hang")
                                                             : QStringLiteral("ok"),
                           accounts);
    service.becomeTheService();
    const QString file = m_out.filePath(QStringLiteral("bookmarks.html"));
    const QString top = m_out.filePath(QStringLiteral("Links"));
    if (folder) {
        QVERIFY(QDir().mkpath(top));
        writeFile(top + QStringLiteral("/mine.txt"), "the user's own");
    } else {
        writeFile(file, "earlier bookmarks");
    }
    const auto before = treeOf(m_out.path());
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
    const QStringList output =
        folder ? QStringList{"--create-folder", m_out.path(), "--folder-name", "Links", "--replace"}
               : QStringList{"--create-html", file};
    auto process =
        start(output + QStringList{"--email", "demo@example.com", "--password-stdin"}, "demo\n");
    // Taken once at the start, because processId() is 0 as soon as the process has ended, and the
    // number is needed both for looking at open files and for the signal.
    const qint64 pid = process->processId();

    QByteArray err;
    // Tells whether the run has got to the stage under test: one request received, the blogs
    // reported as read, or a file held open inside the output folder. Watching open files catches
    // the write without knowing the name of the temporary copy.
    const auto reached = [&] {
        if (stage == QLatin1String("sign-in"))
            return service.requests().size() == 1;
        if (stage == QLatin1String("reading")) {
            // Read, and the link tree in the making: nothing written yet.
            err += process->readAllStandardError();
            return err.contains("Read 20000 blogs\n");
        }
        return !openFilesInside(pid, m_out.path()).isEmpty();
    };
    QElapsedTimer waited;
    waited.start();
    // Polled tightly: the write of a bookmark file takes a few tens of milliseconds.
    while (!reached() && process->state() == QProcess::Running && waited.elapsed() < 30000) {
        // Output and the end of the process are noticed through the event loop. Without this call
        // state() would go on saying Running and the loop would last its full 30 seconds.
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    // If the run was over before the stage was seen, the test has to stop here. A signal to a
    // finished process would prove nothing about this stage.
    QCOMPARE(process->state(), QProcess::Running);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(pid), SIGTERM);
    QVERIFY(process->waitForFinished(30000));
    const qint64 took = sinceSignal.elapsed();
    qInfo("SIGTERM at %s: the process ended after %lld ms", qPrintable(stage), took);
    // With 20,000 blogs in hand the program must not finish its present step first, so the time
    // from signal to end is limited to one second.
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);
    QCOMPARE(process->exitCode(), int(SIGTERM));
    err += process->readAllStandardError();
    QVERIFY2(err.endsWith("linkwright: Stopped by SIGTERM. (nothing was written)\n"),
             (err.right(300) + " / " + QByteArray::number(process->exitCode())).constData());
    QCOMPARE(treeOf(m_out.path()), before);
    // With --replace the old folder would go to the trash once the new one is ready. An empty
    // trash shows that the run was stopped before that step.
    QCOMPARE(entriesOf(trash + QStringLiteral("/files")), QStringList());
}

void tst_commandline::killedWriteLeavesNoTemporary_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("bookmark file") << false;
    QTest::newRow("folder") << true;
}

// Killed in the middle of the write, then run again: no copy of the first run stays.
void tst_commandline::killedWriteLeavesNoTemporary()
{
    // SIGKILL can't be caught, so the first run has no chance to tidy up after itself. What counts
    // is the output folder after a second, complete run with the same arguments.
    QFETCH(bool, folder);
    QTemporaryDir fixture;
    const QString accounts = ServiceStandIn::writeManyBlogsAccount(
        fixture.filePath(QStringLiteral("accounts.json")), 20000, 200);
    ServiceStandIn service(QStringLiteral("ok"), accounts);
    service.becomeTheService();
    const QString file = m_out.filePath(QStringLiteral("bookmarks.html"));
    const QString top = m_out.filePath(QStringLiteral("Links"));
    if (folder) {
        QVERIFY(QDir().mkpath(top));
        writeFile(top + QStringLiteral("/mine.txt"), "the user's own");
    } else {
        writeFile(file, "earlier bookmarks");
    }
    const QStringList args =
        (folder
             ? QStringList{"--create-folder", m_out.path(), "--folder-name", "Links", "--replace"}
             : QStringList{"--create-html", file}) +
        QStringList{"--email", "demo@example.com", "--password-stdin", "--quiet"};
    auto killed = start(args, "demo\n");
    const qint64 pid = killed->processId();
    QElapsedTimer waited;
    waited.start();
    // Waits for the moment at which the program has a file open inside the output folder, which is
    // the middle of the write. The large account makes that moment long enough to be met.
    while (openFilesInside(pid, m_out.path()).isEmpty() && killed->state() == QProcess::Running &&
           waited.elapsed() < 30000) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    QCOMPARE(killed->state(), QProcess::Running);
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(killed->waitForFinished(10000));
    if (folder) // not yet swapped: the old folder as it was
        QCOMPARE(entriesOf(top), QStringList{"mine.txt"});
    else
        QCOMPARE(readFile(file), QByteArray("earlier bookmarks"));

    const Finished again = run(args, "demo\n");
    QCOMPARE(again.exitCode, 0);
    // The finished output has to be the only entry, hidden ones included, so anything the killed
    // run left beside it must be gone by now.
    QCOMPARE(entriesOf(m_out.path()), QStringList{folder ? "Links" : "bookmarks.html"});
    // The blogs are numbered from 0, so "Blog 19999" is the last of 20,000. For the bookmark file
    // its closing tag plays the same part: both show that the second run wrote everything to the
    // end.
    if (folder)
        QVERIFY(QFileInfo::exists(top + QStringLiteral("/Blog 19999/Dashboard.URL")));
    else
        QVERIFY(readFile(file).endsWith("</DL><p>\r\n"));
}

LW_TEST_MAIN(tst_commandline)
// Each output's option comes from its row, and asks for that output alone.
void tst_commandline::everyOutputHasItsOption_data()
{
    // The rows come from the program's own table of outputs, so an output added there is tested
    // without a change here.
    QTest::addColumn<OutputKind>("output");
    for (const OutputInfo &output : outputs())
        QTest::newRow(output.name) << output.kind;
}

// Works on the parser alone: no process is started and nothing is written, so "target" can be any
// text.
void tst_commandline::everyOutputHasItsOption()
{
    QFETCH(OutputKind, output);
    // A file output without an option of its own is --create-file with its --format.
    const char *own = outputInfo(output).option;
    const QString option = QStringLiteral("--") + QLatin1String(own ? own : "create-file");
    // The first entry is the program's name, which QCommandLineParser skips as it does for a real
    // command line.
    QStringList args{"linkwright", option, "target", "--quiet"};
    if (!own)
        args << "--format" << QLatin1String(outputInfo(output).name);
    QCommandLineParser parser;
    addCommandLineCreateOptions(parser);
    // parse() reports a bad option through its result. process() would print the error and end the
    // whole test program.
    QVERIFY(parser.parse(args));
    QString usageError;
    // The result is empty when the options contradict each other, and usageError then holds the
    // reason, which is shown if the check fails.
    const auto options = commandLineCreateOptions(parser, usageError);
    QVERIFY2(options, qPrintable(usageError));
    QCOMPARE(options->output, output);
    QCOMPARE(options->target, QStringLiteral("target"));
    QVERIFY(options->quiet);
    // The help has to show the option with the name of its value, in the form "--create-file
    // <...>", taken from the same row of the table.
    QVERIFY(parser.helpText().contains(option + QStringLiteral(" <") +
                                       QLatin1String(outputInfo(output).valueName) + '>'));
}

#include "tst_commandline.moc"
