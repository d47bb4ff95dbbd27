#include "service/BrowserSignIn.h"

#include "common/AppIdentity.h"
#include "common/IHTTPRequestCallback.h"
#include "common/MessageBoxes.h"
#include "common/ProxySettings.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/UserInterface.h"
#include "platform/PlatformError.h"
#include "service/AuthenticateAccount.h"
#include "service/ReadUserInfo.h"
#include "service/ServiceMessages.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

const QString kNetworkFailed = networkFailedMessage();
const QString kRefused = refusedMessage();
const QString kNoData = noDataMessage();
const QString kMissingClient =
    QStringLiteral("Sign-in in the browser needs the application key and secret.");
const QString kWrongClient = QStringLiteral("Tumblr did not accept the application key or secret.");
const QString kInvalidTokens =
    QStringLiteral("The sign-in reply from Tumblr contains invalid data.");
const QString kCantListen = QStringLiteral("Can't wait for the browser's answer on port %1.");
const QString kNoBrowser = QStringLiteral("Can't open the browser for the sign-in.");
const QString kNoAnswer = QStringLiteral("No answer came from the browser within %1.");
const QString kDenied = QStringLiteral("Sign-in in the browser was denied.");
const QString kMismatch =
    QStringLiteral("The answer from the browser does not belong to this sign-in.");
const QString kBrowserFailed = QStringLiteral("Sign-in in the browser failed.");
const QString kCantSave = QStringLiteral("Can't save settings.");

// A token this close to its end counts as ended: it must outlast the requests it is for.
constexpr qint64 kExpiryMarginSecs = 30;
constexpr qint64 kLongestLifetimeSecs = 10LL * 365 * 24 * 3600;
constexpr int kTickMs = 20; // a cancel acts within one tick
// What the browser sends to the redirect is one short GET; anything beyond is not it.
constexpr qsizetype kMaxRedirectRequest = 16 * 1024;
constexpr int kRedirectReadMs = 5000;
constexpr int kMaxRedirectConnections = 8;

QString userAgent()
{
    return HttpRequest::identificationText(appIdentity());
}

// A service text in a message may echo what was sent: the secrets come out first.
QString scrubbed(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets)
        if (!secret.isEmpty())
            text.replace(secret, QString(QChar(0x2026)));
    return text;
}

struct Client
{
    QString key;
    QString secret;
    int port = 0;
};

Client loadClient(const SettingsStore &store)
{
    return {Settings::read(store, Settings::ApplicationKey).trimmed(),
            Secrets::read(store, Secrets::ApplicationSecret).text.trimmed(),
            Settings::read(store, Settings::RedirectPort)};
}

struct Tokens
{
    QString access;
    QString refresh;
    qint64 expiresIn = -1; // unknown
};

// The proxy as the password request loads it; the request reads it at send.
class ServiceRequest
{
public:
    ServiceRequest()
    {
        m_request.attachProxySettings(&m_proxy);
        m_proxy.load(QString::fromLatin1(Settings::ProxySection), appIdentity(), true);
    }
    HttpRequest *operator->() { return &m_request; }

private:
    ProxySettings m_proxy;
    HttpRequest m_request;
};

enum class TokenOutcome { Ok, Refused, Failed };

// One POST to the token endpoint. Refused is a refresh grant the service turned down;
// every other failure has been told (or cancelled).
TokenOutcome requestTokens(const RequestFields &fields, bool refreshing, const QStringList &secrets,
                           IHTTPRequestCallback &progress, const MessageBoxes &boxes,
                           Tokens &tokens)
{
    ServiceRequest request;
    request->setReplyIsSecret(true);
    const QUrl url(serviceAddress(Settings::read(SettingsStore(), Settings::ServiceApiBaseUrl),
                                  QStringLiteral("/v2/oauth2/token")));
    request->send(url, "POST", fields.body(), fields.contentType(), HttpRequest::kDefaultTimeoutMs,
                  userAgent(), &progress);
    if (request->errorFlag()) {
        if (!request->cancelled())
            boxes.error(kNetworkFailed, scrubbed(request->errorDetail(), secrets),
                        MsgStyle::Critical);
        return TokenOutcome::Failed;
    }
    const int status = request->statusCode();
    if (refreshing && (status == 400 || status == 401))
        return TokenOutcome::Refused;
    if (status == 401) {
        boxes.plain(kWrongClient, MsgStyle::Critical);
        return TokenOutcome::Failed;
    }
    if (status != 200) {
        boxes.error(kRefused + shortenedBody(scrubbed(request->responseBody(), secrets)),
                    QStringLiteral("HTTP status %1").arg(status), MsgStyle::Critical);
        return TokenOutcome::Failed;
    }

    const std::optional<QJsonObject> reply = boundedJsonObject(request->responseBytes());
    const QJsonValue access = reply ? reply->value(QLatin1String("access_token")) : QJsonValue();
    const QJsonValue refresh = reply ? reply->value(QLatin1String("refresh_token")) : QJsonValue();
    const QJsonValue expiresIn = reply ? reply->value(QLatin1String("expires_in")) : QJsonValue();
    const bool valid = access.isString() && !access.toString().isEmpty() &&
                       (refresh.isUndefined() || refresh.isNull() || refresh.isString()) &&
                       (expiresIn.isUndefined() || expiresIn.isNull() || expiresIn.isDouble());
    if (!valid) {
        boxes.plain(kInvalidTokens, MsgStyle::Critical);
        return TokenOutcome::Failed;
    }
    tokens.access = access.toString();
    tokens.refresh = refresh.toString();
    tokens.expiresIn =
        expiresIn.isDouble()
            ? qint64(std::clamp(expiresIn.toDouble(), 0.0, double(kLongestLifetimeSecs)))
            : -1;
    return TokenOutcome::Ok;
}

