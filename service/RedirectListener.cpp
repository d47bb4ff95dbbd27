/*
 * Forwards calls to the redirect end made by the network library. When the library cannot be
 * loaded, m_end stays null: listen() fails, errorString() gives the reason kept in m_missing, and
 * offerStart(), dropStale() and close() do nothing.
 */
#include "service/RedirectListener.h"

RedirectListener::RedirectListener(const NetworkModule::RedirectSetUp &setUp)
{
    // The callback looks up onAnswer when it runs, so onAnswer can be set after construction.
    if (const NetworkModule::Table *network = NetworkModule::table(&m_missing))
        m_end.reset(network->redirectEnd(setUp, [this] {
            if (onAnswer)
                onAnswer();
        }));
}

RedirectListener::~RedirectListener() = default;

bool RedirectListener::listen(int port)
{
    return m_end && m_end->listen(port);
}

void RedirectListener::offerStart(const QByteArray &token)
{
    if (m_end)
        m_end->offerStart(token);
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
