// The real program at a real X server, as a user meets it: input goes through the X server
// (XTest, and WM_DELETE_WINDOW for the close box), and the window's state is read from
// outside: the busy pointer through XFixes, boxes as new top-level windows, requests at
// the service stand-in. Each case runs with a private session bus and without one. A second
// pass runs the program natively at Wayland, at a weston nested in an Xvfb of its own.
#include "ProgramHome.h"
#include "ServiceStandIn.h"
#include "TestMain.h"
#include "WaitFor.h"
#include "common/OutputKind.h"
#include "common/modPasswordCryptor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "XDisplay.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The program under test; LW_DISPLAY_PROGRAM runs the same cases against another build.
QString program()
{
    const QString other = qEnvironmentVariable("LW_DISPLAY_PROGRAM");
    return other.isEmpty() ? QStringLiteral(LW_BINARY_DIR "/app/linkwright") : other;
}

// How the session bus looks to the program.
enum class Bus {
    Absent,      // no address, no socket in the runtime folder
    Private,     // a dbus-daemon of the test's own
    Silent,      // a socket that accepts and never says a word
    AnswersOnce, // a socket that answers the start-up probe, then never says a word again
    StallsQt,    // a socket that answers each probe, never libdbus's fd negotiation
    Frozen,      // a dbus-daemon stopped with SIGSTOP before the start
    SlowAtStart, // the same, resumed once the window is up
    FreezesLate  // a dbus-daemon stopped once the window is up
};

// What the user does during the run.
enum class Act {
    ExitClick,
    Esc,
    CloseBox,
    ShiftF1,
    StartOnly,
    Finish,
    NoBusLeft,
    Mnemonics,
    ScreenReader,
    LargeFont,
    German,
    BrowserWait,
    ExitDuringFolderWrite,
    ProgramEnvironment, // what the browser that the program starts gets
    TermAtBox,          // SIGTERM while the box at the end of a Create is open
    KillAfterCreate     // SIGKILL once a Create has ended
};

// What a screen reader reads of the program: role, name and states per object.
struct AccessibleNode
{
    QString role, name;
    QStringList states;
};

QList<AccessibleNode> accessibleTree(const QProcessEnvironment &env)
{
    QProcess reader;
    reader.setProcessEnvironment(env);
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LW_SOURCE_DIR "/tests/display/atspi_tree.py"),
                  QStringLiteral("Linkwright")});
    QList<AccessibleNode> nodes;
    if (!reader.waitForFinished(20000))
        return nodes;
    for (const QString &line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n')) {
        const QStringList cells = line.split('\t');
        if (cells.size() == 4)
            nodes.append({cells[1], cells[2], cells[3].split(',', Qt::SkipEmptyParts)});
    }
    return nodes;
}

struct Sandbox : ProgramHome
{
    Sandbox()
    {
        for (const char *sub : {"config/Corvantis", "bin"})
            QDir(dir.path()).mkpath(QLatin1String(sub));
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_ACCESSIBILITY");
        env.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        // The browser the program opens records the address, its session bus and its
        // core-file limit, and comes back with nothing.
        const QString opener = path("bin") + QStringLiteral("/xdg-open");
        QFile script(opener);
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\n"
                         "{ echo \"DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS-unset}\"\n"
                         "  grep '^Max core file size' /proc/self/limits\n"
                         "} > \"$(dirname \"$0\")/opened-environment\"\n"
                         "echo \"$1\" >> \"$(dirname \"$0\")/opened\"\n"
                         "echo \"$XDG_ACTIVATION_TOKEN $DESKTOP_STARTUP_ID\" >> "
                         "\"$(dirname \"$0\")/tokens\"\n");
        script.close();
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("PATH", path("bin") + QLatin1Char(':') + env.value("PATH"));
    }
};

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A socket that accepts connections and never answers them.
struct SilentSocket
{
    int fd = -1;
    std::vector<int> accepted;
    QString path;
    explicit SilentSocket(const QString &where) : path(where)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(where);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(fd, 16) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~SilentSocket()
    {
        for (int client : accepted)
            ::close(client);
        if (fd >= 0)
            ::close(fd);
    }
};

// A socket that answers the hand-shake and Hello of the program's probe as a bus would:
// only the first connection's (then nothing more, to it or to any later one), or every
// connection's that asks as the probe does, so that libdbus, which first asks to pass file
// descriptors, waits for good.
struct AnswersOnceSocket : SilentSocket
{
    std::thread server;
    bool everyProbe = false;
    AnswersOnceSocket(const QString &where, bool every) : SilentSocket(where), everyProbe(every)
    {
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            server = std::thread([this] { serve(); });
        }
    }
    ~AnswersOnceSocket()
    {
        ::shutdown(fd, SHUT_RDWR); // ends the accept
        if (server.joinable())
            server.join();
    }
    void serve()
    {
        for (bool first = true;; first = false) {
            const int client = ::accept(fd, nullptr, nullptr);
            if (client < 0)
                return;
            accepted.push_back(client);
            if (!first && !everyProbe)
                continue;
            QByteArray in;
            const auto readUntil = [&](const std::function<bool()> &enough) {
                char buffer[512];
                while (!enough()) {
                    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                    if (got <= 0)
                        return false;
                    in.append(buffer, got);
                }
                return true;
            };
            if (!readUntil([&] { return in.contains("\r\n"); }))
                continue;
            const QByteArray ok = "OK 0123456789abcdef0123456789abcdef\r\n";
            ::send(client, ok.constData(), size_t(ok.size()), MSG_NOSIGNAL);
            if (!readUntil([&] {
                    const qsizetype begin = in.indexOf("BEGIN\r\n");
                    return in.contains("NEGOTIATE_UNIX_FD") ||
                           (begin >= 0 && in.size() >= begin + 7 + 16);
                }))
                continue;
            if (in.contains("NEGOTIATE_UNIX_FD"))
                continue; // silent until the client hangs up
            // A method return, as far as the caller of a Hello looks.
            const char reply[16] = {'l', 2, 1, 1};
            ::send(client, reply, sizeof reply, MSG_NOSIGNAL);
        }
    }
};