// A refresh that brings no new refresh token keeps the old one; a new authorization
// replaces it either way.
void storeTokens(const Tokens &tokens, bool keepRefresh, const MessageBoxes &boxes)
{
    try {
        SettingsStore store;
        Secrets::write(store, Secrets::AccessToken, {tokens.access, true});
        if (!(keepRefresh && tokens.refresh.isEmpty()))
            Secrets::write(store, Secrets::RefreshToken, {tokens.refresh, true});
        if (tokens.expiresIn >= 0)
            Settings::write(
                store, Settings::AccessTokenExpires,
                QDateTime::currentDateTimeUtc().addSecs(tokens.expiresIn).toString(Qt::ISODate));
        else
            Settings::remove(store, Settings::AccessTokenExpires);
        store.sync();
    } catch (const PlatformError &error) {
        // The token still serves this Create; the next one asks again.
        boxes.error(kCantSave, error.detail(), MsgStyle::Critical);
    }
}

void forgetTokens(bool refreshToo)
{
    SettingsStore store;
    Secrets::remove(store, Secrets::AccessToken);
    if (refreshToo)
        Secrets::remove(store, Secrets::RefreshToken);
    Settings::remove(store, Settings::AccessTokenExpires);
    store.sync();
}

bool stillValid(const QString &token, const QString &expires)
{
    if (token.isEmpty())
        return false;
    QDateTime end = QDateTime::fromString(expires, Qt::ISODate);
    if (!end.isValid())
        return false;
    if (end.timeSpec() == Qt::LocalTime)
        end.setTimeSpec(Qt::UTC); // the setting is UTC even without the "Z"
    return QDateTime::currentDateTimeUtc().secsTo(end) > kExpiryMarginSecs;
}

QString newState()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl authorizeUrl(const Client &client, const QString &state)
{
    const auto encoded = [](const QString &value) { return QUrl::toPercentEncoding(value); };
    const QByteArray query =
        "client_id=" + encoded(client.key) +
        "&response_type=code&scope=basic%20offline_access&state=" + encoded(state) +
        "&redirect_uri=" + encoded(BrowserRedirectUri(client.port));
    return QUrl::fromEncoded(
        QUrl(serviceAddress(Settings::serviceBaseUrl(), QStringLiteral("/oauth2/authorize")))
                .toEncoded() +
            '?' + query,
        QUrl::StrictMode);
}

struct RedirectAnswer
{
    enum class Kind { None, Code, Denied, Failed, Mismatch };
    Kind kind = Kind::None;
    QString value; // the code, or the service's error
};

