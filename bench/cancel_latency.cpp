// Cancel latency at a real display: the program at a private Xvfb, the user's cancel sent
// through XTest (or WM_DELETE_WINDOW for the close box), the end of the run seen from
// outside as the busy pointer going back to the idle one. The baseline, measured in the
// same rounds, is the same program's answer to input when idle: Enter until the pointer
// turns busy.
#include "ServiceStandIn.h"
#include "common/OutputKind.h"
#include "common/modPasswordCryptor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include "XDisplay.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// How measure() sends the cancel: a click at a fixed point of the window, the Escape key, or a
// close request to the window.
enum class Input { Exit, Esc, CloseBox };

struct Path
{
    const char *name;
    const char *scenario;
    const char *way; // "e-mail", "refresh", "browser"
    Input input;
    // Gives the program a private session bus whose daemon is stopped before the first round, so
    // that it accepts a connection but answers nothing.
    bool frozenBus;
};

// The rows are run and printed in this order. The third argument is matched against any part of
// the name: "Exit" selects one row, "Esc" five.
const Path kPaths[] = {
    {"silent request, Exit", "hang", "e-mail", Input::Exit, false},
    {"silent request, Esc", "hang", "e-mail", Input::Esc, false},
    {"silent request, close box", "hang", "e-mail", Input::CloseBox, false},
    {"trickling reply, Esc", "trickle", "e-mail", Input::Esc, false},
    {"browser wait, Esc", "ok", "browser", Input::Esc, false},
    {"token request, Esc", "token-hang", "refresh", Input::Esc, false},
    {"keyring on a frozen bus, Esc", "ok", "browser", Input::Esc, true},
};

// Lets this process's own Qt events run while it waits, which timeUntil() does not do.
void pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Milliseconds until condition holds, or -1 after limitMs.
double timeUntil(const std::function<bool()> &condition, int limitMs)
{
    // The condition is tested before the first sleep, so one that already holds gives nearly 0.
    // Polling every 200 microseconds keeps the error small beside the milliseconds being measured.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return -1;
        QThread::usleep(200);
    }
    return clock.nsecsElapsed() / 1e6;
}

// Takes a copy because sorting reorders it. With an even count the upper of the two middle values
// is used: 10, 20, 30, 40 gives index 2, so 30. No values give -1.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The system picks the port, and the probe lets go of it on return, so that the program can listen
// there itself.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Rounds that timed out leave no value, so a list may be shorter than the number of rounds; main()
// counts the missing cancels from that.
struct Figures
{
    std::vector<double> cancel;
    std::vector<double> baseline;
};

