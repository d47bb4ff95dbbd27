// Create from the command line: the real program with no display against the stand-in.
#include "FakeBrowser.h"
#include "FileHelpers.h"
#include "KeyringSession.h"
#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "StoredState.h"
#include "TestMain.h"
#include "WaitFor.h"

#include "app/frmMain.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "history/CHistory.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>

namespace {

const QString kProgram = QStringLiteral(LW_BINARY_DIR "/app/linkwright");
const QString kGuid = QStringLiteral("{BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}");

// This process's own folders (TestMain), without any display or bus.
QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    return env;
}

std::unique_ptr<QProcess> start(const QStringList &args, const QByteArray &input = QByteArray(),
                                const QProcessEnvironment &env = headless())
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->start(kProgram, args);
    process->waitForStarted();
    if (!input.isEmpty())
        process->write(input);
    process->closeWriteChannel();
    return process;
}

struct Finished
{
    int exitCode = -1;
    QStringList lines; // the error output
};

Finished run(const QStringList &args, const QByteArray &input = QByteArray())
{
    auto process = start(args, input);
    Finished done;
    if (!process->waitForFinished(30000) || process->exitStatus() != QProcess::NormalExit)
        return done;
    done.exitCode = process->exitCode();
    const QString err = QString::fromUtf8(process->readAllStandardError());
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
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        entries.insert(QDir(root).relativeFilePath(path),
                       (info.isDir() ? "dir " : "file ") + QByteArray::number(unixMode(path), 8) +
                           ' ' + (info.isDir() ? QByteArray() : readFile(path)));
    }
    return entries;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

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
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();
    storeSettings([&](SettingsStore &store) {
        Settings::write(store, Settings::ServiceApiBaseUrl, service.baseUrl());
        Settings::write(store, Settings::SignInMethod, 1);
        Settings::write(store, Settings::ApplicationKey, QStringLiteral("demo-key"));
        Settings::write(store, Settings::RedirectPort, port);
        Secrets::write(store, Secrets::ApplicationSecret, {QStringLiteral("demo-secret")});
    });
}

const QRegularExpression kAddressLine(QStringLiteral("open this address in a browser: (\\S+)\n"));

} // namespace

class tst_commandline : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void htmlAsTheWindowWritesIt();
    void folderAsTheWindowWritesIt();
    void valuesFromOptionsOrSettings_data();
    void valuesFromOptionsOrSettings();
    void usageErrors_data();
    void usageErrors();
    void failures_data();
    void failures();
    void withoutItsNetworkLibrary();
    void existingFolder_data();
    void existingFolder();
    void browserWay();
    void besideAnOpenWindow();
    void stopDuringAStalledReply_data();
    void stopDuringAStalledReply();
    void sigtermAtEachStageKeepsTheOldOutput_data();
    void sigtermAtEachStageKeepsTheOldOutput();
    void killedWriteLeavesNoTemporary_data();
    void killedWriteLeavesNoTemporary();
    // Last: once its bus has gone, this process's own requests would wait for it.
    void storedPasswordFromTheKeyring();

private:
    QTemporaryDir m_out;
};

