#include "app/modMain.h"

#include "app/frmMain.h"
#include "platform/QtUserInterface.h"
#include "platform/Signals.h"
#include "platform/StartupGuard.h"
#include "platform/modRibbolt.h"
#include "platform/txSupport.h"

#include <QApplication>
#include <QSocketNotifier>
#ifdef LINKWRIGHT_START_PROBE
#include <QTimer>
#endif
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_signalPipe[1], &byte, 1);
}

void fatalToExit(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    // Qt's fatal errors (no display, say) end the process with a plain failure code
    // rather than an abort and a core dump.
    if (type == QtFatalMsg)
        std::_Exit(EXIT_FAILURE);
}

// A termination request (logout, kill) is a close request like the close box.
void routeTerminationTo(QWidget *window)
{
    sigset_t termination;
    sigemptyset(&termination);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&termination, signal);
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        pthread_sigmask(SIG_UNBLOCK, &termination, nullptr);
        return;
    }
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        window->close();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    action.sa_mask = termination;
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &termination, nullptr);
}

// Held back until the window can take them as a close request; a logout that comes
// during start-up is then still a clean close.
void holdTerminationSignals()
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

} // namespace

int Main(int argc, char **argv)
{
    ignoreFileSizeLimitSignal();
    holdTerminationSignals();
    qInstallMessageHandler(fatalToExit);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvantis"));
    QApplication::setApplicationName(QStringLiteral("Linkwright"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvantis.Linkwright"));
    qInstallMessageHandler(nullptr);

    txRegisterAppPath();
    if (!txIsInIDE())
        txSetWindowResIconAll(txGetThunderMainHandle(), QStringLiteral("A_MAIN"));

    // Held until the process ends.
    static StartupGuard StartupGuard;
    if (!StartupGuard.startCheck(AppGuid))
        return 0;

    ToolbarShow();
    QtUserInterface ui;
    frmMain window(ui);
    routeTerminationTo(&window);
    window.show();
#ifdef LINKWRIGHT_START_PROBE
    // Start-up timing build only (bench/): leave as soon as the window is up.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
#endif
    return app.exec();
}
