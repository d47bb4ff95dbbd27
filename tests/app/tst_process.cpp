// The program as a process: the start-up guard, a missing display and the toolbar link.
#include "FileEvents.h"
#include "FileHelpers.h"
#include "PrivateBus.h"
#include "ProgramHome.h"
#include "TestMain.h"
#include "WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(LW_BINARY_DIR "/app/linkwright");
// The lock file is named after this text. It has to equal the one in the program, or the waits for
// the lock file run out.
const QString kGuid = QStringLiteral("{BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}");

// A home of its own for each started program.
struct Sandbox : ProgramHome
{
    // Lets the program show its window without a display. Tests about a missing display replace or
    // remove this entry after construction.
    Sandbox() { env.insert("QT_QPA_PLATFORM", "offscreen"); }
    // Holds only while the program has its runtime folder; lockNotInASharedFolder takes that away
    // and builds the path itself.
    QString lockFile() const { return path("runtime") + QLatin1Char('/') + kGuid + ".lock"; }

    // Returns without waiting for the start. The environment is copied at this moment, so later
    // changes to env reach only processes started afterwards. The caller owns the process, and
    // destroying a QProcess that still runs kills it.
    std::unique_ptr<QProcess> start(const QStringList &args = {}) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(kProgram, args);
        return process;
    }
};

// Gives an empty array for folders and for files that cannot be opened, so the snapshot can call
// it on whatever a folder holds.
QByteArray fileBytes(const QFileInfo &info)
{
    QFile file(info.filePath());
    return info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Asks the program to end as a logout would, and expects a clean exit.
void terminate(QProcess &process)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    // A failed check in here leaves only this helper. The failure is recorded, but the calling
    // test carries on with its next line.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

// The bus name under which a running first instance can be reached. Tests wait for it to be
// registered before they start a second one.
const QString kAppId = QStringLiteral("com.corvantis.Linkwright");

// Starts the window and waits until it has read its settings and its last history.
std::unique_ptr<QProcess> startWindow(const Sandbox &box)
{
    const QString historyDir = box.path("data") + QStringLiteral("/Corvantis/Linkwright");
    const QString lastLoaded = historyDir + QStringLiteral("/Group Name History.DAT");
    QFile seed(lastLoaded);
    if (!QDir().mkpath(historyDir) || !(seed.exists() || seed.open(QIODevice::WriteOnly)))
        return nullptr;
    seed.close();
    FileEvents events({historyDir}, IN_OPEN);
    auto process = box.start();
    const bool up =
        events.watching(1) && process->waitForStarted() && waitFor([&] {
            const QList<FileEvents::Event> seen = events.take();
            return std::any_of(seen.cbegin(), seen.cend(), [&](const FileEvents::Event &event) {
                return event.path == lastLoaded;
            });
        });
    return up ? std::move(process) : nullptr;
}

} // namespace

class tst_process : public QObject
{
    Q_OBJECT

private slots:
    void secondStartEndsAtOnce();
    void staleLockDoesNotBlock();
    void unusableLockStillStarts();
    void lockNotInASharedFolder();
    void oneHomeTwoRuntimeFolders();
    void exitKeepsAHandEdit();
    void fileSizeLimitIsNoDeath();
    void noCoreFileOfTheWindow();
    void noDisplayFailsCleanly_data();
    void noDisplayFailsCleanly();
    void commandLineAnswersWithoutWindow_data();
    void commandLineAnswersWithoutWindow();
    void toolbarGetsItsCalls();
    void noBusStartsNormally();
    void secondStartBringsTheFirstForward();
    void secondStartWithoutABus_data();
    void secondStartWithoutABus();
    void hungFirstDoesNotHoldTheSecond();
    void shortcutOpensBesideTheWindow();
};

