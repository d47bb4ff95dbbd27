// The real program at a real X server, as a user meets it: input goes through the X server
// (XTest, and WM_DELETE_WINDOW for the close box), and the window's state is read from
// outside: the busy pointer through XFixes, boxes as new top-level windows, requests at
// the service stand-in. Each case runs with a private session bus and without one.
#include "ProgramHome.h"
#include "ServiceStandIn.h"
#include "TestMain.h"
#include "WaitFor.h"
#include "common/OutputKind.h"
#include "common/modPasswordCryptor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "XDisplay.h"

#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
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
    Absent,     // no address, no socket in the runtime folder
    Private,    // a dbus-daemon of the test's own
    Silent,     // a socket that accepts and never says a word
    Frozen,     // a dbus-daemon stopped with SIGSTOP before the start
    FreezesLate // a dbus-daemon stopped once the window is up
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
    BrowserWait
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
        // The browser the program opens records the address and comes back with nothing.
        const QString opener = path("bin") + QStringLiteral("/xdg-open");
        QFile script(opener);
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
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

} // namespace

class tst_display : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void userAtTheDisplay_data();
    void userAtTheDisplay();

private:
    std::unique_ptr<XServer> m_server;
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
    if (bus == Bus::Private || bus == Bus::Frozen || bus == Bus::FreezesLate) {
        daemon = std::make_unique<DBusDaemon>(socket);
        if (daemon->address.isEmpty())
            QSKIP("dbus-daemon is not installed");
        box.env.insert("DBUS_SESSION_BUS_ADDRESS", daemon->address);
        if (bus == Bus::Frozen)
            daemon->signal(SIGSTOP);
    } else if (bus == Bus::Silent) {
        silent = std::make_unique<SilentSocket>(socket);
        QVERIFY(silent->fd >= 0);
        box.env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
    }

    ServiceStandIn service(scenario);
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
    QVERIFY2(waitFor([&] { return (main = x.programWindow()) != 0; }, 5000),
             "no window within 5 s");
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
    // The pointer rests on a plain part of the window, so its shape says busy or idle.
    x.movePointer(frame.topLeft() + QPoint(204, 246));
    QTest::qWait(100);
    const unsigned long idle = x.cursorSerial();
    x.focus(main);
    x.key(XK_Return);
    QVERIFY2(waitFor([&] { return x.cursorSerial() != idle; }, 5000), "the run did not start");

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
        QVERIFY(waitFor([&] { return QFile::exists(box.path("bin") + QStringLiteral("/opened")); },
                        3000));
        QVERIFY(x.title(main).startsWith(
            QLatin1String("Linkwright - Waiting for the approval in the browser")));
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
    if (act == Act::Finish) {
        // A folder Create ends with the offer to open the folder, and the window idle.
        QVERIFY2(waitFor([&] { return !boxes().empty(); }, 8000), "the Create never ended");
        QVERIFY(QFileInfo::exists(box.path("home/Desktop") + QStringLiteral("/Links")));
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
        QVERIFY2(waitFor(
                     [&] {
                         return x.title(main).startsWith(
                             QLatin1String("Linkwright - Signing in at ") + service.baseUrl());
                     },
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

LW_TEST_MAIN(tst_display)
#include "tst_display.moc"
