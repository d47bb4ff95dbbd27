#pragma once

#include <QEventLoop>
#include <functional>

// Waits for a peer (the keyring, a daemon, a thread) that keep the user's input coming:
// Exit, Esc, the close box and Shift+F1 act while the program waits. An input-excluding
// loop would park the input in the platform's queue until the wait ends.
namespace UserWait {

// How often a wait looks at its condition and at the stop check, and how often a request
// asks its should-stop check: short enough that a cancel acts well within 100 ms.
inline constexpr int kTickMs = 20;

// While one lives, a stoppable wait ends early once check says so: a run in progress tells
// the waits below it that the user asked to stop. One at a time.
class StopCheck
{
public:
    explicit StopCheck(std::function<bool()> check);
    ~StopCheck();
    StopCheck(const StopCheck &) = delete;
    StopCheck &operator=(const StopCheck &) = delete;
};

// True when a StopCheck lives and says stop.
bool stopRequested();

enum class Stop { Ignored, Honoured };

// One bounded wait. run() handles every event, input included, until done() holds (true),
// msecs pass or, where stop is honoured, the user asks to stop (false).
class Wait
{
public:
    bool run(const std::function<bool()> &done, int msecs, Stop stop = Stop::Honoured);
    // Ends run() at once, from a handler that made done() true.
    void wake() { m_loop.quit(); }

private:
    QEventLoop m_loop;
};

} // namespace UserWait