void tst_process::secondStartEndsAtOnce()
{
    Sandbox box;
    // What a user has from earlier runs: settings and histories.
    const QString settingsDir = box.path("config") + QStringLiteral("/Corvantis");
    const QString historyDir = box.path("data") + QStringLiteral("/Corvantis/Linkwright");
    QVERIFY(QDir().mkpath(settingsDir) && QDir().mkpath(historyDir));
    const QMap<QString, QByteArray> seeded{
        // Of this version: an earlier one's the first start would migrate.
        {settingsDir + "/Linkwright.conf",
         "[General]\nE-Mail=seed@example.com\nSettings%20Version=1\n"},
        {historyDir + "/E-Mail History.DAT", "seed@example.com"},
        {historyDir + "/Group Name History.DAT", "Tumblr"}};
    for (auto it = seeded.cbegin(); it != seeded.cend(); ++it) {
        QFile file(it.key());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
    }
    QFile::setPermissions(settingsDir + "/Linkwright.conf", QFile::ReadOwner | QFile::WriteOwner);

    const QStringList folders{box.path("config"),
                              settingsDir,
                              box.path("data"),
                              box.path("data") + QStringLiteral("/Corvantis"),
                              historyDir,
                              box.path("home"),
                              box.path("home/Desktop")};
    FileEvents events(folders, IN_OPEN | IN_ACCESS | IN_ATTRIB | IN_CREATE | IN_MODIFY |
                                   IN_MOVED_TO | IN_DELETE);
    QVERIFY(events.watching(int(folders.size())));

    auto first = box.start();
    QVERIFY(first->waitForStarted());
    const auto stopFirst = qScopeGuard([&] {
        first->kill();
        first->waitForFinished();
    });
    // The first start is up once it has read the last history; then all is quiet.
    const QString lastLoaded = historyDir + "/Group Name History.DAT";
    QList<FileEvents::Event> seen;
    QVERIFY(waitFor([&] {
        seen += events.take();
        return std::any_of(seen.cbegin(), seen.cend(), [&](const FileEvents::Event &event) {
            return event.path == lastLoaded && (event.mask & IN_OPEN);
        });
    }));
    QTest::qWait(300);
    events.take();
    const auto snapshot = [&] {
        QStringList state;
        for (const QString &folder : folders)
            for (const QFileInfo &info :
                 QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                state << info.filePath() + QLatin1Char(' ') +
                             QString::number(info.lastModified().toMSecsSinceEpoch()) +
                             QLatin1Char(' ') + QString::fromLatin1(fileBytes(info).toHex());
        return state;
    };
    const QStringList before = snapshot();
    events.take(); // the snapshot's own reads

    auto second = box.start();
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // Without a bus, through the first's socket.
    QCOMPARE(second->readAllStandardOutput(),
             QByteArray("Linkwright is already running: its window was brought forward.\n"));

    // It read and wrote nothing: no file was opened, touched or made meanwhile.
    QStringList touched;
    for (const FileEvents::Event &event : events.take())
        touched << event.path + QStringLiteral(" 0x") + QString::number(event.mask, 16);
    QVERIFY2(touched.isEmpty(), qPrintable(touched.join(QLatin1Char('\n'))));
    QCOMPARE(snapshot(), before);
    for (auto it = seeded.cbegin(); it != seeded.cend(); ++it) {
        QFile file(it.key());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), it.value());
    }
    QCOMPARE(first->state(), QProcess::Running);
    terminate(*first);
}

void tst_process::staleLockDoesNotBlock()
{
    Sandbox box;
    auto crashed = box.start();
    QVERIFY(waitFor([&] { return QFile::exists(box.lockFile()); }));
    crashed->kill(); // SIGKILL: the lock file stays behind
    QVERIFY(crashed->waitForFinished());
    // Confirms the premise: without a lock file left behind, the next start would prove nothing.
    QVERIFY(QFile::exists(box.lockFile()));

    auto next = box.start();
    QVERIFY(next->waitForStarted());
    QVERIFY(!next->waitForFinished(1500)); // still running: it took over the lock
    terminate(*next);
}

void tst_process::unusableLockStillStarts()
{
    Sandbox box;
    // Something that is not a lock file sits in the lock's place.
    QVERIFY(QDir().mkpath(box.lockFile()));
    auto process = box.start();
    QVERIFY(process->waitForStarted());
    // A lock that cannot be made is not taken for a running instance, so the window comes up all
    // the same.
    QVERIFY(!process->waitForFinished(1500));
    terminate(*process);
}