// The loopback end of the redirect. Each connection gets a bounded time and size to send
// its request line and headers; only a GET to "/" can end the wait.
class RedirectListener
{
public:
    explicit RedirectListener(QString state) : m_state(std::move(state))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_context, [this] { accept(); });
    }
    ~RedirectListener() { close(); }

    bool listen(int port) { return m_server.listen(QHostAddress::LocalHost, quint16(port)); }
    QString errorString() const { return m_server.errorString(); }
    const RedirectAnswer &answer() const { return m_answer; }
    std::function<void()> onAnswer;

    void dropStale()
    {
        // Aborting emits "disconnected", which edits the list: collect first.
        QList<QTcpSocket *> stale;
        for (const Pending &pending : m_pending)
            if (pending.clock.elapsed() > kRedirectReadMs)
                stale << pending.socket;
        for (QTcpSocket *socket : stale) {
            forget(socket);
            socket->abort();
        }
    }

    void close()
    {
        m_server.close();
        const std::vector<Pending> pending = std::exchange(m_pending, {});
        for (const Pending &open : pending)
            open.socket->abort();
        // Answered sockets are children of the server: let their page reach the browser.
        for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>()) {
            if (socket->state() != QAbstractSocket::UnconnectedState && socket->bytesToWrite() > 0)
                socket->waitForBytesWritten(500);
            socket->disconnectFromHost();
        }
    }

private:
    struct Pending
    {
        QTcpSocket *socket;
        QByteArray request;
        QElapsedTimer clock;
    };

    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            if (m_answer.kind != RedirectAnswer::Kind::None ||
                m_pending.size() >= kMaxRedirectConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            Pending pending{socket, QByteArray(), QElapsedTimer()};
            pending.clock.start();
            m_pending.push_back(std::move(pending));
            QObject::connect(socket, &QTcpSocket::readyRead, &m_context,
                             [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, &m_context, [this, socket] {
                forget(socket);
                socket->deleteLater();
            });
            read(socket);
        }
    }

    void forget(QTcpSocket *socket)
    {
        m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                       [socket](const Pending &p) { return p.socket == socket; }),
                        m_pending.end());
    }

    void read(QTcpSocket *socket)
    {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [socket](const Pending &p) { return p.socket == socket; });
        if (it == m_pending.end())
            return;
        it->request += socket->read(kMaxRedirectRequest + 1 - it->request.size());
        const QByteArray request = it->request;
        if (request.size() > kMaxRedirectRequest) {
            forget(socket);
            reply(socket, "431 Request Header Fields Too Large", "The request is too large.");
            return;
        }
        if (!request.contains("\r\n\r\n") && !request.contains("\n\n"))
            return;
        forget(socket);
        handle(socket, request.left(request.indexOf('\n')).trimmed());
    }

    void handle(QTcpSocket *socket, const QByteArray &requestLine)
    {
        const QList<QByteArray> parts = requestLine.split(' ');
        if (parts.size() != 3 || !parts.at(2).startsWith("HTTP/")) {
            reply(socket, "400 Bad Request", "Bad request.");
            return;
        }
        if (parts.at(0) != "GET") {
            reply(socket, "405 Method Not Allowed", "Not allowed.");
            return;
        }
        const QByteArray &target = parts.at(1);
        const qsizetype mark = target.indexOf('?');
        if (target.left(mark) != "/") {
            // A favicon and the like: not the answer, and no reason to stop waiting.
            reply(socket, "404 Not Found", "Not found.");
            return;
        }
        const QUrlQuery query(QString::fromUtf8(mark < 0 ? QByteArray() : target.mid(mark + 1)));
        const auto item = [&query](const char *name) {
            return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
        };
        const bool ourState = query.hasQueryItem(QStringLiteral("state")) &&
                              item("state") == m_state && !m_state.isEmpty();
        const QString error = item("error");
        const QString code = item("code");

        // An error may come without a state; it only ends the wait, so it is taken unless
        // it names another sign-in.
        if (!error.isEmpty() && (ourState || !query.hasQueryItem(QStringLiteral("state")))) {
            const bool denied = error == QLatin1String("access_denied");
            finish(socket, denied ? RedirectAnswer::Kind::Denied : RedirectAnswer::Kind::Failed,
                   error, "200 OK",
                   denied ? "The sign-in was denied. You can return to Linkwright."
                          : "The sign-in failed. You can return to Linkwright.");
        } else if (!ourState) {
            finish(socket, RedirectAnswer::Kind::Mismatch, QString(), "400 Bad Request",
                   "This answer does not belong to the sign-in Linkwright started.");
        } else if (code.isEmpty()) {
            finish(socket, RedirectAnswer::Kind::Failed, QString(), "400 Bad Request",
                   "The answer holds no code. You can return to Linkwright.");
        } else {
            finish(socket, RedirectAnswer::Kind::Code, code, "200 OK",
                   "You can return to Linkwright now.");
        }
    }

    void finish(QTcpSocket *socket, RedirectAnswer::Kind kind, const QString &value,
                const char *status, const char *page)
    {
        reply(socket, status, page);
        m_answer = {kind, value};
        m_server.close();
        if (onAnswer)
            onAnswer();
    }

    static void reply(QTcpSocket *socket, const char *status, const char *line)
    {
        const QByteArray body = QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                           "<title>Linkwright</title></head>\n<body><p>") +
                                line + "</p></body></html>\n";
        socket->write(QByteArray("HTTP/1.1 ") + status +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(body.size()) +
                      "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QString m_state;
    std::vector<Pending> m_pending;
    RedirectAnswer m_answer;
    // The receiver of every connection, gone before the server takes its sockets down,
    // so no handler runs on a half-destroyed listener.
    QObject m_context;
};