struct DBusDaemon
{
    QProcess process;
    QString address;
    explicit DBusDaemon(const QString &socket)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        process.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                               "--address=unix:path=" + socket});
        if (process.waitForReadyRead(10000))
            address = QString::fromUtf8(process.readLine()).trimmed();
    }
    void signal(int number) const { ::kill(pid_t(process.processId()), number); }
    ~DBusDaemon()
    {
        signal(SIGCONT);
        process.kill();
        process.waitForFinished();
    }
};

// weston nested in a private Xvfb of its own with the x11 backend, so that XTest input
// reaches the compositor as a user's would. Its output is a window on that Xvfb.
struct NestedWeston
{
    XServer x;
    QTemporaryDir runtime;
    QProcess process;
    QString socket;
    Window output = 0;
    QString failure; // why it is not there

    NestedWeston()
    {
        const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        if (weston.isEmpty()) {
            failure = QStringLiteral("weston is not installed (Debian package weston)");
            return;
        }
        if (x.display.isEmpty() || !runtime.isValid()) {
            failure = QStringLiteral("Xvfb for weston did not start");
            return;
        }
        // weston wants a runtime folder of the user's own, mode 0700; root too.
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A black desktop without a panel, so that the windows are what is drawn.
        QFile config(runtime.filePath(QStringLiteral("weston.ini")));
        if (config.open(QIODevice::WriteOnly))
            config.write("[core]\nidle-time=0\n[shell]\nbackground-color=0xff000000\n"
                         "panel-position=none\nlocking=false\nanimation=none\n"
                         "close-animation=none\nstartup-animation=none\nfocus-animation=none\n"
                         // No key repeat: under load a key's release can come late, and the
                         // client would repeat the key (a second Esc presses Exit).
                         "[keyboard]\nrepeat-rate=0\n");
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.remove("WAYLAND_DISPLAY");
        env.remove("WAYLAND_SOCKET");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Its pixman renderer needs no GL of the machine.
        process.start(weston,
                      {"--backend=x11-backend.so", "--use-pixman", "--socket=linkwright-test",
                       "--width=1000", "--height=700", "--config=" + config.fileName()});
        socket = runtime.filePath(QStringLiteral("linkwright-test"));
        XClient client(x.display);
        waitFor(
            [&] {
                if (process.state() == QProcess::NotRunning)
                    return true;
                const std::set<Window> windows = client.mappedWindows();
                output = windows.empty() ? 0 : *windows.begin();
                return output != 0 && QFile::exists(socket);
            },
            15000);
        if (process.state() == QProcess::NotRunning || output == 0 || !QFile::exists(socket)) {
            failure = QStringLiteral("weston did not start: ") +
                      QString::fromLocal8Bit(process.readAll()).right(500);
            return;
        }
        // Its shell client places the windows; give it its moment.
        QTest::qWait(1000);
    }
    ~NestedWeston()
    {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// What the user does at weston.
enum class AtWeston {
    Esc,
    ExitClick,
    CloseBox,
    ShiftF1,
    FinalBox,
    Maximize,
    SecondStart,
    Opener,
    BothDisplays
};

} // namespace

class tst_display : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void userAtTheDisplay_data();
    void userAtTheDisplay();
    void userAtWayland_data();
    void userAtWayland();

private:
    std::unique_ptr<XServer> m_server;
    std::unique_ptr<NestedWeston> m_weston;
};

void tst_display::initTestCase()
{
    m_server = std::make_unique<XServer>();
    if (m_server->display.isEmpty())
        QSKIP("Xvfb is not installed or did not start");
    if (!XClient(m_server->display).usable())
        QSKIP("the X server lacks XTest or XFixes");
}

void tst_display::userAtTheDisplay_data()
{
    QTest::addColumn<Bus>("bus");
    QTest::addColumn<QString>("scenario"); // of the service stand-in
    QTest::addColumn<QString>("way");      // "e-mail", "browser", "refresh"; "folder" output
    QTest::addColumn<Act>("act");

    for (Bus bus : {Bus::Absent, Bus::Private}) {
        const char *suffix = bus == Bus::Absent ? ", no bus" : ", private bus";
        const auto row = [suffix](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QLatin1String(name) + QLatin1String(suffix)));
        };
        row("Exit during a silent request") << bus << "hang"
                                            << "e-mail" << Act::ExitClick;
        row("Esc during a silent request") << bus << "hang"
                                           << "e-mail" << Act::Esc;
        row("close box during a silent request") << bus << "hang"
                                                 << "e-mail" << Act::CloseBox;
        row("Esc during a trickling reply") << bus << "trickle"
                                            << "e-mail" << Act::Esc;
        row("Shift+F1 during a run") << bus << "hang"
                                     << "e-mail" << Act::ShiftF1;
        row("Exit during the token request") << bus << "token-hang"
                                             << "refresh" << Act::ExitClick;
    }
    QTest::newRow("silent bus at start-up") << Bus::Silent << "ok"
                                            << "e-mail" << Act::StartOnly;
    QTest::newRow("frozen bus at start-up") << Bus::Frozen << "ok"
                                            << "e-mail" << Act::StartOnly;
    QTest::newRow("bus silent after the start-up probe") << Bus::AnswersOnce << "ok"
                                                         << "e-mail" << Act::StartOnly;
    QTest::newRow("bus that stalls Qt's own connect") << Bus::StallsQt << "ok"
                                                      << "e-mail" << Act::StartOnly;
    QTest::newRow("the browser gets the bus slow at start and the core limit")
        << Bus::SlowAtStart << "ok"
        << "browser" << Act::ProgramEnvironment;
    QTest::newRow("SIGTERM while the Create's last box is open") << Bus::Absent << "ok"
                                                                 << "folder" << Act::TermAtBox;
    QTest::newRow("SIGKILL after a Create") << Bus::Absent << "ok"
                                            << "folder" << Act::KillAfterCreate;
    QTest::newRow("Esc while the keyring does not answer") << Bus::FreezesLate << "ok"
                                                           << "browser" << Act::Esc;
    QTest::newRow("bus freezes before a folder Create") << Bus::FreezesLate << "ok"
                                                        << "folder" << Act::Finish;
    QTest::newRow("Alt+letters reach the buttons") << Bus::Absent << "ok"
                                                   << "e-mail" << Act::Mnemonics;
    QTest::newRow("a screen reader's view") << Bus::Private << "ok"
                                            << "folder" << Act::ScreenReader;
    QTest::newRow("a 16 pt desktop font") << Bus::Absent << "ok"
                                          << "e-mail" << Act::LargeFont;
    QTest::newRow("LANG=de_DE.UTF-8") << Bus::Absent << "ok"
                                      << "e-mail" << Act::German;
    QTest::newRow("the browser wait's window") << Bus::Absent << "ok"
                                               << "browser" << Act::BrowserWait;
    QTest::newRow("no bus: none left behind") << Bus::Absent << "ok"
                                              << "e-mail" << Act::NoBusLeft;
    QTest::newRow("Exit during a long folder write") << Bus::Absent << "ok"
                                                     << "folder" << Act::ExitDuringFolderWrite;
}