void tst_process::lockNotInASharedFolder()
{
    Sandbox box;
    // No runtime folder: another user plants a held lock under the name that a lock in the
    // shared temp folder would have.
    box.env.remove("XDG_RUNTIME_DIR");
    const QString shared = box.path("tmp");
    QVERIFY(QDir().mkpath(shared));
    // Qt's permission digits are hexadecimal and stand for owner, current user, group and others,
    // so this opens the folder to everybody.
    QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
    box.env.insert("TMPDIR", shared);
    // The test process itself holds this lock for as long as the object lives, so it must stay in
    // scope until the start has been judged. For user id 1000 the name ends in "-1000.lock".
    QLockFile planted(shared + QLatin1Char('/') + kGuid + "-" + QString::number(::getuid()) +
                      ".lock");
    QVERIFY(planted.tryLock(0));

    auto process = box.start();
    QVERIFY(process->waitForStarted());
    QVERIFY2(!process->waitForFinished(1500), "a planted lock stopped the start");
    // Its own lock sits in a folder of mode 0700 that only this user can write.
    const QString own = shared + "/runtime-" +
                        QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name) + "/" + kGuid +
                        ".lock";
    // Without XDG_RUNTIME_DIR, Qt uses a folder named "runtime-" plus the user name inside the
    // temp folder, which TMPDIR moves into the sandbox here.
    QVERIFY(waitFor([&] { return QFile::exists(own); }));
    // The mask drops the owner digit, which for one's own folder repeats the user digit: 0x7700
    // becomes 0x0700. Any right for group or others would remain visible and fail the comparison.
    QCOMPARE(QFileInfo(QFileInfo(own).path()).permissions() & 0x0777,
             QFileDevice::Permissions(0x0700));
    terminate(*process);
}

// One home, two runtime folders (a second login, another seat): the second start finds the
// lock beside the settings and leaves the window that owns the data alone.
void tst_process::oneHomeTwoRuntimeFolders()
{
    Sandbox box;
    auto first = startWindow(box);
    QVERIFY(first);
    const auto stopFirst = qScopeGuard([&] {
        first->kill();
        first->waitForFinished();
    });
    QVERIFY(QFile::exists(box.lockFile()));

    const Sandbox other; // for its runtime folder alone
    QProcess secondStart;
    QProcessEnvironment env = box.env;
    env.insert("XDG_RUNTIME_DIR", other.path("runtime"));
    secondStart.setProcessEnvironment(env);
    secondStart.start(kProgram);
    QProcess *again = &secondStart;
    const bool ended = again->waitForFinished(10000);
    if (!ended)
        again->kill();
    QVERIFY2(ended, "a second window runs on the same data");
    QCOMPARE(again->exitStatus(), QProcess::NormalExit);
    QCOMPARE(again->exitCode(), 0);
    QCOMPARE(again->readAllStandardOutput(), QByteArray("Linkwright is already running.\n"));
    QCOMPARE(first->state(), QProcess::Running);
    terminate(*first);
}

// The window reads the settings at its start; the user edits the file by hand while it
// runs. Its exit, having changed nothing, leaves the edit alone.
void tst_process::exitKeepsAHandEdit()
{
    Sandbox box;
    const QString settings = box.path("config") + QStringLiteral("/Corvantis/Linkwright.conf");
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    writeFile(settings, "[General]\nE-Mail=before@example.com\nGroup%20Name=Mine\n");
    auto window = startWindow(box);
    QVERIFY(window);
    writeFile(settings, "[General]\nE-Mail=edited@example.com\nGroup%20Name=Mine\n");
    terminate(*window);
    const QByteArray text = readFile(settings);
    QVERIFY2(text.contains("E-Mail=edited@example.com\n"), text.constData());
    QVERIFY2(text.contains("Group%20Name=Mine\n"), text.constData());
}

