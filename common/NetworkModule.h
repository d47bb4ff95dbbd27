#pragma once

#include "common/HttpRequest.h"
#include "platform/LateLibrary.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

// What the network library (network/) does: the parts that need QtNetwork, which pulls in
// Kerberos and libproxy. The program loads it at the first request or sign-in, so a start
// of the window does not pay for loading and binding them.
namespace NetworkModule {

// One exchange as HttpRequest describes it.
struct Exchange
{
    QUrl url;
    int timeoutMs = 0;
    const ProxySettings *proxy = nullptr; // none: no proxy
    QString userAgent;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray method;
    QByteArray body;
    QString contentType;
    ShouldStop shouldStop;
    qint64 maxReplyBytes = 0; // 0: HttpRequest::kMaxReplyBytes
};

// Exchanges run side by side (HttpRequest::sendBatch). next gives the next one to start
// and the caller's id for it, or false when none waits; done gets each result. Each
// exchange's own shouldStop is not asked: the batch's is, once a tick, and stops them all.
struct Batch
{
    int atOnce = 1;
    std::function<bool(Exchange &next, int &id)> next;
    std::function<void(int id, HttpResult result)> done;
    ShouldStop shouldStop;
};

struct RedirectAnswer
{
    // Reused: a start address was opened twice, so the browser that sent the answer may not
    // be the user's.
    enum class Kind { None, Code, Denied, Failed, Reused };
    Kind kind = Kind::None;
    QString value; // the code, or the service's error
};

// What the loopback end needs to know of one sign-in.
struct RedirectSetUp
{
    QString state;
    // The value of the cookie that the start address sets and the answer must bring back.
    QByteArray cookie;
    // Where the start address sends the browser.
    QUrl authorizeUrl;
};

// The loopback end of the browser sign-in's redirect (see RedirectListener).
class RedirectEnd
{
public:
    virtual ~RedirectEnd() = default;
    virtual bool listen(int port) = 0;
    // "/start/<token>" becomes the one start address; earlier ones no longer set the cookie.
    virtual void offerStart(const QByteArray &token) = 0;
    virtual QString errorString() const = 0;
    virtual const RedirectAnswer &answer() const = 0;
    virtual void dropStale() = 0;
    virtual void close() = 0;
};

struct Table
{
    LateLibrary::Header header;
    HttpResult (*exchange)(const Exchange &exchange);
    // onAnswer runs once the answer is in.
    RedirectEnd *(*redirectEnd)(const RedirectSetUp &setUp, std::function<void()> onAnswer);
    // False when the batch's should-stop check ended it.
    bool (*exchangeBatch)(const Batch &batch);
};

// The table, from the library linked in (the tests) or loaded on the first call; null
// with why in error when the library cannot be loaded.
const Table *table(QString *error);

} // namespace NetworkModule

extern "C" const NetworkModule::Table *linkwright_network();
