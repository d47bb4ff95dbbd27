#pragma once

class QWidget;

// A file-size limit (ulimit -f) must make a write fail with EFBIG, which the writers
// report, rather than end the process with SIGXFSZ and lose the run's histories.
void ignoreFileSizeLimitSignal();

// SIGTERM, SIGINT and SIGHUP wait (blocked) from here until routeTerminationTo, so a
// logout during start-up is not lost and does not kill the process half set up.
void holdTerminationSignals();

// From now on a termination request (logout, kill) is a close request of window, as the
// close box would make it. Signals held by holdTerminationSignals arrive now. A window that
// refuses the close (a run is in progress) must close when the run ends: the request stays
// in terminationSignal(), and the run's open boxes are closed, as their close box would.
void routeTerminationTo(QWidget *window);

// For a run with no window: from now on SIGTERM, SIGINT and SIGHUP only take note, and the
// run asks terminationSignal() at its next check.
void noteTerminationSignals();
// The termination request that came, in either way; 0 until one came.
int terminationSignal();

// Ends the process by signal, as if it had not been caught, so that a shell or a script
// sees the interruption for what it was.
[[noreturn]] void endBySignal(int signal);

// The window holds the password, the tokens and the application secret in memory: no
// core file may carry them to the disk or to a crash reporter.
void forbidCoreDumps();

// In a program we start, between fork and exec: the core-file limit we were started with,
// which is the user's and not ours to take away. Async-signal-safe.
void restoreCoreDumpLimit();

// While one lives, our own limit is the one we were started with: for a start where no
// code runs between fork and exec (a detached start).
class CoreDumpLimitLent
{
public:
    CoreDumpLimitLent();
    ~CoreDumpLimitLent();
    CoreDumpLimitLent(const CoreDumpLimitLent &) = delete;
    CoreDumpLimitLent &operator=(const CoreDumpLimitLent &) = delete;
};