void tst_process::fileSizeLimitIsNoDeath()
{
    Sandbox box;
    auto process = box.start();
    QVERIFY(waitFor([&] { return QFile::exists(box.lockFile()); }));
    // SIGXFSZ (25) is ignored, so a write past a size limit fails with EFBIG and is
    // reported instead of ending the process.
    QFile status(QStringLiteral("/proc/%1/status").arg(process->processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    quint64 ignored = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Cuts the seven characters of the label, then the tab, and reads the rest as a
        // hexadecimal mask.
        if (line.startsWith("SigIgn:"))
            ignored = line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    // Signal n has bit n - 1 in this mask. For 25 that is bit 24, or 0x1000000.
    QVERIFY2(ignored & (quint64(1) << (SIGXFSZ - 1)), QByteArray::number(ignored, 16).constData());
    QVERIFY(!process->waitForFinished(500)); // the window is up and takes SIGTERM as a close
    terminate(*process);
}

void tst_process::noCoreFileOfTheWindow()
{
    rlimit inherited{};
    QVERIFY(::getrlimit(RLIMIT_CORE, &inherited) == 0);
    if (inherited.rlim_max == 0)
        QSKIP("core files are off for this test already (hard limit 0)");
    Sandbox box;
    // The program inherits the most a user may allow.
    QProcess process;
    process.setProcessEnvironment(box.env);
    process.setChildProcessModifier([] {
        rlimit most{};
        ::getrlimit(RLIMIT_CORE, &most);
        most.rlim_cur = most.rlim_max;
        ::setrlimit(RLIMIT_CORE, &most);
    });
    process.start(kProgram);
    QVERIFY(waitFor([&] { return QFile::exists(box.lockFile()); }));
    QFile limits(QStringLiteral("/proc/%1/limits").arg(process.processId()));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    QByteArray core;
    for (const QByteArray &line : limits.readAll().split('\n')) {
        if (line.startsWith("Max core file size"))
            core = line.simplified();
    }
    // The hard limit stays the user's, so that the programs the window starts get theirs back.
    const QByteArray hard = inherited.rlim_max == RLIM_INFINITY
                                ? QByteArray("unlimited")
                                : QByteArray::number(qulonglong(inherited.rlim_max));
    QCOMPARE(core, "Max core file size 0 " + hard + " bytes");
    terminate(process);
}

void tst_process::noDisplayFailsCleanly_data()
{
    QTest::addColumn<QByteArray>("wayland"); // WAYLAND_DISPLAY; set, Qt has no Wayland plugin
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no display") << QByteArray()
                                << QByteArray("Linkwright needs a graphical session: an X11 or "
                                              "Wayland desktop, or xvfb-run.");
    QTest::newRow("Wayland without qt6-wayland")
        << QByteArray("wayland-linkwright-test")
        << QByteArray("Linkwright needs a graphical session: install qt6-wayland, or start it "
                      "in an X11 session.");
}

void tst_process::noDisplayFailsCleanly()
{
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, message);
    Sandbox box;
    box.env.remove("DISPLAY");
    box.env.remove("WAYLAND_DISPLAY");
    if (wayland.isEmpty()) {
        box.env.insert("QT_QPA_PLATFORM", "xcb");
    } else {
        // Qt's platform plugins, all but Wayland's.
        box.env.remove("QT_QPA_PLATFORM");
        box.env.insert("WAYLAND_DISPLAY", QString::fromLatin1(wayland));
        const QString plugins = box.path("platforms");
        QVERIFY(QDir().mkpath(plugins));
        const QDir installed(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                             QStringLiteral("/platforms"));
        for (const QFileInfo &plugin : installed.entryInfoList({"*.so"}, QDir::Files))
            if (!plugin.fileName().contains(QLatin1String("wayland")))
                QVERIFY(QFile::link(plugin.filePath(), plugins + '/' + plugin.fileName()));
        box.env.insert("QT_QPA_PLATFORM_PLUGIN_PATH", plugins);
    }
    auto process = box.start();
    QVERIFY(process->waitForFinished(10000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit); // no abort, no core dump
    QVERIFY(process->exitCode() != 0);
    const QByteArray error = process->readAllStandardError();
    QVERIFY(error.contains("platform")); // Qt's own message stays
    QVERIFY2(error.split('\n').contains(message), error.constData());
}

void tst_process::commandLineAnswersWithoutWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output"); // all of it when whole, else a part
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray(".URL") << false
                          << QByteArray();
    // The command by its name, not by the path it was started from.
    QTest::newRow("help names the command")
        << QStringList{"--help"} << 0 << QByteArray("Usage: linkwright [options]") << false
        << QByteArray();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << QByteArray("--version") << false
                        << QByteArray();
    QTest::newRow("help-all") << QStringList{"--help-all"} << 0 << QByteArray("-platform NAME")
                              << false << QByteArray();
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QByteArray("Linkwright 1.01.0010\n") << true << QByteArray();
    // Qt's own options are no unknown options, and the answer still needs no display.
    QTest::newRow("Qt option first")
        << QStringList{"-platform", "xcb", "-style=fusion", "--version"} << 0
        << QByteArray("Linkwright 1.01.0010\n") << true << QByteArray();
    QTest::newRow("unknown option")
        << QStringList{"--frobnicate"} << 2 << QByteArray() << true
        << QByteArray("linkwright: Unknown option 'frobnicate'.\nTry 'linkwright --help'.\n");
    QTest::newRow("unknown beside a file")
        << QStringList{"--frobnicate", "Dash board.URL"} << 2 << QByteArray() << true
        << QByteArray("linkwright: Unknown option 'frobnicate'.\nTry 'linkwright --help'.\n");
}

void tst_process::commandLineAnswersWithoutWindow()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(bool, whole);
    QFETCH(QByteArray, error);

    Sandbox box;
    // No display at all: a window, or even a platform, would fail the start.
    box.env.remove("QT_QPA_PLATFORM");
    box.env.remove("DISPLAY");
    box.env.remove("WAYLAND_DISPLAY");
    auto process = box.start(args);
    QVERIFY(process->waitForFinished(10000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    const QByteArray out = process->readAllStandardOutput();
    const QByteArray err = process->readAllStandardError();
    // QVERIFY2 instead of QCOMPARE, so that a wrong exit code shows what the program wrote to its
    // error output.
    QVERIFY2(process->exitCode() == exitCode, err.constData());
    if (whole)
        QCOMPARE(out, output);
    else
        QVERIFY2(out.contains(output), out.constData());
    QVERIFY2(err.contains(error), err.constData());
    // No lock, settings or histories.
    for (const char *sub : {"config", "data", "runtime"})
        QCOMPARE(
            QDir(box.path(sub)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

void tst_process::toolbarGetsItsCalls()
{
    Sandbox box;
    PrivateBus bus(box.path("runtime") + "/test-bus");
    if (bus.program.isEmpty())
        QSKIP("dbus-daemon is not installed");
    // A missing dbus-daemon skips the test, but one that is installed and yields no address is a
    // failure.
    QVERIFY(!bus.address.isEmpty());
    const QString address = bus.address;

    QProcess stub;
    QProcessEnvironment stubEnv = box.env;
    stubEnv.insert("DBUS_SESSION_BUS_ADDRESS", address);
    stub.setProcessEnvironment(stubEnv);
    stub.start(QStringLiteral(LW_BINARY_DIR "/tests/app/RibboltStub"));
    // The program may start only after the stub has reported itself; its first calls could
    // otherwise go out with nobody there to record them.
    QVERIFY(stub.waitForReadyRead(10000));
    QCOMPARE(stub.readLine().trimmed(), QByteArray("ready"));

    box.env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    auto program = box.start();
    // Output comes in pieces, so both waits below add to the same buffer, and the lines are split
    // only at the end.
    QByteArray calls;
    QVERIFY(waitFor([&] {
        calls += stub.readAllStandardOutput();
        return calls.contains("MarkForm");
    }));
    terminate(*program);
    // The second call belongs to the closing of the window, so it can arrive only after
    // terminate().
    QVERIFY(waitFor([&] {
        calls += stub.readAllStandardOutput();
        return calls.contains("UnMarkForm");
    }));
    const QList<QByteArray> lines = calls.trimmed().split('\n');
    // Exactly three lines, so a repeated or additional call fails as well.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QByteArray("ShowToolBar"));
    QVERIFY(lines[1].startsWith("MarkForm "));
    // If the second line is "MarkForm 42", the third must be "UnMarkForm 42".
    QCOMPARE(lines[2], "Un" + lines[1]); // the same handle both times

    // The stub is not expected to end by itself when the program leaves.
    stub.kill();
    stub.waitForFinished();
}

void tst_process::noBusStartsNormally()
{
    Sandbox box;
    // An address that leads nowhere, and no bus in the runtime folder.
    box.env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + box.path("runtime") + "/none");
    auto process = box.start();
    QVERIFY(process->waitForStarted());
    QVERIFY(waitFor([&] { return QFile::exists(box.lockFile()); }));
    QVERIFY(!process->waitForFinished(1000));
    terminate(*process);
    // A bus that cannot be reached is no fault to report. The output is read after the end, so
    // messages from the closing count too.
    QVERIFY(process->readAllStandardError().isEmpty());
}

// Without a session bus the second start asks the first through the socket in the private
// runtime folder; the first's window comes forward and says so. A file there that is not
// the first's socket is left alone, and the second only says that the program runs.
void tst_process::secondStartWithoutABus_data()
{
    QTest::addColumn<QByteArray>("planted"); // what is at the socket's path before the start
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("nothing") << QByteArray()
                             << QByteArray("Linkwright is already running: its window was "
                                           "brought forward.\n");
    QTest::newRow("a file of someone's")
        << QByteArray("not a socket") << QByteArray("Linkwright is already running.\n");
}

void tst_process::secondStartWithoutABus()
{
    QFETCH(QByteArray, planted);
    QFETCH(QByteArray, said);
    Sandbox box;
    const QString folder = box.path("runtime") + QStringLiteral("/linkwright");
    const QString socket = folder + QStringLiteral("/activation");
    if (!planted.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(socket);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(planted) == planted.size());
    }
    auto first = startWindow(box);
    QVERIFY(first);
    const auto stopFirst = qScopeGuard([&] {
        first->kill();
        first->waitForFinished();
    });
    // The first serves the second start once its window has painted.
    struct stat info = {};
    QVERIFY(waitFor([&] { return ::lstat(QFile::encodeName(folder).constData(), &info) == 0; }));
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    if (planted.isEmpty()) {
        QVERIFY(waitFor([&] {
            return ::lstat(QFile::encodeName(socket).constData(), &info) == 0 &&
                   S_ISSOCK(info.st_mode);
        }));
    }

    box.env.insert("XDG_ACTIVATION_TOKEN", "xdg-token-1");
    auto second = box.start();
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->readAllStandardOutput(), said);
    QCOMPARE(first->state(), QProcess::Running);
    if (!planted.isEmpty())
        QCOMPARE(readFile(socket), planted);
}

void tst_process::secondStartBringsTheFirstForward()
{
    Sandbox box;
    PrivateBus bus(box.path("runtime") + "/test-bus");
    const QString monitorProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor"));
    if (bus.program.isEmpty() || monitorProgram.isEmpty())
        QSKIP("dbus-daemon or dbus-monitor is not installed");
    QVERIFY(!bus.address.isEmpty());
    box.env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    // Qt keeps connections by name within a process and returns the existing one for a known name.
    // Each test therefore uses a name of its own, since each has a different bus.
    QDBusConnection watcher = QDBusConnection::connectToBus(bus.address, "tst-watcher-forward");
    QVERIFY(watcher.isConnected());

    auto first = box.start();
    // The lock file would be too early a sign: the second start can reach the first only once this
    // name is on the bus.
    QVERIFY(waitFor([&] { return watcher.interface()->isServiceRegistered(kAppId).value(); }));

    // Every Activate call and every reply on the bus.
    QProcess monitor;
    monitor.start(monitorProgram,
                  {"--address", bus.address, "interface='org.freedesktop.Application'",
                   "type='method_return'", "type='error'"});
    QByteArray seen;
    // Its own name is lost once it has become a monitor.
    QVERIFY(waitFor([&] {
        seen += monitor.readAllStandardOutput();
        return seen.contains("member=NameLost");
    }));

    // Set only now, after the first program has its copy of the environment. The tokens can thus
    // come from the second one alone.
    box.env.insert("XDG_ACTIVATION_TOKEN", "xdg-token-1");
    box.env.insert("DESKTOP_STARTUP_ID", "startup-id-1");
    auto second = box.start();
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    // The second asked the first, with the desktop's tokens, and the first answered it.
    const auto answered = [&] {
        seen += monitor.readAllStandardOutput();
        const QString text = QString::fromUtf8(seen);
        const QRegularExpressionMatch call =
            QRegularExpression(
                R"(method call .* sender=(\S+) -> destination=com\.corvantis\.Linkwright .*)"
                R"(path=/com/corvantis/Linkwright; interface=org\.freedesktop\.Application; )"
                R"(member=Activate)")
                .match(text);
        return call.hasMatch() &&
               text.indexOf(QRegularExpression("method return .*destination=" +
                                               QRegularExpression::escape(call.captured(1)) +
                                               R"(\s)"),
                            call.capturedEnd()) >= 0;
    };
    QVERIFY2(waitFor(answered, 5000), seen.constData());
    // The monitor prints strings in quotes, so this matches a complete argument.
    QVERIFY(seen.contains("\"xdg-token-1\""));
    QVERIFY(seen.contains("\"startup-id-1\""));
    // No error answered the second. (The first's keyring lookup meets none on this bus,
    // and hears so: that error is its own.)
    const QString caller =
        QRegularExpression(R"(method call .* sender=(\S+) -> destination=com\.corvantis)")
            .match(QString::fromUtf8(seen))
            .captured(1);
    // Only errors addressed to the caller count, so the name in the pattern is what keeps the
    // first program's own errors out.
    QVERIFY(!QString::fromUtf8(seen).contains(
        QRegularExpression(R"(error time=\S+ sender=\S+ -> destination=)" +
                           QRegularExpression::escape(caller) + R"(\s)")));

    QCOMPARE(second->readAllStandardOutput(),
             QByteArray("Linkwright is already running: its window was brought forward.\n"));
    QCOMPARE(first->state(), QProcess::Running);
    terminate(*first);
    // The monitor runs until it is stopped from outside.
    monitor.kill();
    monitor.waitForFinished();
}

void tst_process::hungFirstDoesNotHoldTheSecond()
{
    Sandbox box;
    PrivateBus bus(box.path("runtime") + "/test-bus");
    if (bus.program.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(!bus.address.isEmpty());
    box.env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    QDBusConnection watcher = QDBusConnection::connectToBus(bus.address, "tst-watcher-hung");
    QVERIFY(watcher.isConnected());
    auto first = box.start();
    // The first must be reachable by name before it is stopped, or the second would have nobody to
    // wait for and the test would miss its case.
    QVERIFY(waitFor([&] { return watcher.interface()->isServiceRegistered(kAppId).value(); }));

    // Stopped, it holds the lock and the name but answers nothing.
    ::kill(pid_t(first->processId()), SIGSTOP);
    // If a check fails and the function returns early, the stopped process is still set running
    // again.
    const auto resume = qScopeGuard([&] { ::kill(pid_t(first->processId()), SIGCONT); });
    QElapsedTimer timer;
    timer.start();
    auto second = box.start();
    QVERIFY(second->waitForFinished(10000));
    // Getting no answer is not an error of the second start: it still ends with 0.
    QCOMPARE(second->exitCode(), 0);
    // The second has to give up by itself. A call that waits out the usual D-Bus timeout of 25
    // seconds would break this limit and the one above.
    QVERIFY2(timer.elapsed() < 8000, QByteArray::number(timer.elapsed()).constData());
    ::kill(pid_t(first->processId()), SIGCONT);
    // Running again before it is asked to close.
    QVERIFY(waitFor([&] {
        return !readFile(QStringLiteral("/proc/%1/status").arg(first->processId()))
                    .contains("State:\tT");
    }));
    terminate(*first);
}

void tst_process::shortcutOpensBesideTheWindow()
{
    Sandbox box;
    // A stand-in for the desktop's opener that records what it was handed.
    const QString bin = box.path("bin");
    const QString record = box.path("opened");
    QVERIFY(QDir().mkpath(bin));
    QFile opener(bin + QStringLiteral("/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // Writes one line per call: the arguments, a bar, and the platform variable as the opener sees
    // it. It appends, so a second call would show up as a second line.
    opener.write("#!/bin/sh\nprintf '%s|%s\\n' \"$*\" \"$QT_QPA_PLATFORM\" >>\"" +
                 QFile::encodeName(record) + "\"\n");
    // Must be closed before use: the text has to be on disk, and Linux refuses to run a file that
    // is still open for writing.
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFile::ExeOwner));
    box.env.insert("PATH", bin + QStringLiteral(":/usr/bin:/bin"));
    const QString url = QStringLiteral("https://www.tumblr.com/blog/ca%20ts?a=1&b=%C3%BC");
    // The blank in the name checks that the path arrives as one argument.
    const QString shortcut = box.path("home/Desktop") + QStringLiteral("/Dash board.URL");
    {
        QFile file(shortcut);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Default]\r\nBaseURL=https://other.example/\r\n[InternetShortcut]\r\nURL=" +
                   url.toUtf8() + "\r\n");
    }
    const QStringList folders{box.path("config"), box.path("data"), box.path("runtime")};
    // Lists what the three folders hold at the moment of the call; an empty list means the program
    // left nothing there.
    const auto entries = [&] {
        QStringList all;
        for (const QString &folder : folders)
            all += QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        return all;
    };
    const auto opened = [&] { return QString::fromUtf8(readFile(record)); };

    // Alone, headless as a file manager without a display may start it: it opens the link
    // and leaves no lock, settings or histories behind. The opener does not inherit the
    // platform fallback.
    box.env.remove("QT_QPA_PLATFORM");
    box.env.remove("DISPLAY");
    box.env.remove("WAYLAND_DISPLAY");
    auto alone = box.start({shortcut});
    QVERIFY(alone->waitForFinished(10000));
    QCOMPARE(alone->exitCode(), 0);
    // The record may be written after the program has already ended, so it is waited for instead
    // of read once.
    QVERIFY(waitFor([&] { return !opened().isEmpty(); }));
    // Nothing follows the bar: the variable was removed above, and the opener must not see a value
    // that the program chose for itself.
    QCOMPARE(opened(), url + QStringLiteral("|\n"));
    QCOMPARE(entries(), QStringList());

    // A bad file there: the box text goes to the error output instead of waiting forever.
    auto missing = box.start({box.path("home/none.URL")});
    QVERIFY(missing->waitForFinished(10000));
    QCOMPARE(missing->exitCode(), 1);
    QVERIFY(missing->readAllStandardError().contains("Can't find this shortcut file."));

    // Beside a running window that holds the lock.
    box.env.insert("QT_QPA_PLATFORM", "offscreen");
    auto window = box.start();
    // The window must hold its lock first, or the next start would not run beside anything.
    QVERIFY(waitFor([&] { return QFile::exists(box.lockFile()); }));
    QFile::remove(record);
    auto beside = box.start({shortcut});
    QVERIFY(beside->waitForFinished(10000));
    QCOMPARE(beside->exitCode(), 0);
    QVERIFY(waitFor([&] { return !opened().isEmpty(); }));
    // This time the value was given from outside, so it is passed on to the opener unchanged.
    QCOMPARE(opened(), url + QStringLiteral("|offscreen\n"));
    QCOMPARE(window->state(), QProcess::Running);
    terminate(*window);
}

LW_TEST_MAIN(tst_process)
#include "tst_process.moc"
