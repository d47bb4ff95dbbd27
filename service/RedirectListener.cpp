/*
 * Forwards the wait for the redirect to an object made by the network library; when that library
 * is missing, listen() fails and errorString() gives the stored reason.
 */
#include "service/RedirectListener.h"

RedirectListener::RedirectListener(QString state)
{
    if (const NetworkModule::Table *network = NetworkModule::table(&m_missing))
        m_end.reset(network->redirectEnd(state, [this] {
            // Looked up at call time, so onAnswer may be set after construction.
            if (onAnswer)
                onAnswer();
        }));
}

RedirectListener::~RedirectListener() = default;

bool RedirectListener::listen(int port)
{
    return m_end && m_end->listen(port);
}

QString RedirectListener::errorString() const
{
    return m_end ? m_end->errorString() : m_missing;
}

const RedirectAnswer &RedirectListener::answer() const
{
    return m_end ? m_end->answer() : m_none;
}

void RedirectListener::dropStale()
{
    if (m_end)
        m_end->dropStale();
}

void RedirectListener::close()
{
    if (m_end)
        m_end->close();
}