void tst_commandline::init()
{
    forgetStoredState();
    QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")).removeRecursively();
    for (const QString &name : entriesOf(m_out.path()))
        QFileInfo(m_out.filePath(name)).isDir() ? QDir(m_out.filePath(name)).removeRecursively()
                                                : QFile::remove(m_out.filePath(name));
}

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
    QCOMPARE(session.lookup(QStringLiteral("account password")), QStringLiteral("demo"));
    QVERIFY(!SettingsStore().contains(QString(), QStringLiteral("Password")));

    QProcessEnvironment env = headless();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    const QString file = m_out.filePath(QStringLiteral("keyring.html"));
    auto process = start({"--create-html", file, "--quiet"}, QByteArray(), env);
    QVERIFY(process->waitForFinished(30000));
    QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
    QCOMPARE(process->readAllStandardError(), QByteArray());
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
    const QByteArray settingsBefore = readFile(settings);
    // An earlier file is replaced whole.
    const QString file = m_out.filePath(QStringLiteral("bookmarks.html"));
    writeFile(file, "earlier bookmarks");

    // Blanks around the values go, as in the window's fields.
    const Finished done =
        run({"--create-html", file, "--email", " demo@example.com ", "--password-stdin"},
            " demo \nnot read\n");
    QCOMPARE(done.lines, (QStringList{"Signing in at " + service.baseUrl() + " as demo@example.com",
                                      "Read 4 blogs", "Wrote the bookmark file " + file}));
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(readFile(file), golden(service.baseUrl()));
    QCOMPARE(entriesOf(m_out.path()), QStringList{"bookmarks.html"});

    const auto requests = service.requests();
    QCOMPARE(requests.size(), 1);
    const auto fields = ServiceStandIn::fields(requests[0]);
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0].second, QStringLiteral("demo@example.com"));
    QCOMPARE(fields[1].second, QStringLiteral("demo"));

    // Neither the window's settings nor its histories nor a lock.
    QCOMPARE(readFile(settings), settingsBefore);
    QVERIFY(!QFileInfo::exists(CHistory::defaultFolder()));
    QCOMPARE(entriesOf(runtimeFolder()), QStringList());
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
    const QString byWindow = m_out.filePath(QStringLiteral("window"));
    const QString byCommand = m_out.filePath(QStringLiteral("command"));
    QVERIFY(QDir().mkpath(byWindow) && QDir().mkpath(byCommand));
    {
        ScriptedUserInterface ui;
        frmMain form(ui);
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
    QCOMPARE(written.size(), 29); // the folder and all in it
    QCOMPARE(written, treeOf(byWindow));
}

void tst_commandline::valuesFromOptionsOrSettings_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("written"); // below the output folder
    QTest::addColumn<QByteArray>("contains");
    QTest::addColumn<QString>("email"); // what was sent

    QTest::newRow("stored group name and e-mail")
        << QStringList{"--create-html", "@OUT@/a.html"} << "a.html"
        << QByteArray("    <DT><H3>Stored group</H3>\r\n") << "stored@example.com";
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
    const QString accounts = fixture.filePath(QStringLiteral("accounts.json"));
    QByteArray json = readFile(QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"));
    const QJsonObject demo = QJsonDocument::fromJson(json).object();
    QJsonArray list;
    for (const char *address : {"stored@example.com", "given@example.com"}) {
        QJsonObject account = demo.value("accounts").toArray().at(0).toObject();
        account.insert("email", QLatin1String(address));
        list.append(account);
    }
    writeFile(accounts, QJsonDocument(QJsonObject{{"accounts", list}}).toJson());
    ServiceStandIn service(QStringLiteral("ok"), accounts);
    service.becomeTheService();
    storeSettings([](SettingsStore &store) {
        Settings::write(store, Settings::EMail, QStringLiteral("stored@example.com"));
        Settings::write(store, Settings::GroupName, QStringLiteral("Stored group"));
        Settings::write(store, Settings::FolderName, QStringLiteral("Stored folder"));
        // The window's choice of output plays no part.
        Settings::write(store, Settings::SaveWhatIndex, 1);
    });

    args.replaceInStrings(QStringLiteral("@OUT@"), m_out.path());
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(headless());
    process->setWorkingDirectory(m_out.path());
    process->start(kProgram, args << QStringLiteral("--password-stdin"));
    process->write("demo\n");
    process->closeWriteChannel();
    QVERIFY(process->waitForFinished(30000));
    QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
    QVERIFY2(readFile(m_out.filePath(written)).contains(contains),
             readFile(m_out.filePath(written)).constData());
    QCOMPARE(ServiceStandIn::fields(service.requests().value(0)).value(0).second, email);
}

