#include "platform/Signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_noted = 0;
// RLIMIT_CORE as we were started with it.
rlimit g_coreLimit{};
bool g_coreLimitKept = false;

void onTerminate(int signal)
{
    g_noted = signal;
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_signalPipe[1], &byte, 1);
}

void onNote(int signal)
{
    g_noted = signal;
}

} // namespace

void ignoreFileSizeLimitSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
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
        if (window->close())
            return;
        // A run is in progress and the window stays until it ends (it then closes, as
        // terminationSignal() says). A box of the run would keep it waiting for a user who
        // may have logged out: it gets the answer of its close box now.
        for (QWidget *box : QApplication::topLevelWidgets())
            if (box != window && box->isVisible() && box->isModal())
                box->close();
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

void noteTerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = onNote;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int terminationSignal()
{
    return g_noted;
}

void endBySignal(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal); // should the signal not end the process after all
}

void forbidCoreDumps()
{
    // Both: the limit stops a plain core file; the flag also stops a core_pattern pipe
    // (systemd-coredump), which the kernel does not hold to the limit, and keeps other
    // processes of the user from reading our memory through ptrace. The hard limit stays,
    // so that the programs we start get theirs back (exec makes them dumpable again).
    if (!g_coreLimitKept && ::getrlimit(RLIMIT_CORE, &g_coreLimit) == 0)
        g_coreLimitKept = true;
    rlimit none{0, g_coreLimitKept ? g_coreLimit.rlim_max : 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void restoreCoreDumpLimit()
{
    if (g_coreLimitKept)
        ::setrlimit(RLIMIT_CORE, &g_coreLimit);
}

CoreDumpLimitLent::CoreDumpLimitLent()
{
    restoreCoreDumpLimit();
}

CoreDumpLimitLent::~CoreDumpLimitLent()
{
    if (!g_coreLimitKept)
        return;
    const rlimit none{0, g_coreLimit.rlim_max};
    ::setrlimit(RLIMIT_CORE, &none);
}