void tst_display::userAtTheDisplay()
{
    QFETCH(Bus, bus);
    QFETCH(QString, scenario);
    QFETCH(QString, way);
    QFETCH(Act, act);

    Sandbox box;
    QVERIFY(box.dir.isValid());
    std::unique_ptr<DBusDaemon> daemon;
    std::unique_ptr<SilentSocket> silent;
    std::unique_ptr<AnswersOnceSocket> answersOnce;
    const QString socket = box.path("runtime") + QStringLiteral("/test-bus");
    if (act == Act::ScreenReader) {
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
            QSKIP("pyatspi is not installed (Debian package python3-pyatspi)");
        // The bus starts the accessibility bus in the sandbox's runtime folder.
        qputenv("XDG_RUNTIME_DIR", box.path("runtime").toLocal8Bit());
        box.env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const auto restoreRuntime = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtime); });
    if (bus == Bus::Private || bus == Bus::Frozen || bus == Bus::SlowAtStart ||
        bus == Bus::FreezesLate) {
        daemon = std::make_unique<DBusDaemon>(socket);
        if (daemon->address.isEmpty())
            QSKIP("dbus-daemon is not installed");
        box.env.insert("DBUS_SESSION_BUS_ADDRESS", daemon->address);
        if (bus == Bus::Frozen || bus == Bus::SlowAtStart)
            daemon->signal(SIGSTOP);
    } else if (bus == Bus::Silent) {
        silent = std::make_unique<SilentSocket>(socket);
        QVERIFY(silent->fd >= 0);
        box.env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
    } else if (bus == Bus::AnswersOnce || bus == Bus::StallsQt) {
        answersOnce = std::make_unique<AnswersOnceSocket>(socket, bus == Bus::StallsQt);
        QVERIFY(answersOnce->fd >= 0);
        box.env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
    }

    // A long write: 20,000 blogs, over a folder of the user's that must survive the Exit.
    const bool longWrite = act == Act::ExitDuringFolderWrite;
    const QString desktop = box.path("home/Desktop");
    const QString top = desktop + QStringLiteral("/Links");
    if (longWrite) {
        QVERIFY(QDir().mkpath(top));
        QFile mine(top + QStringLiteral("/mine.txt"));
        QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("the user's own") == 14);
    }
    ServiceStandIn service(
        scenario, longWrite
                      ? ServiceStandIn::writeManyBlogsAccount(box.path("accounts.json"), 20000, 200)
                      : QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"));
    QVERIFY(service.port() > 0);
    {
        QSettings settings(box.path("config") + QStringLiteral("/Corvantis/Linkwright.conf"),
                           QSettings::IniFormat);
        settings.setValue("E-Mail", "demo@example.com");
        settings.setValue("Password", ScramblePassword(QStringLiteral("demo"), 0x5A));
        const bool folder = way == QLatin1String("folder");
        settings.setValue("Save What Index", outputKindNumber(folder ? OutputKind::ShortcutFolder
                                                                     : OutputKind::BookmarkFile));
        settings.setValue("Create Folder In", box.path("home/Desktop"));
        settings.setValue("Folder Name", "Links");
        settings.setValue("File Name", box.path("home") + QStringLiteral("/links.html"));
        settings.setValue("Group Name", "Tumblr");
        settings.setValue("Service/Base URL", service.baseUrl());
        settings.setValue("Links/Avatars", false);
        settings.setValue("Service/API Base URL", service.baseUrl());
        if (way == QLatin1String("browser") || way == QLatin1String("refresh")) {
            settings.setValue("Sign-in/Method", 1);
            settings.setValue("Sign-in/Application Key", "demo-key");
            settings.setValue("Sign-in/Application Secret",
                              ScramblePassword(QStringLiteral("demo-secret"), 0x5A));
            settings.setValue("Sign-in/Redirect Port", freePort());
        }
        if (way == QLatin1String("refresh"))
            settings.setValue("Sign-in/Refresh Token",
                              ScramblePassword(QStringLiteral("RT-stored"), 0x5A));
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    if (act == Act::LargeFont) {
        // KDE's settings name the desktop's font; Qt reads them itself.
        QFile globals(box.path("config") + QStringLiteral("/kdeglobals"));
        QVERIFY(globals.open(QIODevice::WriteOnly));
        globals.write("[General]\nfont=DejaVu Sans,16,-1,5,50,0,0,0,0,0\n");
        globals.close();
        box.env.insert("XDG_CURRENT_DESKTOP", "KDE");
        box.env.insert("KDE_SESSION_VERSION", "5");
    }
    if (act == Act::BrowserWait) {
        // Started from a launcher that gave a startup id.
        box.env.remove("XDG_ACTIVATION_TOKEN");
        box.env.insert("DESKTOP_STARTUP_ID", "startup-1");
    }
    if (act == Act::German) {
        box.env.remove("LC_ALL");
        box.env.remove("LC_MESSAGES");
        box.env.remove("LANGUAGE");
        box.env.insert("LANG", "de_DE.UTF-8");
    }
    XClient x(m_server->display);
    QVERIFY(x.usable());
    const std::set<Window> before = x.mappedWindows();
    box.env.insert("DISPLAY", m_server->display);
    QProcess linkwright;
    linkwright.setProcessEnvironment(box.env);
    // A core-file limit of the user's own, which the programs started for him keep.
    static rlimit coreLimit{};
    ::getrlimit(RLIMIT_CORE, &coreLimit);
    if (act == Act::ProgramEnvironment) {
        if (coreLimit.rlim_max == 0)
            QSKIP("the hard core-file limit is 0 here");
        coreLimit.rlim_cur = std::min<rlim_t>(coreLimit.rlim_max, 7340032);
        // AddressSanitizer would set the limit to 0 itself before the program starts.
        const QString sanitizer = box.env.value("ASAN_OPTIONS");
        box.env.insert("ASAN_OPTIONS", sanitizer + (sanitizer.isEmpty() ? "" : ":") +
                                           QStringLiteral("disable_coredump=0"));
        linkwright.setProcessEnvironment(box.env);
        linkwright.setChildProcessModifier([] { ::setrlimit(RLIMIT_CORE, &coreLimit); });
    }
    linkwright.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    linkwright.start(program(), QStringList());
    QVERIFY(linkwright.waitForStarted());
    const auto stop = qScopeGuard([&] {
        if (linkwright.state() != QProcess::NotRunning) {
            linkwright.kill();
            linkwright.waitForFinished();
        }
    });

    // Start-up: the window appears in a few seconds, whatever the bus does.
    Window main = 0;
    QElapsedTimer startClock;
    startClock.start();
    QVERIFY2(waitFor([&] { return (main = x.programWindow()) != 0; }, 5000),
             "no window within 5 s");
    if (bus == Bus::AnswersOnce || bus == Bus::StallsQt)
        qInfo("the window came after %lld ms", qlonglong(startClock.elapsed()));
    if (bus == Bus::SlowAtStart)
        daemon->signal(SIGCONT);
    // Boxes are the top-level windows that come beside it.
    const auto boxes = [&] {
        std::set<Window> now = x.mappedWindows();
        for (Window w : before)
            now.erase(w);
        now.erase(main);
        return now;
    };
    const auto closeAndExit = [&] {
        x.requestClose(main);
        return linkwright.waitForFinished(5000) && linkwright.exitCode() == 0;
    };

    if (act == Act::German) {
        // The Proxy dialog through its German letter, under its German title.
        QTest::qWait(300);
        x.focus(main);
        x.chord(XK_Alt_L, XK_r);
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 3000), "Alt+R opened no dialog");
        const Window dialog = *boxes().begin();
        QVERIFY2(waitFor([&] { return x.title(dialog).startsWith(QLatin1String("HTTP-Proxy - ")); },
                         3000),
                 qPrintable(x.title(dialog)));
        x.focus(dialog);
        x.key(XK_Escape);
        QVERIFY2(waitFor([&] { return boxes().empty(); }, 3000), "the dialog stayed");
        // Alt+B: "&Beenden".
        x.focus(main);
        x.chord(XK_Alt_L, XK_b);
        QVERIFY2(linkwright.waitForFinished(5000) && linkwright.exitCode() == 0,
                 "Alt+B did not end the program");
        return;
    }
    if (act == Act::LargeFont) {
        // The design's picture, 16/9 as large.
        QVERIFY2(waitFor([&] { return x.geometry(main).size() == QSize(727, 478); }, 3000),
                 qPrintable(QStringLiteral("%1 x %2")
                                .arg(x.geometry(main).width())
                                .arg(x.geometry(main).height())));
        QVERIFY2(closeAndExit(), "the program did not end after the close box");
        return;
    }
    if (act == Act::StartOnly) {
        QVERIFY2(closeAndExit(), "the program did not end after the close box");
        return;
    }
    if (act == Act::Mnemonics) {
        QTest::qWait(300);
        x.focus(main);
        x.chord(XK_Alt_L, XK_r);
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 3000), "Alt+R opened no Proxy dialog");
        x.focus(*boxes().begin());
        x.key(XK_Escape);
        QVERIFY2(waitFor([&] { return boxes().empty(); }, 3000), "the Proxy dialog stayed");
        x.focus(main);
        x.chord(XK_Alt_L, XK_x);
        QVERIFY2(linkwright.waitForFinished(5000) && linkwright.exitCode() == 0,
                 "Alt+X did not end the program");
        return;
    }
    if (act == Act::NoBusLeft) {
        // A start that has settled, with the keyring asked for the password.
        QTest::qWait(1000);
        QVERIFY2(closeAndExit(), "the program did not end after the close box");
        // An X11 autolaunch leaves its daemon's address here, and the daemon running.
        const QDir launched(box.path("home") + QStringLiteral("/.dbus/session-bus"));
        waitFor([&] { return !launched.entryList(QDir::Files).isEmpty(); }, 500);
        const QStringList files = launched.entryList(QDir::Files);
        for (const QString &name : files) {
            QSettings record(launched.filePath(name), QSettings::IniFormat);
            const int pid = record.value("DBUS_SESSION_BUS_PID").toInt();
            if (pid > 0)
                ::kill(pid, SIGTERM);
        }
        QVERIFY2(files.isEmpty(), "a session bus was autolaunched and outlived the program");
        return;
    }

    // Let the keyring's first answer come before the bus stops.
    QTest::qWait(bus == Bus::FreezesLate ? 2000 : 300);
    if (bus == Bus::FreezesLate)
        daemon->signal(SIGSTOP);

    const QRect frame = x.geometry(main);
    const QString settingsFile = box.path("config") + QStringLiteral("/Corvantis/Linkwright.conf");
    const bool edits = act == Act::TermAtBox || act == Act::KillAfterCreate;
    if (edits) {
        // An edit that only a save keeps: "Links" becomes "Links2".
        x.click(frame.topLeft() + QPoint(300, 126));
        // The field takes the focus before the keys come, also on a loaded machine.
        QTest::qWait(300);
        x.key(XK_End);
        x.key(XK_2);
        QTest::qWait(300);
    }
    // What a save leaves: the folder name in its history and in the settings.
    const auto saved = [&] {
        QFile history(box.path("data") +
                      QStringLiteral("/Corvantis/Linkwright/Folder Name History.DAT"));
        const bool inHistory =
            history.open(QIODevice::ReadOnly) && history.readAll().split('\0').contains("Links2");
        return inHistory &&
               QSettings(settingsFile, QSettings::IniFormat).value("Folder Name").toString() ==
                   QLatin1String("Links2");
    };
    // The pointer rests on a plain part of the window, so its shape says busy or idle.
    x.movePointer(frame.topLeft() + QPoint(204, 246));
    QTest::qWait(100);
    const unsigned long idle = x.cursorSerial();
    x.focus(main);
    x.key(XK_Return);
    // The browser wait's window comes at once, and with it the arrow.
    QVERIFY2(waitFor([&] { return x.cursorSerial() != idle || !boxes().empty(); }, 5000),
             "the run did not start");

    if (act == Act::ScreenReader) {
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 8000), "the Create never ended");
        QList<AccessibleNode> tree;
        const auto find = [&](const QString &role, const QString &name) -> const AccessibleNode * {
            for (const AccessibleNode &node : tree)
                if (node.role == role && node.name.startsWith(name))
                    return &node;
            return nullptr;
        };
        QVERIFY2(waitFor(
                     [&] {
                         tree = accessibleTree(box.env);
                         return find(QStringLiteral("label"), QStringLiteral("Folder with"));
                     },
                     10000),
                 "no box on the accessibility bus");
        // The main window is a window, not a filler.
        QVERIFY(find(QStringLiteral("frame"), QStringLiteral("Linkwright")));
        QVERIFY(!find(QStringLiteral("filler"), QStringLiteral("Linkwright")));
        // The picked paths can be read, not edited; the typed fields can be edited.
        for (const char *name : {"Create folder in", "File name"}) {
            const AccessibleNode *field = find(QStringLiteral("text"), QLatin1String(name));
            QVERIFY2(field && !field->states.contains(QStringLiteral("editable")), name);
        }
        const AccessibleNode *email = find(QStringLiteral("text"), QStringLiteral("E-Mail"));
        QVERIFY(email && email->states.contains(QStringLiteral("editable")));
        // The box says what happened before it reads out the path.
        const AccessibleNode *news = find(QStringLiteral("label"), QStringLiteral("Folder with"));
        QVERIFY2(news->name.endsWith(box.path("home/Desktop") + QStringLiteral("/Links")),
                 qPrintable(news->name));
        x.focus(*boxes().begin());
        x.key(XK_Escape);
        QVERIFY2(waitFor([&] { return boxes().empty(); }, 3000), "the box did not close");
        QVERIFY2(closeAndExit(), "the program did not end within 5 s");
        return;
    }
    if (act == Act::BrowserWait) {
        // The browser was asked, and a window beside the main one offers the address; its
        // Cancel (Esc) ends the wait, quietly.
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 5000), "no window during the wait");
        const Window wait = *boxes().begin();
        QCOMPARE(x.title(wait), QStringLiteral("Sign in with the browser"));
        // It waits for the user: the arrow, though the run goes on behind it.
        QVERIFY2(waitFor([&] { return x.cursorSerial() == idle; }, 2000),
                 "a wait cursor over the browser wait's window");
        QVERIFY(waitFor([&] { return QFile::exists(box.path("bin") + QStringLiteral("/opened")); },
                        3000));
        // The browser got the token that the desktop gave our start.
        QFile tokens(box.path("bin") + QStringLiteral("/tokens"));
        QVERIFY(tokens.open(QIODevice::ReadOnly));
        QCOMPARE(tokens.readLine().trimmed(), QByteArray("startup-1 startup-1"));
        QCOMPARE(x.title(main), QStringLiteral("Linkwright - Waiting for the browser"));
        x.focus(wait);
        x.key(XK_Escape);
        QVERIFY2(waitFor([&] { return x.cursorSerial() == idle; }, 3000),
                 "still busy after Cancel in the wait's window");
        QVERIFY2(waitFor([&] { return boxes().empty(); }, 3000), "a window stayed after Cancel");
        QVERIFY2(waitFor([&] { return x.title(main) == QLatin1String("Linkwright"); }, 2000),
                 qPrintable(x.title(main)));
        QVERIFY2(closeAndExit(), "the program did not end after the close box");
        return;
    }
    if (act == Act::ExitDuringFolderWrite) {
        // "Folder already exist. Delete it?": yes. Then the new folder fills up.
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 8000), "no question came");
        x.focus(*boxes().begin());
        x.key(XK_Return);
        const auto writing = [&] {
            for (const QString &name :
                 QDir(desktop).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
                if (QFileInfo::exists(desktop + '/' + name + QStringLiteral("/Blog 100")))
                    return true;
            return false;
        };
        QVERIFY2(waitFor(writing, 20000), "the folder was never written");
        QElapsedTimer sinceExit;
        sinceExit.start();
        x.click(frame.topLeft() + QPoint(360, 246));
        QVERIFY2(waitFor([&] { return x.cursorSerial() == idle; }, 10000),
                 "the window was still busy 10 s after Exit");
        const qint64 toIdle = sinceExit.elapsed();
        // Exit again, now that nothing runs: the program ends.
        sinceExit.restart();
        x.click(frame.topLeft() + QPoint(360, 246));
        QVERIFY2(linkwright.waitForFinished(10000), "the program did not end after Exit");
        const qint64 toEnd = sinceExit.elapsed();
        qInfo("Exit during the write: idle after %lld ms; the second Exit ended it after %lld ms",
              toIdle, toEnd);
        QVERIFY2(toIdle < 1000, qPrintable(QString::number(toIdle)));
        QVERIFY2(toEnd < 1000, qPrintable(QString::number(toEnd)));
        QCOMPARE(linkwright.exitCode(), 0);
        // The old folder as it was, and nothing of the new one beside it.
        QCOMPARE(QDir(desktop).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Links"});
        QCOMPARE(QDir(top).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"mine.txt"});
        return;
    }
    if (act == Act::ProgramEnvironment) {
        // The bus only came late; the browser gets it all the same, and the core-file limit
        // the program was started with.
        const QString recorded = box.path("bin") + QStringLiteral("/opened-environment");
        QVERIFY2(waitFor([&] { return QFileInfo(recorded).size() > 0; }, 8000),
                 "the browser was not started");
        QTest::qWait(200);
        QFile file(recorded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        const QList<QByteArray> limits = lines.value(1).mid(26).simplified().split(' ');
        // Both in one line, so that a failure shows both.
        QCOMPARE(lines.value(0) + ", core " + limits.value(0),
                 "DBUS_SESSION_BUS_ADDRESS=" + daemon->address.toUtf8() + ", core " +
                     QByteArray::number(qulonglong(coreLimit.rlim_cur)));
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 5000), "no window during the wait");
        x.focus(*boxes().begin());
        x.key(XK_Escape);
        // The pointer is the arrow while the wait's window is up: the run's end shows in the
        // title.
        QVERIFY2(waitFor([&] { return boxes().empty(); }, 3000), "a window stayed after Cancel");
        QVERIFY2(waitFor([&] { return x.title(main) == QLatin1String("Linkwright"); }, 3000),
                 qPrintable(x.title(main)));
        QVERIFY2(closeAndExit(), "the program did not end after the close box");
        return;
    }
    if (act == Act::TermAtBox) {
        // A logout while the run waits for the user: the box goes, the run ends, and the
        // program saves and ends, before the session's SIGKILL comes.
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 8000), "the Create never ended");
        QVERIFY2(waitFor(
                     [&] {
                         return QFileInfo::exists(box.path("home/Desktop") +
                                                  QStringLiteral("/Links2"));
                     },
                     5000),
                 qPrintable("the box came, but not the folder: " +
                            QDir(box.path("home/Desktop"))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                .join(QLatin1Char(','))));
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(linkwright.processId()), SIGTERM);
        QVERIFY2(linkwright.waitForFinished(5000), "the program outlived the SIGTERM by 5 s");
        qInfo("ended %lld ms after the SIGTERM", qlonglong(clock.elapsed()));
        QCOMPARE(linkwright.exitStatus(), QProcess::NormalExit);
        QVERIFY2(saved(), "the history or the settings lost the run's folder name");
        return;
    }
    if (act == Act::KillAfterCreate) {
        // The run is over once its box is answered; a kill from then on loses nothing.
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 8000), "the Create never ended");
        x.focus(*boxes().begin());
        x.key(XK_Escape);
        QVERIFY2(waitFor([&] { return boxes().empty(); }, 3000), "the box did not close");
        waitFor(saved, 3000);
        linkwright.kill();
        QVERIFY(linkwright.waitForFinished(5000));
        QVERIFY2(saved(), "the history or the settings lost the run's folder name");
        return;
    }
    if (act == Act::Finish) {
        // A folder Create ends with the offer to open the folder, and the window idle.
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 8000), "the Create never ended");
        QVERIFY(QFileInfo::exists(box.path("home/Desktop") + QStringLiteral("/Links")));
        // The box waits for the user: the arrow, though the run is not over until it closes.
        QVERIFY2(waitFor([&] { return x.cursorSerial() == idle; }, 2000),
                 "a wait cursor over the box");
        x.focus(*boxes().begin());
        x.key(XK_Escape);
        QVERIFY2(waitFor([&] { return boxes().empty(); }, 3000), "the box did not close");
        QVERIFY2(closeAndExit(), "the program did not end within 5 s");
        return;
    }

    // The run is under way: its request is at the stand-in (with a frozen bus it waits
    // for the keyring before that).
    if (bus != Bus::FreezesLate)
        QVERIFY(waitFor([&] { return !service.requests().isEmpty(); }, 5000));
    QTest::qWait(200);

    // The title says what the run is doing.
    if (way == QLatin1String("e-mail"))
        QVERIFY2(waitFor([&] { return x.title(main) == QLatin1String("Linkwright - Signing in"); },
                         2000),
                 qPrintable(x.title(main)));
    if (act == Act::ShiftF1) {
        x.key(XK_F1, true);
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 3000), "no About box during the run");
        // No window manager gives the box the focus: the user's click would.
        x.focus(*boxes().begin());
        x.key(XK_Escape);
        QVERIFY2(waitFor([&] { return boxes().empty(); }, 3000), "the About box did not close");
        x.focus(main);
        x.key(XK_Escape);
    } else if (act == Act::ExitClick) {
        x.click(frame.topLeft() + QPoint(360, 246));
    } else if (act == Act::Esc) {
        x.key(XK_Escape);
    } else {
        x.requestClose(main);
    }
    // Back to idle at once, quietly: the user asked for it.
    QVERIFY2(waitFor([&] { return x.cursorSerial() == idle; }, 2000),
             "the window was still busy 2 s after the cancel");
    QTest::qWait(300);
    QVERIFY2(boxes().empty(), "a box answered the user's own cancel");
    QVERIFY2(waitFor([&] { return x.title(main) == QLatin1String("Linkwright"); }, 2000),
             qPrintable(x.title(main)));
    QVERIFY(linkwright.state() == QProcess::Running);
    QVERIFY2(closeAndExit(), "the program did not end after the close box");
}