void tst_commandline::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("line"); // the one line on the error output

    const QString missing = "@OUT@/missing";
    QTest::newRow("both outputs")
        << QStringList{"--create-html", "@OUT@/a.html", "--create-folder", "@OUT@"}
        << QByteArray("demo\n")
        << "linkwright: --create-html and --create-folder cannot be given together.";
    QTest::newRow("--group with a folder")
        << QStringList{"--create-folder", "@OUT@", "--group", "G"} << QByteArray("demo\n")
        << "linkwright: --group goes with --create-html.";
    QTest::newRow("--replace with a file")
        << QStringList{"--create-html", "@OUT@/a.html", "--replace"} << QByteArray("demo\n")
        << "linkwright: --folder-name and --replace go with --create-folder.";
    QTest::newRow("--folder-name with a file")
        << QStringList{"--create-html", "@OUT@/a.html", "--folder-name", "F"}
        << QByteArray("demo\n")
        << "linkwright: --folder-name and --replace go with --create-folder.";
    QTest::newRow("--quiet alone")
        << QStringList{"--quiet"} << QByteArray()
        << "linkwright: --group, --folder-name, --replace, --email, --password-stdin and --quiet "
           "go with --create-html or --create-folder.";
    QTest::newRow("a shortcut as well")
        << QStringList{"--create-html", "@OUT@/a.html", "@OUT@/x.URL"} << QByteArray("demo\n")
        << "linkwright: Shortcut files cannot be opened in the same run as a Create.";
    QTest::newRow("no password anywhere")
        << QStringList{"--create-html", "@OUT@/a.html"} << QByteArray()
        << "linkwright: Password can't be empty. (none in the settings, and no keyring answered; "
           "give it with --password-stdin)";
    QTest::newRow("nothing on standard input")
        << QStringList{"--create-html", "@OUT@/a.html", "--password-stdin"} << QByteArray()
        << "linkwright: Password can't be empty. (standard input (--password-stdin) gave none)";
    QTest::newRow("blanks on standard input")
        << QStringList{"--create-html", "@OUT@/a.html", "--password-stdin"} << QByteArray(" \t\r\n")
        << "linkwright: Password can't be empty. (standard input (--password-stdin) gave none)";
    QTest::newRow("no e-mail") << QStringList{"--create-html", "@OUT@/a.html", "--email", " ",
                                              "--password-stdin"}
                               << QByteArray("demo\n")
                               << "linkwright: E-Mail can't be empty. (give --email ADDRESS; none "
                                  "is stored)";
    QTest::newRow("no file name") << QStringList{"--create-html", "", "--password-stdin"}
                                  << QByteArray("demo\n")
                                  << "linkwright: --create-html needs the name of the bookmark "
                                     "file.";
    QTest::newRow("empty group") << QStringList{"--create-html", "@OUT@/a.html", "--group", " ",
                                                "--password-stdin"}
                                 << QByteArray("demo\n")
                                 << "linkwright: The group name is empty. (give --group NAME)";
    QTest::newRow("missing destination")
        << QStringList{"--create-folder", missing, "--password-stdin"} << QByteArray("demo\n")
        << "linkwright: Destination folder not exist.";
    QTest::newRow("folder name outside")
        << QStringList{"--create-folder", "@OUT@", "--folder-name", "..", "--password-stdin"}
        << QByteArray("demo\n")
        << "linkwright: Folder name \"..\" is not a folder inside destination folder.";
}

void tst_commandline::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QString, line);

    ServiceStandIn service;
    service.becomeTheService();
    storeSettings([](SettingsStore &store) {
        Settings::write(store, Settings::EMail, QStringLiteral("demo@example.com"));
    });
    const QStringList before = entriesOf(m_out.path());
    args.replaceInStrings(QStringLiteral("@OUT@"), m_out.path());
    const Finished done = run(args, input);
    QCOMPARE(done.lines, QStringList{line});
    QCOMPARE(done.exitCode, 2);
    // Nothing sent, nothing written.
    QCOMPARE(service.requests().size(), 0);
    QCOMPARE(entriesOf(m_out.path()), before);
}

void tst_commandline::failures_data()
{
    QTest::addColumn<QString>("scenario"); // "dead" for no service at all
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("error");      // the start of the last line
    QTest::addColumn<QByteArray>("linkSet"); // a link-set file of the user's, when not empty

    QTest::newRow("sign-in refused")
        << "ok"
        << "a.html" << QByteArray("wrong\n")
        << "linkwright: Can't authenticate on Tumblr. Invalid credentials (HTTP status 403)"
        << QByteArray();
    QTest::newRow("no service") << "dead"
                                << "a.html" << QByteArray("demo\n")
                                << "linkwright: Can't authenicate on Tumblr. (" << QByteArray();
    QTest::newRow("no blogs") << "no-blogs"
                              << "a.html" << QByteArray("demo\n")
                              << "linkwright: No blogs were found in the reply from Tumblr."
                              << QByteArray();
    QTest::newRow("file cannot be written")
        << "ok"
        << "no such folder/a.html" << QByteArray("demo\n")
        << "linkwright: @OUT@/no such folder/a.html: Can't save HTML file. (" << QByteArray();
    // Refused before anything is sent, as in the window.
    QTest::newRow("faulty link-set file")
        << "ok"
        << "a.html" << QByteArray("demo\n") << "linkwright: @OUT@/links.linkset"
        << QByteArray("[Account]\nDashboard {base}/dashboard\n");
}