bool cancelRequested(IHTTPRequestCallback &progress)
{
    bool cancel = false;
    progress.BlockReceived(QString(), false, 0, -1, cancel);
    return cancel;
}

QString spanText(int ms)
{
    if (ms > 0 && ms % 60000 == 0)
        return ms == 60000 ? QStringLiteral("1 minute")
                           : QStringLiteral("%1 minutes").arg(ms / 60000);
    return QStringLiteral("%1 seconds").arg(QString::number(ms / 1000.0));
}

// Opens the authorize page and waits for the redirect. The code, or the empty text after
// telling the user (nothing said on cancel).
QString authorizationCode(const Client &client, IUserInterface &ui, const MessageBoxes &boxes,
                          IHTTPRequestCallback &progress, int waitMs)
{
    const QString state = newState();
    RedirectListener listener(state);
    if (!listener.listen(client.port)) {
        boxes.error(kCantListen.arg(client.port), listener.errorString(), MsgStyle::Critical);
        return QString();
    }
    const QUrl url = authorizeUrl(client, state);
    if (!ui.openUrl(url)) {
        boxes.error(kNoBrowser, url.toString(QUrl::FullyEncoded), MsgStyle::Critical);
        return QString();
    }
    ui.beginBrowserWait(url);
    const auto endWait = qScopeGuard([&ui] { ui.endBrowserWait(); });

    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    listener.onAnswer = [&loop] { loop.quit(); };
    QElapsedTimer clock;
    clock.start();
    // The caller's callback is how Exit, Esc and a close reach us, as during a transfer.
    while (listener.answer().kind == RedirectAnswer::Kind::None) {
        if (cancelRequested(progress))
            return QString();
        if (listener.answer().kind != RedirectAnswer::Kind::None)
            break;
        const qint64 left = waitMs - clock.elapsed();
        if (left <= 0) {
            boxes.plain(kNoAnswer.arg(spanText(waitMs)), MsgStyle::Critical);
            return QString();
        }
        listener.dropStale();
        tick.start(int(std::min<qint64>(kTickMs, left)));
        // Input included, so Exit, Esc and the close box reach the window.
        loop.exec();
    }
    listener.close();

    const RedirectAnswer answer = listener.answer();
    switch (answer.kind) {
    case RedirectAnswer::Kind::Code:
        return answer.value;
    case RedirectAnswer::Kind::Denied:
        boxes.plain(kDenied, MsgStyle::Exclamation);
        break;
    case RedirectAnswer::Kind::Mismatch:
        boxes.plain(kMismatch, MsgStyle::Critical);
        break;
    case RedirectAnswer::Kind::Failed:
    case RedirectAnswer::Kind::None:
        boxes.error(kBrowserFailed, shortenedBody(answer.value), MsgStyle::Critical);
        break;
    }
    return QString();
}

QString authorizeAnew(const Client &client, IUserInterface &ui, const MessageBoxes &boxes,
                      IHTTPRequestCallback &progress, int waitMs)
{
    const QString code = authorizationCode(client, ui, boxes, progress, waitMs);
    if (code.isEmpty())
        return QString();
    RequestFields fields;
    fields.add(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    fields.add(QStringLiteral("code"), code);
    fields.add(QStringLiteral("client_id"), client.key);
    fields.add(QStringLiteral("client_secret"), client.secret);
    fields.add(QStringLiteral("redirect_uri"), BrowserRedirectUri(client.port));
    Tokens tokens;
    if (requestTokens(fields, false, {client.secret, code}, progress, boxes, tokens) !=
        TokenOutcome::Ok)
        return QString();
    storeTokens(tokens, false, boxes);
    return tokens.access;
}

} // namespace

