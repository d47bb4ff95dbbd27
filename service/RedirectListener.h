#pragma once

#include "common/NetworkModule.h"

#include <QString>
#include <functional>
#include <memory>

using RedirectAnswer = NetworkModule::RedirectAnswer;

// The loopback end of the browser sign-in's redirect, in the network library. The browser
// is started at a one-time start address, which sets a cookie and sends it on to the
// authorize page; only a GET to "/" with the sign-in's state and that cookie can end the
// wait, and a start address opened twice ends it as Reused. Each connection gets a bounded
// time and size to send its request line and headers.
class RedirectListener
{
public:
    explicit RedirectListener(const NetworkModule::RedirectSetUp &setUp);
    ~RedirectListener();
    RedirectListener(const RedirectListener &) = delete;
    RedirectListener &operator=(const RedirectListener &) = delete;

    // False with errorString() when the port cannot be had or the network library is
    // missing.
    bool listen(int port);
    // "/start/<token>" is the start address from now on; earlier ones no longer serve.
    void offerStart(const QByteArray &token);
    QString errorString() const;
    const RedirectAnswer &answer() const;
    std::function<void()> onAnswer;

    // Ends the connections that took too long to send their request.
    void dropStale();
    void close();

private:
    std::unique_ptr<NetworkModule::RedirectEnd> m_end;
    QString m_missing; // why the network library could not be loaded
    RedirectAnswer m_none;
};
