/*
 * Waits by running a Qt event loop that a timer interrupts every 20 ms to look at the condition,
 * the time limit and the stop check. StopCheck puts its function in one static slot, which
 * stopRequested reads.
 */
#include "platform/UserWait.h"

#include <QElapsedTimer>
#include <QTimer>

namespace UserWait {

namespace {
std::function<bool()> &currentCheck()
{
    static std::function<bool()> check;
    return check;
}
} // namespace

StopCheck::StopCheck(std::function<bool()> check)
{
    currentCheck() = std::move(check);
}

StopCheck::~StopCheck()
{
    currentCheck() = nullptr;
}

bool stopRequested()
{
    const auto &check = currentCheck();
    return check && check();
}

bool Wait::run(const std::function<bool()> &done, int msecs, Stop stop)
{
    QElapsedTimer clock;
    clock.start();
    const auto over = [&] {
        return (stop == Stop::Honoured && stopRequested()) || clock.elapsed() >= msecs;
    };
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &m_loop, [&] {
        if (done() || over())
            m_loop.quit();
    });
    // done() is asked before over(), so a condition met right at the deadline still counts as
    // success.
    while (!done()) {
        if (over())
            return false;
        tick.start();
        m_loop.exec();
        tick.stop();
    }
    return true;
}

} // namespace UserWait