QString BrowserAccessToken(IUserInterface &ui, const MessageBoxes &boxes,
                           IHTTPRequestCallback &progress, int waitMs)
{
    Client client;
    QString access;
    QString expires;
    QString refresh;
    {
        const SettingsStore store;
        client = loadClient(store);
        access = Secrets::read(store, Secrets::AccessToken).text;
        expires = Settings::read(store, Settings::AccessTokenExpires);
        refresh = Secrets::read(store, Secrets::RefreshToken).text;
    }
    // A keyring read ends early when the user stops the run: that is no missing secret.
    if (cancelRequested(progress))
        return QString();
    if (client.key.isEmpty() || client.secret.isEmpty()) {
        boxes.plain(kMissingClient, MsgStyle::Critical);
        return QString();
    }
    if (stillValid(access, expires))
        return access;

    if (!refresh.isEmpty()) {
        RequestFields fields;
        fields.add(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
        fields.add(QStringLiteral("refresh_token"), refresh);
        fields.add(QStringLiteral("client_id"), client.key);
        fields.add(QStringLiteral("client_secret"), client.secret);
        Tokens tokens;
        switch (requestTokens(fields, true, {client.secret, refresh}, progress, boxes, tokens)) {
        case TokenOutcome::Ok:
            storeTokens(tokens, true, boxes);
            return tokens.access;
        case TokenOutcome::Failed:
            return QString();
        case TokenOutcome::Refused:
            // A dead grant must not be tried again after a cancelled authorization.
            try {
                forgetTokens(true);
            } catch (const PlatformError &error) {
                boxes.error(kCantSave, error.detail(), MsgStyle::Critical);
            }
            break;
        }
    }
    // One authorization at most: its outcome is final for this call.
    return authorizeAnew(client, ui, boxes, progress, waitMs);
}

QString BrowserRedirectUri(int port)
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

void ForgetBrowserSignIn()
{
    forgetTokens(true);
}

UserInfoReply ReadUserInfoReply(const QString &accessToken, IHTTPRequestCallback &progress,
                                const MessageBoxes &boxes, int timeoutMs)
{
    ServiceRequest request;
    request->setHeader("Authorization", "Bearer " + accessToken.toUtf8());
    const QUrl url(serviceAddress(Settings::read(SettingsStore(), Settings::ServiceApiBaseUrl),
                                  QStringLiteral("/v2/user/info")));
    request->send(url, "GET", QByteArray(), QString(), timeoutMs, userAgent(), &progress);

    const QStringList secrets{accessToken};
    if (request->errorFlag()) {
        if (!request->cancelled())
            boxes.error(kNetworkFailed, scrubbed(request->errorDetail(), secrets),
                        MsgStyle::Critical);
        return {};
    }
    const int status = request->statusCode();
    const QByteArray body = request->responseBytes();
    if (status == 401)
        return {UserInfoReply::Outcome::Unauthorized, body};
    if (status != 200) {
        // The v2 API says what went wrong in meta.msg; anything else shows as it came.
        const QString said = serviceMessage(body).value_or(request->responseBody());
        boxes.error(kRefused + shortenedBody(scrubbed(said, secrets)),
                    QStringLiteral("HTTP status %1").arg(status), MsgStyle::Critical);
        return {};
    }
    if (body.isEmpty()) {
        boxes.plain(kNoData, MsgStyle::Critical);
        return {};
    }
    return {UserInfoReply::Outcome::Ok, body};
}

std::optional<std::vector<CTumblelog>> ReadBrowserAccountBlogs(IUserInterface &ui,
                                                               const MessageBoxes &boxes,
                                                               IHTTPRequestCallback &progress,
                                                               int waitMs)
{
    for (int attempt = 0;; ++attempt) {
        const QString token = BrowserAccessToken(ui, boxes, progress, waitMs);
        if (token.isEmpty())
            return std::nullopt;
        const UserInfoReply reply = ReadUserInfoReply(token, progress, boxes);
        switch (reply.outcome) {
        case UserInfoReply::Outcome::Ok:
            return ReadUserInfo(reply.body, boxes);
        case UserInfoReply::Outcome::Failed:
            return std::nullopt;
        case UserInfoReply::Outcome::Unauthorized:
            break;
        }
        if (attempt > 0) {
            const QString said = serviceMessage(reply.body).value_or(QString::fromUtf8(reply.body));
            boxes.error(kRefused + shortenedBody(scrubbed(said, {token})),
                        QStringLiteral("HTTP status 401"), MsgStyle::Critical);
            return std::nullopt;
        }
        // The token was revoked or ran out early: the next one comes from the refresh
        // token, or from the browser.
        try {
            forgetTokens(false);
        } catch (const PlatformError &error) {
            boxes.error(kCantSave, error.detail(), MsgStyle::Critical);
            return std::nullopt;
        }
    }
}
