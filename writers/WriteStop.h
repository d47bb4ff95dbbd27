#pragma once

#include "common/HttpRequest.h"
#include "platform/UserWait.h"

#include <QElapsedTimer>

// Thrown from inside a write when the run's should-stop check said stop; the writer that
// started the write catches it, removes what it made and ends quietly.
struct WriteStopped
{
};

// Asks the run's should-stop check between the pieces of a write, at most once a tick so
// that the events it runs do not slow a write of many small files, and throws WriteStopped.
class WriteStopPoll
{
public:
    explicit WriteStopPoll(const ShouldStop &shouldStop) : m_shouldStop(shouldStop)
    {
        m_clock.start();
    }
    // Between two pieces: asks when a tick has passed.
    void between()
    {
        if (!m_shouldStop || m_clock.elapsed() < UserWait::kTickMs)
            return;
        now();
    }
    // Asks at once: the last moment to stop before the output is replaced.
    void now()
    {
        m_clock.restart();
        if (askShouldStop(m_shouldStop))
            throw WriteStopped{};
    }

private:
    const ShouldStop &m_shouldStop;
    QElapsedTimer m_clock;
};