void tst_display::userAtWayland_data()
{
    QTest::addColumn<AtWeston>("act");
    QTest::newRow("Esc during a silent request") << AtWeston::Esc;
    QTest::newRow("Exit during a silent request") << AtWeston::ExitClick;
    QTest::newRow("close box during a silent request") << AtWeston::CloseBox;
    QTest::newRow("Shift+F1 during a run") << AtWeston::ShiftF1;
    QTest::newRow("a Create's final box, held 10 s") << AtWeston::FinalBox;
    QTest::newRow("the maximize button") << AtWeston::Maximize;
    QTest::newRow("a second start") << AtWeston::SecondStart;
    QTest::newRow("a shortcut's box") << AtWeston::Opener;
    QTest::newRow("X11 beside Wayland: the window takes X11") << AtWeston::BothDisplays;
}

// The program natively at Wayland (qt6-wayland), with no X11 beside it. What it does is read
// from its own Wayland log (WAYLAND_DEBUG) and from the pixels of weston's output.
void tst_display::userAtWayland()
{
    QFETCH(AtWeston, act);
    if (!m_weston)
        m_weston = std::make_unique<NestedWeston>();
    if (!m_weston->failure.isEmpty())
        QSKIP(qPrintable(m_weston->failure));
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platforms/libqwayland-generic.so")))
        QSKIP("Qt's Wayland plugin is not installed (Debian package qt6-wayland)");

    Sandbox box;
    QVERIFY(box.dir.isValid());
    std::unique_ptr<DBusDaemon> daemon;
    if (act == AtWeston::SecondStart) {
        daemon = std::make_unique<DBusDaemon>(box.path("runtime") + QStringLiteral("/test-bus"));
        if (daemon->address.isEmpty())
            QSKIP("dbus-daemon is not installed");
        box.env.insert("DBUS_SESSION_BUS_ADDRESS", daemon->address);
    }
    ServiceStandIn service(act == AtWeston::FinalBox ? QStringLiteral("ok")
                                                     : QStringLiteral("hang"));
    QVERIFY(service.port() > 0);
    {
        QSettings settings(box.path("config") + QStringLiteral("/Corvantis/Linkwright.conf"),
                           QSettings::IniFormat);
        settings.setValue("E-Mail", "demo@example.com");
        settings.setValue("Password", ScramblePassword(QStringLiteral("demo"), 0x5A));
        settings.setValue("Save What Index", 0);
        settings.setValue("Create Folder In", box.path("home/Desktop"));
        settings.setValue("Folder Name", "Links");
        settings.setValue("Service/Base URL", service.baseUrl());
        settings.setValue("Links/Avatars", false);
        settings.setValue("Service/API Base URL", service.baseUrl());
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    box.env.remove("DISPLAY");
    box.env.insert("WAYLAND_DISPLAY", m_weston->socket);
    box.env.insert("WAYLAND_DEBUG", "client");
    // A theme whose wait cursor is animated, as GNOME's is.
    box.env.insert("XCURSOR_THEME", "Adwaita");
    box.env.insert("XCURSOR_SIZE", "24");
    // Qt's Wayland client leaves libxkbcommon's and libwayland's memory to the exit, from a
    // plugin unloaded by then: the leak check is the X11 pass's, where ours would show.
    if (box.env.contains("ASAN_OPTIONS"))
        box.env.insert("ASAN_OPTIONS", box.env.value("ASAN_OPTIONS") + ":detect_leaks=0");

    XClient x(m_weston->x.display);
    QVERIFY(x.usable());
    const Window output = m_weston->output;
    const QPoint away(998, 698); // the output's corner, where no window is placed
    // Out of the output and back, so that weston follows the pointer there.
    x.movePointer(QPoint(1010, 750));
    QTest::qWait(50);
    x.movePointer(away);
    x.focus(output);

    const QString log = box.path("wayland.log");
    const auto logText = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The program's top-level windows now open: made less destroyed.
    const auto toplevels = [&] {
        const QString text = QString::fromLatin1(logText());
        static const QRegularExpression destroyed(
            QStringLiteral(R"(-> xdg_toplevel@\d+\.destroy\(\))"));
        int open = int(text.count(QStringLiteral(".get_toplevel(")));
        for (auto match = destroyed.globalMatch(text); match.hasNext(); match.next())
            --open;
        return open;
    };

    if (act == AtWeston::BothDisplays) {
        // As at a GNOME desktop with XWayland: the window and the opener's rule, X11 first.
        box.env.insert("XDG_SESSION_TYPE", "wayland");
        box.env.insert("DISPLAY", m_weston->x.display);
    }
    QProcess linkwright;
    linkwright.setProcessEnvironment(box.env);
    linkwright.setStandardErrorFile(log);
    const QString missing = box.path("home") + QStringLiteral("/missing.URL");
    linkwright.start(program(), act == AtWeston::Opener ? QStringList{missing} : QStringList());
    QVERIFY(linkwright.waitForStarted());
    const auto stop = qScopeGuard([&] {
        if (linkwright.state() != QProcess::NotRunning) {
            linkwright.kill();
            linkwright.waitForFinished();
        }
    });
    if (act == AtWeston::BothDisplays) {
        QVERIFY2(waitFor([&] { return x.programWindow() != 0; }, 8000), "no window at X11");
        QCOMPARE(toplevels(), 0);
        x.requestClose(x.programWindow());
        QVERIFY(linkwright.waitForFinished(5000));
        QCOMPARE(linkwright.exitCode(), 0);
        return;
    }
    QVERIFY2(waitFor([&] { return toplevels() >= 1; }, 8000), "no window within 8 s");
    // Every window names the desktop entry, the shortcut's box too.
    QVERIFY2(waitFor([&] { return logText().contains(".set_app_id("); }, 3000), "no app id");
    const QByteArray text = logText();
    QVERIFY2(!text.contains("set_app_id(\"linkwright\")"), "the app id is not the desktop file's");
    QVERIFY(text.contains("set_app_id(\"com.corvantis.Linkwright\")"));
    if (act == AtWeston::Opener) {
        // The key once the box has the keyboard.
        QVERIFY(waitFor([&] { return logText().contains(".enter("); }, 3000));
        QTest::qWait(300);
        x.key(XK_Escape);
        QVERIFY2(linkwright.waitForFinished(5000), "the box did not close");
        QCOMPARE(linkwright.exitCode(), 1);
        return;
    }

    // Where the window is: weston places it at random. Qt's frame at Wayland: 30 pixels of
    // title above, 3 at each side; its buttons at the right of the title.
    QTest::qWait(700);
    QRect frame = x.topEdge(output);
    QVERIFY2(
        frame.width() > 300,
        qPrintable(
            QStringLiteral("%1 at %2,%3").arg(frame.width()).arg(frame.left()).arg(frame.top())));
    const auto content = [&](QPoint at) { return frame.topLeft() + QPoint(3, 30) + at; };
    const auto exitEnds = [&] {
        x.click(content(QPoint(360, 246)));
        const bool ended = linkwright.waitForFinished(5000);
        return ended && linkwright.exitStatus() == QProcess::NormalExit &&
               linkwright.exitCode() == 0;
    };

    if (act == AtWeston::Maximize) {
        const int width = frame.width();
        // No crash, whether the window grows or the button is not there.
        x.click(QPoint(frame.right() - 40, frame.top() + 15));
        QTest::qWait(1500);
        QVERIFY2(linkwright.state() == QProcess::Running, "maximize ended the program");
        x.movePointer(away);
        QTest::qWait(300);
        frame = x.topEdge(output);
        if (frame.width() != width) {
            // It grew: the same button takes it back to its own size.
            x.click(QPoint(frame.right() - 40, frame.top() + 15));
            QTest::qWait(1500);
            QVERIFY2(linkwright.state() == QProcess::Running, "restore ended the program");
            x.movePointer(away);
            QTest::qWait(300);
            frame = x.topEdge(output);
            QCOMPARE(frame.width(), width);
        }
        QVERIFY2(exitEnds(), "the program did not end after Exit");
        return;
    }
    if (act == AtWeston::SecondStart) {
        QVERIFY(waitFor(
            [&] {
                return QDBusConnection::connectToBus(daemon->address, "tst-display-watch")
                    .interface()
                    ->isServiceRegistered(QStringLiteral("com.corvantis.Linkwright"))
                    .value();
            },
            5000));
        QDBusConnection::disconnectFromBus("tst-display-watch");
        // Another program's window takes the focus.
        QProcess other;
        other.setProcessEnvironment(box.env);
        other.setStandardErrorFile(QProcess::nullDevice());
        other.start(QStandardPaths::findExecutable(QStringLiteral("weston-simple-shm")),
                    QStringList());
        const auto stopOther = qScopeGuard([&] {
            other.kill();
            other.waitForFinished();
        });
        QVERIFY(other.waitForStarted());
        QTest::qWait(1000);
        // A start from GNOME's shell at Debian 12 brings the startup id alone.
        QProcessEnvironment env = box.env;
        env.remove("XDG_ACTIVATION_TOKEN");
        env.insert("DESKTOP_STARTUP_ID", "linkwright-test-token");
        env.remove("WAYLAND_DEBUG");
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program(), QStringList());
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        // Nobody confirmed that it came forward: the words say so.
        QCOMPARE(second.readAllStandardOutput(),
                 QByteArray("Linkwright is already running: its window was asked to come "
                            "forward.\n"));
        // Where the compositor offers xdg-activation, the startup id went to it as the token.
        if (logText().contains("\"xdg_activation_v1\""))
            QVERIFY2(logText().contains("activate(\"linkwright-test-token\""),
                     "the startup id was not used as the activation token");
        ::kill(pid_t(linkwright.processId()), SIGTERM);
        QVERIFY(linkwright.waitForFinished(5000));
        QCOMPARE(linkwright.exitCode(), 0);
        return;
    }

    // A run, with the pointer resting on the window.
    x.movePointer(content(QPoint(204, 246)));
    x.focus(output);
    x.key(XK_Return);
    if (act == AtWeston::FinalBox) {
        QVERIFY2(waitFor([&] { return toplevels() >= 2; }, 10000), "the Create never ended");
        QVERIFY(QFileInfo::exists(box.path("home/Desktop") + QStringLiteral("/Links")));
        // Held, with no input, where Qt 6.4's client died of the wait cursor's animation.
        x.movePointer(content(QPoint(204, 246)));
        QTest::qWait(1000);
        const qsizetype heldFrom = logText().size();
        QTest::qWait(9000);
        QVERIFY2(linkwright.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the program died over the box (%1, status %2)")
                                .arg(linkwright.exitStatus() == QProcess::CrashExit
                                         ? QStringLiteral("signal")
                                         : QStringLiteral("exit"))
                                .arg(linkwright.exitCode())));
        // The arrow does not change; an animated wait cursor draws its next picture on
        // every frame of the pointer's surface.
        const QString all = QString::fromLatin1(logText());
        const QString held = all.mid(heldFrom);
        static const QRegularExpression cursor(
            QStringLiteral(R"(-> wl_pointer@\d+\.set_cursor\(\d+, (wl_surface@\d+),)"));
        QSet<QString> surfaces;
        for (auto match = cursor.globalMatch(all); match.hasNext();)
            surfaces.insert(match.next().captured(1));
        int pictures = 0;
        for (const QString &surface : surfaces)
            pictures += int(held.count(QStringLiteral("-> %1.attach(").arg(surface)));
        QVERIFY2(pictures <= 5, qPrintable(QStringLiteral("%1 pictures of the pointer in 9 s "
                                                          "while the box waited: a wait cursor")
                                               .arg(pictures)));
        x.key(XK_Escape);
        QVERIFY2(waitFor([&] { return toplevels() == 1; }, 3000), "the box did not close");
        QVERIFY2(exitEnds(), "the program did not end after Exit");
        return;
    }
    QVERIFY2(waitFor([&] { return !service.requests().isEmpty(); }, 5000), "the run did not start");
    QTest::qWait(300);
    if (act == AtWeston::ShiftF1) {
        x.key(XK_F1, true);
        QVERIFY2(waitFor([&] { return toplevels() == 2; }, 3000), "no About box during the run");
        QVERIFY(logText().contains("set_title(\"About "));
        // Weston hands the new window the keyboard a moment after it maps it, later still on
        // a loaded machine; an Esc before that would cancel the run in the main window.
        QTest::qWait(1500);
        x.key(XK_Escape);
        QVERIFY2(waitFor([&] { return toplevels() == 1; }, 8000), "the About box did not close");
        QTest::qWait(300);
        x.key(XK_Escape);
    } else if (act == AtWeston::Esc) {
        x.key(XK_Escape);
    } else if (act == AtWeston::ExitClick) {
        x.click(content(QPoint(360, 246)));
    } else {
        x.click(QPoint(frame.right() - 17, frame.top() + 15));
    }
    // Back to idle, quietly: no box, still running, and Exit now ends it.
    QTest::qWait(1000);
    QVERIFY2(linkwright.state() == QProcess::Running, "the cancel ended the program");
    QCOMPARE(toplevels(), 1);
    QVERIFY2(exitEnds(), "Exit did not end the program: the run was not cancelled");
}

LW_TEST_MAIN(tst_display)
#include "tst_display.moc"