// One start of the program serves all rounds of a path. When the bus or the window does not
// appear, the figures come back empty and main() counts every round as missed.
Figures measure(const Path &path, const QString &program, const QString &display, int rounds)
{
    Figures figures;
    QTemporaryDir dir;
    const auto sub = [&dir](const char *name) { return dir.filePath(QLatin1String(name)); };
    for (const char *name : {"home/Desktop", "config/Corvantis", "data", "runtime", "bin"})
        QDir(dir.path()).mkpath(QLatin1String(name));
    // The XDG rules ask that the runtime folder be open to its owner only.
    QFile::setPermissions(sub("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", sub("home"));
    env.insert("XDG_CONFIG_HOME", sub("config"));
    env.insert("XDG_DATA_HOME", sub("data"));
    env.insert("XDG_RUNTIME_DIR", sub("runtime"));
    env.insert("DISPLAY", display);
    // Keeps the program off the real session bus. Only the frozen-bus path puts an address back,
    // that of its own daemon.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("QT_QPA_PLATFORM");
    {
        QFile opener(sub("bin") + QStringLiteral("/xdg-open"));
        opener.open(QIODevice::WriteOnly);
        opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("PATH", sub("bin") + QLatin1Char(':') + env.value("PATH"));
    }

    QProcess bus;
    if (path.frozenBus) {
        // --nofork keeps the daemon as our direct child, so processId() is the process that the
        // signals below must reach. --print-address=1 sends the address to standard output, where
        // readLine() takes it.
        bus.start(QStringLiteral("dbus-daemon"),
                  {"--session", "--nofork", "--nopidfile", "--print-address=1",
                   "--address=unix:path=" + sub("runtime") + "/test-bus"});
        if (!bus.waitForReadyRead(10000))
            return figures;
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus.readLine()).trimmed());
    }

    ServiceStandIn service(QLatin1String(path.scenario));
    const QString way = QLatin1String(path.way);
    {
        // The block matters: QSettings writes its file at the latest when it is destroyed, so
        // everything is on disk before the program starts.
        QSettings settings(sub("config") + QStringLiteral("/Corvantis/Linkwright.conf"),
                           QSettings::IniFormat);
        settings.setValue("E-Mail", "demo@example.com");
        settings.setValue("Password", ScramblePassword(QStringLiteral("demo"), 0x5A));
        settings.setValue("Save What Index", outputKindNumber(OutputKind::BookmarkFile));
        settings.setValue("File Name", sub("home") + QStringLiteral("/links.html"));
        settings.setValue("Group Name", "Tumblr");
        settings.setValue("HTTP Proxy/Mode", "None");
        settings.setValue("Service/Base URL", service.baseUrl());
        settings.setValue("Service/API Base URL", service.baseUrl());
        // "refresh" and "browser" both use method 1, SignInSettings::Browser. They differ only in
        // the refresh token that each "refresh" round stores below.
        if (way != QLatin1String("e-mail")) {
            settings.setValue("Sign-in/Method", 1);
            settings.setValue("Sign-in/Application Key", "demo-key");
            settings.setValue("Sign-in/Application Secret",
                              ScramblePassword(QStringLiteral("demo-secret"), 0x5A));
            settings.setValue("Sign-in/Redirect Port", freePort());
        }
    }

    XClient x(display);
    QProcess linkwright;
    linkwright.setProcessEnvironment(env);
    linkwright.start(program, QStringList());
    Window main = 0;
    if (timeUntil([&] { return (main = x.programWindow()) != 0; }, 10000) < 0)
        return figures;
    // With a bus, start-up has calls of its own to make there. The longer pause lets them finish,
    // so that the later silence holds up the run and not the start.
    pause(path.frozenBus ? 2000 : 300);
    if (path.frozenBus)
        ::kill(pid_t(bus.processId()), SIGSTOP);
    // Read once: the pointer positions below are offsets from this corner, so the window must stay
    // where it is for all rounds.
    const QRect frame = x.geometry(main);

    for (int round = 0; round < rounds; ++round) {
        if (way == QLatin1String("refresh")) {
            // Each round needs its refresh token again: a cancelled run leaves it alone.
            QSettings settings(sub("config") + QStringLiteral("/Corvantis/Linkwright.conf"),
                               QSettings::IniFormat);
            settings.setValue("Sign-in/Refresh Token",
                              ScramblePassword(QStringLiteral("RT-stored"), 0x5A));
        }
        // Done in every round, because the Exit path clicks at another point, and the pointer's
        // shape depends on what lies under it.
        x.movePointer(frame.topLeft() + QPoint(204, 246));
        pause(50);
        // The reference for the whole round: a different serial means busy, the same one again
        // means the run has ended. It must be read before Enter is sent.
        const unsigned long idle = x.cursorSerial();
        x.focus(main);
        x.key(XK_Return);
        const double busy = timeUntil([&] { return x.cursorSerial() != idle; }, 5000);
        // Well inside the wait: the request is out, or the browser was opened.
        pause(300);
        if (path.input == Input::Exit)
            x.click(frame.topLeft() + QPoint(360, 246));
        else if (path.input == Input::Esc)
            x.key(XK_Escape);
        else
            x.requestClose(main);
        // The clock starts once the input has been sent. After 10 seconds the result is -1, which
        // is left out of the list and so shows up as a missed round.
        const double back = timeUntil([&] { return x.cursorSerial() == idle; }, 10000);
        if (busy >= 0)
            figures.baseline.push_back(busy);
        if (back >= 0)
            figures.cancel.push_back(back);
        pause(100);
    }
    // The program gets 5 seconds to close by itself. On the frozen-bus path the daemon is still
    // stopped at this point and wakes only afterwards.
    x.requestClose(main);
    if (!linkwright.waitForFinished(5000))
        linkwright.kill();
    if (path.frozenBus) {
        ::kill(pid_t(bus.processId()), SIGCONT);
        bus.kill();
        bus.waitForFinished();
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString program = args.value(1);
    const int rounds = args.value(2, QStringLiteral("15")).toInt();
    if (program.isEmpty()) {
        std::fprintf(stderr, "usage: %s PROGRAM [ROUNDS [PATH]]\n", argv[0]);
        return 2;
    }
    XServer server;
    // A short-lived client checks for the extensions first, so that a lack of them ends in one
    // message instead of a table of missed rounds.
    if (server.display.isEmpty() || !XClient(server.display).usable()) {
        std::fprintf(stderr, "cancel latency: no Xvfb with XTest and XFixes\n");
        return 1;
    }
    std::printf("Cancel latency at Xvfb, %d rounds per path (median ms; baseline: Enter until "
                "the pointer turns busy)\n",
                rounds);
    std::printf("%-32s %10s %10s %10s %10s %7s\n", "path", "cancel", "max", "baseline", "ratio",
                "missed");
    bool allWithin = true;
    const QString only = args.value(3); // a part of a path's name: that path alone
    for (const Path &path : kPaths) {
        if (!only.isEmpty() && !QLatin1String(path.name).contains(only))
            continue;
        const Figures figures = measure(path, program, server.display, rounds);
        const double cancel = median(figures.cancel);
        const double baseline = median(figures.baseline);
        // The -1 for an empty list would pass the limit of 100, which is why the verdict also
        // demands that no round was missed. With 15 rounds and 14 cancels, the path fails even if
        // the slowest took 40 ms.
        const double worst = figures.cancel.empty()
                                 ? -1
                                 : *std::max_element(figures.cancel.begin(), figures.cancel.end());
        const int missed = rounds - int(figures.cancel.size());
        allWithin = allWithin && missed == 0 && worst <= 100;
        // The ratio is cancel over baseline: 30 ms against 20 ms prints 1.50. It is 0.00 when no
        // baseline was measured, as the median is then -1.
        std::printf("%-32s %10.1f %10.1f %10.1f %10.2f %7d\n", path.name, cancel, worst, baseline,
                    baseline > 0 ? cancel / baseline : 0.0, missed);
    }
    // The verdict is only printed: the exit code is 0 either way, while 1 and 2 tell that nothing
    // was measured.
    std::printf("every cancel within 100 ms: %s\n", allWithin ? "yes" : "no");
    return 0;
}