void tst_commandline::failures()
{
    QFETCH(QString, scenario);
    QFETCH(QString, file);
    QFETCH(QByteArray, password);
    QFETCH(QString, error);
    QFETCH(QByteArray, linkSet);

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
    if (QFileInfo(path).dir().exists())
        writeFile(path, "earlier bookmarks");
    const Finished done =
        run({"--create-html", path, "--email", "demo@example.com", "--password-stdin", "--quiet"},
            password);
    QCOMPARE(done.exitCode, 1);
    QCOMPARE(done.lines.size(), 1); // --quiet: the error alone
    QVERIFY2(done.lines.last().startsWith(error.replace("@OUT@", m_out.path())),
             qPrintable(done.lines.last()));
    if (QFileInfo(path).dir().exists())
        QCOMPARE(readFile(path), QByteArray("earlier bookmarks"));
    if (!linkSet.isEmpty())
        QVERIFY(service.requests().isEmpty());
}

// The network library is looked for beside the program only: a copy of the program
// without it fails the Create with a clear reason and leaves the file alone, whatever lies
// in the working folder.
void tst_commandline::withoutItsNetworkLibrary()
{
    const QString folder = m_out.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/linkwright");
    QVERIFY(QFile::copy(kProgram, program));
    // A library of that name in the working folder is not the program's.
    const QString work = m_out.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work + QStringLiteral("/lib/linkwright")));
    for (const QString &planted : {work, work + QStringLiteral("/lib/linkwright")})
        QVERIFY(QFile::copy(QFileInfo(kProgram).dir().filePath(QStringLiteral(
                                LW_LATE_LIBRARY_FROM_PROGRAM "/liblinkwright-network.so")),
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
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    QVERIFY2(err.startsWith(QLatin1String("linkwright: Can't authenicate on Tumblr. (The network "
                                          "library could not be loaded: ")),
             qPrintable(err));
    QVERIFY(service.requests().isEmpty());
    QCOMPARE(readFile(file), QByteArray("earlier bookmarks"));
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
    writeFile(top + QStringLiteral("/mine.txt"), "the user's own");
    QStringList args{"--create-folder", m_out.path(),       "--folder-name",   "Links",
                     "--email",         "demo@example.com", "--password-stdin"};
    if (replace)
        args << QStringLiteral("--replace");
    const Finished done = run(args, "demo\n");

    const QString question = top + QStringLiteral(": Folder already exist. Delete it?");
    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/Links/mine.txt";
    if (!replace) {
        QCOMPARE(done.exitCode, 1);
        QCOMPARE(done.lines.last(),
                 "linkwright: " + question +
                     " (No: it stays as it is; --replace moves it to the trash)");
        QCOMPARE(entriesOf(top), QStringList{"mine.txt"});
        QVERIFY(!QFileInfo::exists(trashed));
        return;
    }
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(done.lines.mid(2), (QStringList{question + " Yes (--replace): it goes to the trash.",
                                             "Wrote the shortcut folder " + top}));
    QCOMPARE(readFile(trashed), QByteArray("the user's own"));
    QVERIFY(!QFileInfo::exists(top + QStringLiteral("/mine.txt")));
    QVERIFY(QFileInfo::exists(top + QStringLiteral("/Dashboard.URL")));
}

void tst_commandline::browserWay()
{
    ServiceStandIn service;
    service.becomeTheService();
    storeBrowserWay(service);
    const QString file = m_out.filePath(QStringLiteral("browser.html"));
    // Without a [Links] Set the browser way writes today's pages, as the window does.
    const QByteArray expected = golden(service.baseUrl(), true);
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
    QVERIFY(waitFor([&] {
        err += first->readAllStandardError();
        address = kAddressLine.match(QString::fromUtf8(err));
        return address.hasMatch();
    }));
    QVERIFY(err.contains("Waiting up to 5 minutes for the browser's answer; Ctrl-C stops."));
    FakeBrowser browser;
    browser.openUrl(QUrl(address.captured(1), QUrl::StrictMode));
    QVERIFY(waitFor([&] { return first->state() == QProcess::NotRunning; }, 30000));
    err += first->readAllStandardError();
    QVERIFY2(first->exitCode() == 0, err.constData());
    QCOMPARE(browser.pageStatus, 200);
    QCOMPARE(readFile(file), expected);
    QCOMPARE(count(QStringLiteral("/oauth2/authorize")), 1);
    const QString token = Secrets::read(SettingsStore(), Secrets::AccessToken).text;
    QVERIFY(!token.isEmpty());

    // Then the stored token: no browser, no token request.
    QFile::remove(file);
    Finished done = run({"--create-html", file});
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(done.lines.size(), 3);
    QCOMPARE(readFile(file), expected);
    QCOMPARE(count(QStringLiteral("/oauth2/authorize")), 1);
    QCOMPARE(count(QStringLiteral("/v2/oauth2/token")), 1);

    // Run out, it is renewed with the refresh token, and the new one is stored.
    storeSettings([](SettingsStore &store) {
        Settings::write(store, Settings::AccessTokenExpires,
                        QDateTime::currentDateTimeUtc().addSecs(-5).toString(Qt::ISODate));
    });
    done = run({"--create-html", file, "--quiet"});
    QCOMPARE(done.lines, QStringList());
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(count(QStringLiteral("/oauth2/authorize")), 1);
    QCOMPARE(count(QStringLiteral("/v2/oauth2/token")), 2);
    const SettingsStore store;
    const QString renewed = Secrets::read(store, Secrets::AccessToken).text;
    QVERIFY(!renewed.isEmpty() && renewed != token);
    QVERIFY(QDateTime::fromString(Settings::read(store, Settings::AccessTokenExpires),
                                  Qt::ISODate) > QDateTime::currentDateTimeUtc());
}

void tst_commandline::besideAnOpenWindow()
{
    ServiceStandIn service;
    service.becomeTheService();
    QProcessEnvironment windowEnv = headless();
    windowEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto window = start({}, QByteArray(), windowEnv);
    const QString lock = runtimeFolder() + QLatin1Char('/') + kGuid + QStringLiteral(".lock");
    QVERIFY(waitFor([&] { return QFileInfo::exists(lock); }));

    const QString file = m_out.filePath(QStringLiteral("beside.html"));
    const Finished done =
        run({"--create-html", file, "--email", "demo@example.com", "--password-stdin"}, "demo\n");
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(readFile(file), golden(service.baseUrl()));
    QCOMPARE(window->state(), QProcess::Running);
    QVERIFY(QFileInfo::exists(lock));

    ::kill(pid_t(window->processId()), SIGTERM);
    QVERIFY(window->waitForFinished(10000));
    QCOMPARE(window->exitCode(), 0);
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
    QTest::qWait(200);
    QCOMPARE(process->state(), QProcess::Running);

    ::kill(pid_t(process->processId()), signal);
    // Far sooner than the request's own time-out of 30 s.
    QVERIFY(process->waitForFinished(5000));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit); // ended by the signal
    QCOMPARE(process->exitCode(), signal);
    err += process->readAllStandardError();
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
    const qint64 pid = process->processId();

    QByteArray err;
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
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    QCOMPARE(process->state(), QProcess::Running);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(pid), SIGTERM);
    QVERIFY(process->waitForFinished(30000));
    const qint64 took = sinceSignal.elapsed();
    qInfo("SIGTERM at %s: the process ended after %lld ms", qPrintable(stage), took);
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);
    QCOMPARE(process->exitCode(), int(SIGTERM));
    err += process->readAllStandardError();
    QVERIFY2(err.endsWith("linkwright: Stopped by SIGTERM. (nothing was written)\n"),
             (err.right(300) + " / " + QByteArray::number(process->exitCode())).constData());
    QCOMPARE(treeOf(m_out.path()), before);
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
    QCOMPARE(entriesOf(m_out.path()), QStringList{folder ? "Links" : "bookmarks.html"});
    if (folder)
        QVERIFY(QFileInfo::exists(top + QStringLiteral("/Blog 19999/Dashboard.URL")));
    else
        QVERIFY(readFile(file).endsWith("</DL><p>\r\n"));
}

LW_TEST_MAIN(tst_commandline)
#include "tst_commandline.moc"
