#include "FakeBrowser.h"
#include "ServiceStandIn.h"
#include "TestMain.h"

#include "common/HttpRequest.h"
#include "common/MessageBoxes.h"
#include "common/Secrets.h"
#include "common/ServiceRequest.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "service/AuthenticateAccount.h"
#include "service/BrowserSignIn.h"
#include "service/ReadTumblelogs.h"
#include "service/ReadUserInfo.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <memory>

namespace {

// The key and secret are registered by SignIn and compared with the requests. The texts below are
// compared word for word with what the message boxes show, so a change of wording in the
// application has to be made here too.
const QString kKey = QStringLiteral("demo-key");
const QString kSecret = QStringLiteral("demo-secret");
const QString kBadTokens = QStringLiteral("The sign-in reply from Tumblr contains invalid data.");
const QString kInvalid = QStringLiteral("JSON from Tumblr received but it contains invalid data.");
const QString kNoBlogs = QStringLiteral("No blogs were found in the reply from Tumblr.");
const QString kRefused = QStringLiteral("Can't authenticate on Tumblr. ");
const QString kOpenedTwice =
    QStringLiteral("The sign-in address was opened twice, maybe by someone else, so the sign-in "
                   "was stopped. Please try again.");

// Port 0 lets the system choose one. The server closes when it goes out of scope on return, which
// leaves the number for the sign-in's listener to bind a moment later.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Tries to bind the port and lets go of it at once. The tests use it to show that the sign-in's
// listener has closed, so it must not be called while something else is meant to take the port.
bool portIsFree(quint16 port)
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, port);
}

// Stands in for the main window's check: counts the asks, says stop from cancelAfterMs on.
class CancelProbe
{
public:
    // Negative means the check does not ask for a stop. Otherwise the time counts from the probe's
    // construction, which is part of SignIn's, and not from the call of blogs().
    int cancelAfterMs = -1;
    int ticks = 0;

    CancelProbe() { m_clock.start(); }

    // The returned check points back to this probe, so the probe must outlive it and stay at the
    // same place. Each ask adds to ticks, whether or not it answers stop.
    ShouldStop check()
    {
        return [this] {
            ++ticks;
            return cancelAfterMs >= 0 && m_clock.elapsed() >= cancelAfterMs;
        };
    }

private:
    QElapsedTimer m_clock;
};

// Cuts the query off, so "/oauth2/authorize?client_id=demo-key" gives "/oauth2/authorize" and
// requests can be compared by address alone.
QString path(const QJsonObject &request)
{
    return request.value(QStringLiteral("path")).toString().section(QLatin1Char('?'), 0, 0);
}

QList<QJsonObject> requestsTo(const ServiceStandIn &standIn, const QString &to)
{
    QList<QJsonObject> found;
    for (const QJsonObject &request : standIn.requests())
        if (path(request) == to)
            found << request;
    return found;
}

// Gives the first value with that name. A field that is not there reads as an empty string, which
// is how requests without a grant_type appear in the sequence check of
// refusedRefreshAuthorizesOnce().
QString field(const QJsonObject &request, const QString &name)
{
    for (const auto &[key, value] : ServiceStandIn::fields(request))
        if (key == name)
            return value;
    return QString();
}

// Opens a new store for every read, so the result is what the code under test has written by now
// and not what an earlier store object held.
QString stored(const Secrets::Slot &slot)
{
    return Secrets::read(SettingsStore(), slot).text;
}

// One sign-in's world: the stand-in as both service hosts, the application registered
// with it, a free redirect port.
struct SignIn
{
    explicit SignIn(const QString &scenario = QStringLiteral("ok"), const QStringList &options = {})
        : standIn(scenario, QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"), options),
          boxes(browser, nullptr, browser), port(freePort())
    {
        SettingsStore store;
        Settings::write(store, Settings::ServiceBaseUrl, standIn.baseUrl());
        Settings::write(store, Settings::ServiceApiBaseUrl, standIn.baseUrl() + QLatin1Char('/'));
        Settings::write(store, Settings::ApplicationKey, kKey);
        Secrets::write(store, Secrets::ApplicationSecret, {kSecret, true});
        Settings::write(store, Settings::RedirectPort, port);
        store.sync();
    }

    // Runs one whole sign-in or blog read with the probe as the cancel check. An empty result
    // covers failure, cancel and time-out alike; the tests tell them apart by the messages. The 20
    // s bound is meant to be out of reach for a run that works.
    std::optional<std::vector<CTumblelog>> blogs(int waitMs = 20000)
    {
        return ReadBrowserAccountBlogs(browser, boxes, probe.check(), waitMs);
    }

    // Every secret that crossed the wire or was stored: none may reach a message.
    QStringList secrets() const
    {
        // Takes the tokens stored now and adds what earlier requests carried, since a renewal
        // replaces the stored pair and the old values must not be shown either.
        QStringList found{kSecret, stored(Secrets::AccessToken), stored(Secrets::RefreshToken)};
        for (const QJsonObject &request : standIn.requests()) {
            for (const char *name : {"code", "refresh_token", "client_secret"})
                found << field(request, QLatin1String(name));
            // Skips the seven characters of "Bearer ", so "Bearer abc" gives "abc". A request
            // without the header gives an empty string, which is removed below.
            found << ServiceStandIn::header(request, QStringLiteral("Authorization")).mid(7);
        }
        // Every text contains the empty string, so a single empty entry would make
        // expectNoSecretShown() fail on the first message.
        found.removeAll(QString());
        return found;
    }

    // Compares each secret with the text and the detail of each message. A failed check returns
    // from this method only, though Qt Test still marks the test as failed, so the tests call it
    // as their last step.
    void expectNoSecretShown() const
    {
        for (const QString &secret : secrets()) {
            for (const auto &record : browser.messages()) {
                QVERIFY2(!record.text.contains(secret) && !record.detail.contains(secret),
                         qPrintable(record.text));
            }
        }
    }

    ServiceStandIn standIn;
    FakeBrowser browser;
    MessageBoxes boxes;
    CancelProbe probe;
    quint16 port;
};

// A should-stop check that, once the service has the request to path, stores what another
// process would have stored meanwhile, as one that renewed without waiting for the lock.
ShouldStop storesWhileRequested(const ServiceStandIn &standIn, const QString &path,
                                std::function<void(SettingsStore &)> write)
{
    // Counted when the check is made, so requests from an earlier sign-in do not set it off. If
    // the log already holds one "/v2/user/info", the write happens when the second arrives.
    const qsizetype before = requestsTo(standIn, path).size();
    // Once, in whichever copy of the check asks.
    auto done = std::make_shared<bool>(false);
    return [&standIn, path, write = std::move(write), before, done] {
        if (!*done && requestsTo(standIn, path).size() > before) {
            *done = true;
            SettingsStore other;
            write(other);
            other.sync();
        }
        return false;
    };
}

// Moves only the expiry and leaves both tokens as they are, so the next read finds a token it
// knows with a new amount of time left. A negative number puts the expiry in the past.
void expireStoredToken(int secondsLeft = -5)
{
    SettingsStore store;
    Settings::write(store, Settings::AccessTokenExpires,
                    QDateTime::currentDateTimeUtc().addSecs(secondsLeft).toString(Qt::ISODate));
    store.sync();
}

// The account's records as the e-mail way reads them from the same stand-in, without the private id
// that the v2 list does not carry.
std::vector<CTumblelog> recordsByPassword()
{
    // Uses a scripted interface and a probe of its own, so nothing from this sign-in reaches the
    // messages or ticks of the test that calls it.
    ScriptedUserInterface ui;
    const MessageBoxes boxes(ui, nullptr, ui);
    CancelProbe probe;
    auto records = ReadTumblelogs(AuthenticateAccount(QStringLiteral("demo@example.com"),
                                                      QStringLiteral("demo"), probe.check(), boxes),
                                  boxes);
    // An empty list stands for a failed read. The caller expects four records, so the failure
    // shows there instead of passing as two equal empty lists.
    if (!records)
        return {};
    for (CTumblelog &record : *records)
        record.PrivateID.clear();
    return *records;
}

// One GET as another local program sends it, over a plain socket: no cookie unless it
// brings one. onDone runs when the reply is in or the connection failed.
class RawGet
{
public:
    explicit RawGet(const QUrl &url, const QByteArray &headers = QByteArray())
    {
        const QByteArray request = "GET " +
                                   url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                                   " HTTP/1.1\r\nHost: " + url.authority().toLatin1() +
                                   "\r\nConnection: close\r\n" + headers + "\r\n";
        QObject::connect(&m_socket, &QTcpSocket::connected, &m_socket,
                         [this, request] { m_socket.write(request); });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                         [this] { reply += m_socket.readAll(); });
        // A refused connection gives only the error, while a server that closes the connection
        // gives both signals. Listening to both covers either end, and end() lets only the first
        // one through.
        QObject::connect(&m_socket, &QTcpSocket::disconnected, &m_socket, [this] { end(); });
        QObject::connect(&m_socket, &QTcpSocket::errorOccurred, &m_socket, [this] { end(); });
        m_socket.connectToHost(url.host(), quint16(url.port()));
    }

    QByteArray reply;
    bool done = false;
    // Set by the tests right after construction, before control returns to the event loop that
    // delivers the socket's signals. Most tests use it to hold the browser back until this reply
    // is in.
    std::function<void()> onDone;

private:
    void end()
    {
        // The second of two closing signals stops here, so onDone runs once. A second run would
        // let the fake browser fetch the same page again.
        if (done)
            return;
        // Picks up bytes still in the socket's buffer before done is set, because the tests read
        // reply as complete from then on.
        reply += m_socket.readAll();
        done = true;
        if (onDone)
            onDone();
    }

    QTcpSocket m_socket;
};

// The address a redirect of the stand-in (another process) points to, fetched blocking.
QUrl redirectOf(const QUrl &url)
{
    // Blocking is possible only because the answer comes from another process. The sign-in's own
    // listener is served by the event loop of this program, which stands still during these waits.
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    if (!socket.waitForConnected(5000))
        return QUrl();
    socket.write("GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                 " HTTP/1.1\r\nHost: " + url.authority().toLatin1() + "\r\n\r\n");
    QByteArray reply;
    // Reads until the blank line that ends the headers and ignores any body. A silence of 5 s or a
    // closed connection ends the loop too, and the search below then works on what has arrived.
    while (!reply.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    for (const QByteArray &line : reply.split('\n'))
        if (line.toLower().startsWith("location:"))
            return QUrl::fromEncoded(line.mid(9).trimmed());
    return QUrl();
}

// The text before blogs leaves three objects open, the reply, its response and the user, and the
// three braces close them. The blogs go in unchecked, so a test can pass a list, an object or
// broken JSON.
QByteArray userInfo(const QByteArray &blogs)
{
    return R"({"meta":{"status":200,"msg":"OK"},"response":{"user":{"name":"a","blogs":)" + blogs +
           "}}}";
}

} // namespace

// Stands outside the unnamed namespace so that the comparison of two vectors of records finds it
// through the type of its arguments. It leaves out Uuid and IsPrimary, which userInfoConversions()
// checks on their own.
bool operator==(const CTumblelog &a, const CTumblelog &b)
{
    return a.Title == b.Title && a.IsAdmin == b.IsAdmin && a.Name == b.Name && a.URL == b.URL &&
           a.IsPrivate == b.IsPrivate && a.PrivateID == b.PrivateID;
}

// Qt Test calls each private slot as a test and runs it once for every row of the slot with the
// same name and "_data". The tests keep no members here: what one leaves behind is in the
// settings, which init() clears, or in the request time-out, which it restores.
class tst_browsersignin : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void firstSignInReadsTheBlogs();
    void storedTokenServesTheNextCreate();
    void expiredTokenIsRefreshed_data();
    void expiredTokenIsRefreshed();
    void refusedRefreshAuthorizesOnce();
    void rejectedTokenIsReplacedOnce();
    void refusedRefreshTakesTheOneStoredMeanwhile();
    void rejectedTokenKeepsTheOneStoredMeanwhile();
    void failures_data();
    void failures();
    void silentTokenEndpointTimesOut();
    void cancelDuringTheWait();
    void waitIsBounded();
    void strayConnectionsDoNotEndTheWait();
    void foreignAnswersDoNotEndTheWait_data();
    void foreignAnswersDoNotEndTheWait();
    void answerWithoutTheCookieIsNotRedeemed_data();
    void answerWithoutTheCookieIsNotRedeemed();
    void startAddressOpenedTwiceEndsTheSignIn_data();
    void startAddressOpenedTwiceEndsTheSignIn();
    void newStartAddressReplacesTheOld();
    void idleConnectionsDoNotKeepTheAnswerOut();
    void halfRequestIsDroppedWithinASecond();
    void signedInAsTheAccount_data();
    void signedInAsTheAccount();
    void forgetRemovesTheTokens();
    void requestsGoThroughTheProxy();

    void userInfoConversions();
    void userInfoRejects_data();
    void userInfoRejects();
};

void tst_browsersignin::init()
{
    // The static takes the value on the first call, before any test has changed it. Later calls
    // put it back, which matters after silentTokenEndpointTimesOut() has set 400 ms.
    static const int defaultTimeoutMs = serviceRequestTimeoutMs();
    setServiceRequestTimeoutMs(defaultTimeoutMs);
    QSettings raw;
    // Without this a token stored by one test would serve the next, and no browser would open
    // there. Removing the group takes the application key along, which SignIn then writes again.
    raw.remove(QLatin1String(Settings::SignInSection));
    raw.remove(QStringLiteral("Service"));
    raw.sync();
}

void tst_browsersignin::firstSignInReadsTheBlogs()
{
    SignIn run;
    const auto blogs = run.blogs();

    QVERIFY2(run.browser.messages().isEmpty(),
             qPrintable(run.browser.messageTexts().join(QLatin1Char('|'))));
    QVERIFY(blogs);
    const std::vector<CTumblelog> expected = recordsByPassword();
    QCOMPARE(expected.size(), size_t(4));
    QVERIFY(*blogs == expected);

    // The browser starts at a one-time address of the listener, which holds no state and
    // sends it on to the authorize page, as the documentation asks for it.
    const QString opened = run.browser.records.at(0).extra;
    const QString redirect = QStringLiteral("http://127.0.0.1:%1/").arg(run.port);
    QVERIFY2(opened.startsWith(redirect + QStringLiteral("start/")), qPrintable(opened));
    // The redirect address is followed by "start/", which is 6 characters, and then by at least 40
    // characters that make the address hard to guess.
    QVERIFY(opened.size() >= redirect.size() + 6 + 40);
    const QList<QJsonObject> authorize =
        requestsTo(run.standIn, QStringLiteral("/oauth2/authorize"));
    QCOMPARE(authorize.size(), 1);
    // Looks at the address as it was sent, because the check below is about the encoding: the
    // space between the scopes has to be %20, which a decoded query would no longer show.
    const QString asked = authorize.at(0).value(QStringLiteral("path")).toString();
    QVERIFY(asked.contains(QLatin1String("&scope=basic%20offline_access&")));
    const QUrlQuery query(QUrl(asked).query(QUrl::FullyEncoded));
    QCOMPARE(query.queryItemValue(QStringLiteral("client_id")), kKey);
    QCOMPARE(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    QCOMPARE(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), redirect);
    QVERIFY(query.queryItemValue(QStringLiteral("state")).size() >= 40);

    const QList<QJsonObject> token = requestsTo(run.standIn, QStringLiteral("/v2/oauth2/token"));
    QCOMPARE(token.size(), 1);
    QCOMPARE(field(token.at(0), QStringLiteral("grant_type")),
             QStringLiteral("authorization_code"));
    // The secret goes out with the token request, and the redirect address must be the same one
    // the authorize page was given, to the last slash.
    QCOMPARE(field(token.at(0), QStringLiteral("client_secret")), kSecret);
    QCOMPARE(field(token.at(0), QStringLiteral("redirect_uri")), redirect);

    // The list was read with the token that was stored, which lasts as long as it was said.
    const QList<QJsonObject> list = requestsTo(run.standIn, QStringLiteral("/v2/user/info"));
    QCOMPARE(list.size(), 1);
    QVERIFY(!stored(Secrets::AccessToken).isEmpty());
    QVERIFY(!stored(Secrets::RefreshToken).isEmpty());
    QCOMPARE(ServiceStandIn::header(list.at(0), QStringLiteral("Authorization")),
             QStringLiteral("Bearer ") + stored(Secrets::AccessToken));
    const QDateTime expires = QDateTime::fromString(
        Settings::read(SettingsStore(), Settings::AccessTokenExpires), Qt::ISODate);
    QCOMPARE(expires.timeSpec(), Qt::UTC);
    // The token is expected to last 120 s. The run itself uses up some of that, so a difference of
    // up to 10 s passes: 117 s left gives 3 and is accepted.
    QVERIFY(qAbs(QDateTime::currentDateTimeUtc().secsTo(expires) - 120) < 10);

    // blogs() can return before the fake browser has read its last page, so this check keeps the
    // event loop going until the status arrives or the try runs out.
    QTRY_COMPARE(run.browser.pageStatus, 200);
    QVERIFY(run.browser.page.contains("You can return to Linkwright now."));
    QVERIFY(portIsFree(run.port));
    run.expectNoSecretShown();
}

void tst_browsersignin::storedTokenServesTheNextCreate()
{
    SignIn run;
    QVERIFY(run.blogs());
    // Marks the end of the first sign-in in the log. mid(before) then holds only what the second
    // call sent, which has to be the list request alone.
    const qsizetype before = run.standIn.requests().size();
    run.browser.clear();

    QVERIFY(run.blogs());
    QVERIFY(run.browser.records.isEmpty()); // no browser, no message
    const QList<QJsonObject> requests = run.standIn.requests().mid(before);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(path(requests.at(0)), QStringLiteral("/v2/user/info"));
}

void tst_browsersignin::expiredTokenIsRefreshed_data()
{
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("run out") << -5 << true;
    // A token about to run out could do so on the way: within 30 s it is renewed first.
    QTest::newRow("10 s left") << 10 << true;
    // Well above the 30 s margin even after the time the test takes, so the stored token must be
    // used as it is, with no token request.
    QTest::newRow("120 s left") << 120 << false;
}

void tst_browsersignin::expiredTokenIsRefreshed()
{
    QFETCH(int, secondsLeft);
    QFETCH(bool, refreshed);
    SignIn run;
    QVERIFY(run.blogs());
    const QString oldAccess = stored(Secrets::AccessToken);
    const QString oldRefresh = stored(Secrets::RefreshToken);
    // Done after the first sign-in, so a real pair is stored and only its time changes. The old
    // values were read before, to see below whether they were replaced.
    expireStoredToken(secondsLeft);
    const qsizetype before = run.standIn.requests().size();
    run.browser.clear();

    QVERIFY(run.blogs());
    QVERIFY(run.browser.records.isEmpty());
    const QList<QJsonObject> requests = run.standIn.requests().mid(before);
    if (!refreshed) {
        QCOMPARE(requests.size(), 1);
        QCOMPARE(path(requests.at(0)), QStringLiteral("/v2/user/info"));
        QCOMPARE(stored(Secrets::AccessToken), oldAccess);
        return;
    }
    // The order matters: the renewal comes first and the list is then read with its result.
    // Reading the list first would spend a request on a token known to have run out.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(path(requests.at(0)), QStringLiteral("/v2/oauth2/token"));
    QCOMPARE(field(requests.at(0), QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
    QCOMPARE(field(requests.at(0), QStringLiteral("refresh_token")), oldRefresh);
    QCOMPARE(field(requests.at(0), QStringLiteral("client_id")), kKey);
    QVERIFY(stored(Secrets::AccessToken) != oldAccess);
    // The renewal brings a new refresh token as well, and it must replace the old one in the
    // settings. The header check below shows that the new access token was already used for this
    // list.
    QVERIFY(stored(Secrets::RefreshToken) != oldRefresh);
    QCOMPARE(ServiceStandIn::header(requests.at(1), QStringLiteral("Authorization")),
             QStringLiteral("Bearer ") + stored(Secrets::AccessToken));
    run.expectNoSecretShown();
}

void tst_browsersignin::refusedRefreshAuthorizesOnce()
{
    SignIn run(QStringLiteral("refresh-refused"));
    QVERIFY(run.blogs());
    expireStoredToken();
    run.browser.clear();

    QVERIFY(run.blogs());
    QVERIFY(run.browser.messages().isEmpty());
    // One entry for each request, the path, a space and the grant type. Requests without a grant
    // type end in the space, as in "/v2/user/info ". The expected list shows one refused renewal
    // followed by one new sign-in, not a loop.
    QStringList sequence;
    for (const QJsonObject &request : run.standIn.requests())
        sequence << path(request) + QLatin1Char(' ') + field(request, QStringLiteral("grant_type"));
    QCOMPARE(sequence,
             QStringList({"/oauth2/authorize ", "/v2/oauth2/token authorization_code",
                          "/v2/user/info ", "/v2/oauth2/token refresh_token", "/oauth2/authorize ",
                          "/v2/oauth2/token authorization_code", "/v2/user/info "}));
}

void tst_browsersignin::rejectedTokenIsReplacedOnce()
{
    // A token that should still last, which the service no longer knows.
    SignIn run;
    {
        SettingsStore store;
        // No refresh token is stored beside it, since init() cleared the section. The refused list
        // request can thus be answered only by a sign-in in the browser, which gives two list
        // requests and one visit to the authorize page.
        Secrets::write(store, Secrets::AccessToken, {QStringLiteral("revoked"), true});
        Settings::write(store, Settings::AccessTokenExpires,
                        QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate));
        store.sync();
    }
    QVERIFY(run.blogs());
    QVERIFY(run.browser.messages().isEmpty());
    QCOMPARE(requestsTo(run.standIn, QStringLiteral("/v2/user/info")).size(), 2);
    QCOMPARE(requestsTo(run.standIn, QStringLiteral("/oauth2/authorize")).size(), 1);
    QVERIFY(stored(Secrets::AccessToken) != QLatin1String("revoked"));
}

// The refresh token read is refused because another process used it and stored the pair it
// got: the renewal is tried once more with that one, and nothing is forgotten.
void tst_browsersignin::refusedRefreshTakesTheOneStoredMeanwhile()
{
    SignIn run(QStringLiteral("ok"),
               {"--valid-refresh-token", "fresh-refresh", "--oauth-delay", "0.3"});
    {
        SettingsStore store;
        Secrets::write(store, Secrets::AccessToken, {QStringLiteral("ran-out"), true});
        Secrets::write(store, Secrets::RefreshToken, {QStringLiteral("used-refresh"), true});
        store.sync();
    }
    expireStoredToken();
    const ShouldStop meanwhile =
        storesWhileRequested(run.standIn, QStringLiteral("/v2/oauth2/token"), [](auto &store) {
            Secrets::write(store, Secrets::RefreshToken, {QStringLiteral("fresh-refresh"), true});
        });
    // Called directly and not through blogs(), because this run needs the check that writes to the
    // settings in place of the probe's.
    QVERIFY(ReadBrowserAccountBlogs(run.browser, run.boxes, meanwhile, 20000));
    QVERIFY(run.browser.records.isEmpty()); // no browser, no box
    const QList<QJsonObject> renewals = requestsTo(run.standIn, QStringLiteral("/v2/oauth2/token"));
    QCOMPARE(renewals.size(), 2);
    QCOMPARE(field(renewals.at(0), QStringLiteral("refresh_token")),
             QStringLiteral("used-refresh"));
    QCOMPARE(field(renewals.at(1), QStringLiteral("refresh_token")),
             QStringLiteral("fresh-refresh"));
    QVERIFY(!stored(Secrets::RefreshToken).isEmpty());
    // The second renewal used up "fresh-refresh" and its answer replaced it. Finding it still
    // stored would mean the new pair was lost.
    QVERIFY(stored(Secrets::RefreshToken) != QLatin1String("fresh-refresh"));
}

// The blog list refuses the token read, while another process stores a good one: that one
// stays and serves, with no renewal.
void tst_browsersignin::rejectedTokenKeepsTheOneStoredMeanwhile()
{
    SignIn run(QStringLiteral("ok"), {"--oauth-delay", "0.3"});
    QVERIFY(run.blogs());
    const QString good = stored(Secrets::AccessToken);
    {
        SettingsStore store;
        // Only the token changes. The expiry of the first sign-in stays, so the token looks good
        // by the clock and is sent, and only the service's refusal can show that it is not.
        Secrets::write(store, Secrets::AccessToken, {QStringLiteral("revoked"), true});
        store.sync();
    }
    // The first sign-in has already made a token request, so the count is compared with this one
    // at the end and not with zero.
    const qsizetype renewalsBefore =
        requestsTo(run.standIn, QStringLiteral("/v2/oauth2/token")).size();
    const ShouldStop meanwhile =
        storesWhileRequested(run.standIn, QStringLiteral("/v2/user/info"), [&](auto &store) {
            Secrets::write(store, Secrets::AccessToken, {good, true});
        });
    run.browser.clear();
    QVERIFY(ReadBrowserAccountBlogs(run.browser, run.boxes, meanwhile, 20000));
    QVERIFY(run.browser.records.isEmpty());
    QCOMPARE(requestsTo(run.standIn, QStringLiteral("/v2/oauth2/token")).size(), renewalsBefore);
    QCOMPARE(stored(Secrets::AccessToken), good);
}

void tst_browsersignin::failures_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("style");
    QTest::addColumn<QByteArray>("page"); // what the browser shows; empty: not checked

    const QStringList none;
    const int critical = int(MsgStyle::Critical);
    // The service's sign-in errors say what to do next; a no in the browser is the user's
    // own, like a cancel, and needs no box.
    QTest::newRow("denied") << "oauth-deny" << none << kKey << kSecret << QString() << 0
                            << QByteArray("The sign-in was denied.");
    // The port is chosen anew for each run, so the text holds a placeholder that failures() fills
    // in before it compares.
    const QString registerRedirect =
        QStringLiteral("Register exactly http://127.0.0.1:@PORT@/ as the application's redirect "
                       "URL at https://www.tumblr.com/oauth/apps.");
    // Here the authorize page itself refuses, so the browser can be told of the failure. In the
    // next two rows the refusal comes only with the token request, after the browser's page has
    // been answered, and only the message box can tell.
    QTest::newRow("redirect address not registered")
        << "oauth-redirect-mismatch" << none << kKey << kSecret << registerRedirect << critical
        << QByteArray("The sign-in failed.");
    QTest::newRow("one of several redirect addresses")
        << "token-redirect-multiple" << none << kKey << kSecret << registerRedirect << critical
        << QByteArray("You can return to Linkwright now.");
    QTest::newRow("wrong secret") << "ok" << none << kKey << "not-the-secret"
                                  << "The application key or secret is wrong." << critical
                                  << QByteArray("You can return to Linkwright now.");
    // With the key or the secret empty the sign-in must stop before it starts: failures() expects
    // one message, no browser and no request.
    QTest::newRow("no key") << "ok" << none << QString() << kSecret
                            << "Sign-in in the browser needs the application key and secret."
                            << critical << QByteArray();
    QTest::newRow("no secret") << "ok" << none << kKey << QString()
                               << "Sign-in in the browser needs the application key and secret."
                               << critical << QByteArray();
    QTest::newRow("list is not JSON")
        << "userinfo-invalid" << none << kKey << kSecret << kInvalid << critical << QByteArray();
    QTest::newRow("list reports an error")
        << "userinfo-meta-error" << none << kKey << kSecret
        << kRefused + QStringLiteral("Internal Server Error") << critical << QByteArray();
    // A token goes into a header line and the settings: only RFC 6750's characters, short.
    QTest::newRow("access token with CR LF")
        << "ok" << QStringList{"--access-token", "AT1\r\nX-Injected: yes"} << kKey << kSecret
        << kBadTokens << critical << QByteArray();
    // 8 * 1024 + 1 makes 8193 characters, one more than the longest token that is taken, so the
    // row fails if the limit moves up by even one.
    QTest::newRow("access token of 8 KiB and one")
        << "ok" << QStringList{"--access-token", QString(8 * 1024 + 1, QLatin1Char('A'))} << kKey
        << kSecret << kBadTokens << critical << QByteArray();
    QTest::newRow("refresh token with a space")
        << "ok" << QStringList{"--refresh-token", "RT 1"} << kKey << kSecret << kBadTokens
        << critical << QByteArray();
    // Qt would send it again on a fresh connection; the code goes out once.
    QTest::newRow("token request closed without answer")
        << "token-close" << none << kKey << kSecret
        << QStringLiteral("Can't authenicate on Tumblr.") << critical << QByteArray();
    // Every token dies at once: one replacement, then the service's word.
    QTest::newRow("token refused twice")
        << "ok" << QStringList{"--expires-in", "0"} << kKey << kSecret
        << kRefused + QStringLiteral("Unauthorized") << critical << QByteArray();
}

void tst_browsersignin::failures()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, options);
    QFETCH(QString, key);
    QFETCH(QString, secret);
    QFETCH(QString, message);
    QFETCH(int, style);
    QFETCH(QByteArray, page);

    SignIn run(scenario, options);
    {
        SettingsStore store;
        // Overwrites what the SignIn above has just registered. This has to come after its
        // construction, which would otherwise put the usual key and secret back.
        Settings::write(store, Settings::ApplicationKey, key);
        Secrets::write(store, Secrets::ApplicationSecret, {secret, true});
        store.sync();
    }
    QVERIFY(!run.blogs());

    const auto messages = run.browser.messages();
    QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        // replace() changes message in place. The comparisons with kBadTokens further down still
        // hold, as that text has no placeholder.
        QCOMPARE(messages.at(0).text, message.replace("@PORT@", QString::number(run.port)));
        QCOMPARE(messages.at(0).style, style);
    }
    // The page reaches the fake browser through the event loop, possibly after blogs() has
    // returned, hence the repeated try.
    if (!page.isEmpty())
        QTRY_VERIFY2(run.browser.page.contains(page), run.browser.page.constData());
    if (key.isEmpty() || secret.isEmpty()) {
        QCOMPARE(run.standIn.requests().size(), 0);
        QCOMPARE(run.browser.records.size(), 1); // the message alone, no browser
    }
    // In these cases no usable token was ever received, so nothing may be left in the settings for
    // a later run to pick up. Failures of the blog list are not among them, because the sign-in
    // itself had worked.
    if (scenario.startsWith(QLatin1String("oauth")) || secret != kSecret || message == kBadTokens) {
        QVERIFY(stored(Secrets::AccessToken).isEmpty());
        QVERIFY(stored(Secrets::RefreshToken).isEmpty());
    }
    // A token pair that is turned down must not be tried on the service first, so no list request
    // may appear.
    if (message == kBadTokens)
        QVERIFY(requestsTo(run.standIn, QStringLiteral("/v2/user/info")).isEmpty());
    if (scenario == QLatin1String("token-close"))
        QCOMPARE(requestsTo(run.standIn, QStringLiteral("/v2/oauth2/token")).size(), 1);
    QVERIFY(portIsFree(run.port));
    run.expectNoSecretShown();
}

// The token request takes its time-out from the one set-up, as the password request does.
void tst_browsersignin::silentTokenEndpointTimesOut()
{
    SignIn run(QStringLiteral("token-hang"));
    // Set after the SignIn and before the call, so the sign-in picks it up. The 400 ms return in
    // the message as "0.4 seconds", and the bound of 5 s leaves room for the steps before the
    // token request.
    setServiceRequestTimeoutMs(400);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!run.blogs());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    const auto messages = run.browser.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).text, QStringLiteral("Can't authenicate on Tumblr."));
    QVERIFY2(messages.at(0).detail.contains(QLatin1String("did not answer within 0.4 seconds")),
             qPrintable(messages.at(0).detail));
    // A request that timed out may still have reached the service, so the code must not be sent
    // again.
    QCOMPARE(requestsTo(run.standIn, QStringLiteral("/v2/oauth2/token")).size(), 1);
    run.expectNoSecretShown();
}

void tst_browsersignin::cancelDuringTheWait()
{
    SignIn run;
    run.browser.fetches = false; // the user never answers in the browser
    // The stop comes during the wait for the browser, which the page opened once and the absence
    // of any message show. A cancel is the user's own choice and is not reported.
    run.probe.cancelAfterMs = 300;
    // A wait that stopped asking would run to its bound (20 s) and only then tell the time-out.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!run.blogs());
    QVERIFY2(clock.elapsed() < 5000,
             qPrintable(QStringLiteral("the cancel took %1 ms").arg(clock.elapsed())));
    QVERIFY(run.browser.messages().isEmpty());
    QCOMPARE(run.browser.records.size(), 1); // the opened page
    QVERIFY(portIsFree(run.port));
}

void tst_browsersignin::waitIsBounded()
{
    SignIn run;
    run.browser.fetches = false;
    // While the box is up a late approval must find nobody listening.
    bool listenerClosed = false;
    // Runs while the message is shown, so the port is tested at that moment. The check after
    // blogs() alone would also pass if the listener closed only when the box was dismissed.
    run.browser.onMessage = [&](const ScriptedUserInterface::Record &) {
        listenerClosed = portIsFree(run.port);
    };
    QVERIFY(!run.blogs(400));
    QVERIFY(listenerClosed);
    QCOMPARE(run.browser.messageTexts(),
             QStringList{"No answer came from the browser within 0.4 seconds."});
    // The caller's check kept being asked through the wait, so a cancel would have been seen.
    QVERIFY2(run.probe.ticks >= 2, qPrintable(QString::number(run.probe.ticks)));
    QVERIFY(portIsFree(run.port));
}

void tst_browsersignin::strayConnectionsDoNotEndTheWait()
{
    SignIn run;
    // Holds the browser's first fetch back for half a second, so that the stray connections below
    // are made and answered before the real one.
    run.browser.delayMs = 500;
    std::vector<std::unique_ptr<QTcpSocket>> strays;
    // The entries match those in expected by position: a new one here needs its answer there.
    const QList<QByteArray> sends{
        QByteArray(), // connects and says nothing
        QByteArray(20 * 1024, 'x'),
        "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "POST /?code=forged HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
        "nonsense\r\n\r\n",
    };
    run.browser.onOpen = [&] {
        for (const QByteArray &send : sends) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            // The send waits for the connection. The raw pointer is also the context object, so
            // the link ends with the socket, while strays keeps the sockets alive until the test
            // has read their replies.
            QObject::connect(raw, &QTcpSocket::connected, raw, [raw, send] {
                if (!send.isEmpty())
                    raw->write(send);
            });
            raw->connectToHost(QHostAddress::LocalHost, run.port);
            strays.push_back(std::move(socket));
        }
    };

    QVERIFY(run.blogs());
    QVERIFY(run.browser.messages().isEmpty());
    QTRY_VERIFY(std::all_of(strays.begin(), strays.end(), [](const auto &socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
    }));
    // The silent connection gets no answer and only has to be closed. 20 KiB without an end of the
    // headers is too large, the icon is unknown, POST is not a method the listener takes, and the
    // last one is no request at all.
    const QList<QByteArray> expected{"", "HTTP/1.1 431 ", "HTTP/1.1 404 ", "HTTP/1.1 405 ",
                                     "HTTP/1.1 400 "};
    for (qsizetype n = 0; n < sends.size(); ++n)
        QVERIFY2(strays.at(n)->readAll().startsWith(expected.at(n)), sends.at(n).left(20));
}

void tst_browsersignin::foreignAnswersDoNotEndTheWait_data()
{
    QTest::addColumn<QByteArray>("target"); // a GET another process sends first; empty: none
    QTest::addColumn<QString>("scenario");
    QTest::newRow("error without a state") << QByteArray("/?error=access_denied") << "ok";
    QTest::newRow("code with a wrong state") << QByteArray("/?code=forged&state=not-ours") << "ok";
    QTest::newRow("code without a state") << QByteArray("/?code=forged") << "ok";
    QTest::newRow("error with a wrong state")
        << QByteArray("/?error=server_error&state=x&error_description=%3Ch1%3E") << "ok";
    // The service itself redirects with another state: refused, and the wait runs out.
    QTest::newRow("the redirect with a wrong state") << QByteArray() << "oauth-wrong-state";
}

void tst_browsersignin::foreignAnswersDoNotEndTheWait()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, scenario);
    SignIn run(scenario);
    run.browser.delayMs = 500;
    QTcpSocket stray;
    run.browser.onOpen = [&] {
        if (target.isEmpty())
            return;
        // The lambda reads stray and target by reference from the test's own frame, which lasts
        // longer than the sign-in.
        QObject::connect(&stray, &QTcpSocket::connected, &stray, [&] {
            stray.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        });
        stray.connectToHost(QHostAddress::LocalHost, run.port);
    };

    // With a target, the stray answer is refused and the real one still signs in. Without one, the
    // real answer is the one with the wrong state, so nothing valid can arrive and the run goes on
    // to the time-out below.
    if (!target.isEmpty()) {
        QVERIFY(run.blogs());
        QVERIFY(run.browser.messages().isEmpty());
        QTRY_COMPARE(stray.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(stray.readAll().startsWith("HTTP/1.1 400 "));
        return;
    }
    QVERIFY(!run.blogs(1500));
    QCOMPARE(run.browser.messageTexts(),
             QStringList{"No answer came from the browser within 1.5 seconds."});
    QVERIFY(run.browser.page.contains(
        "This answer does not belong to the sign-in Linkwright started."));
    QVERIFY(stored(Secrets::AccessToken).isEmpty());
}

void tst_browsersignin::answerWithoutTheCookieIsNotRedeemed_data()
{
    QTest::addColumn<QByteArray>("headers"); // what the other program sends beside the answer
    QTest::newRow("no cookie") << QByteArray();
    // The right cookie name with a value of its own, next to another cookie. This shows that the
    // value is compared and that the name being there is not enough.
    QTest::newRow("a cookie of its own")
        << QByteArray("Cookie: linkwright_signin=guessed; other=1\r\n");
}

// Another local user read the state (the browser's command line once showed it), got a code of
// his own for the same application and sends it before the user's answer comes.
void tst_browsersignin::answerWithoutTheCookieIsNotRedeemed()
{
    QFETCH(QByteArray, headers);
    SignIn run;
    QString forgedCode;
    std::unique_ptr<RawGet> forged;
    run.browser.beforeFetch = [&](const QUrl &url, const std::function<void()> &go) {
        // The first fetch is the start address, which must go through so that the user's browser
        // gets the cookie. The second, to the authorize page, is held back for the other program;
        // once forged is set, everything passes.
        if (forged || url.path() != QLatin1String("/oauth2/authorize")) {
            go();
            return;
        }
        // Asking the same authorize address gives a second code with the same state. The answer
        // sent to the listener is thus right in everything but the cookie, which is the one thing
        // left to tell the two apart.
        const QUrl his = redirectOf(url);
        forgedCode = QUrlQuery(his).queryItemValue(QStringLiteral("code"));
        forged = std::make_unique<RawGet>(his, headers);
        forged->onDone = go; // the user approves after the other's answer is in
    };

    const auto blogs = run.blogs(5000);
    QVERIFY(!forgedCode.isEmpty());
    QTRY_VERIFY(forged->done);
    QVERIFY2(forged->reply.startsWith("HTTP/1.1 403 "), forged->reply.constData());
    QVERIFY(forged->reply.contains("did not come from the browser that Linkwright opened"));
    // His code was never redeemed; the user's own sign-in went on to the end.
    const QList<QJsonObject> token = requestsTo(run.standIn, QStringLiteral("/v2/oauth2/token"));
    // The two codes differ, so a single token request with a code other than the forged one shows
    // that only the user's answer was used.
    QCOMPARE(token.size(), 1);
    QVERIFY(field(token.at(0), QStringLiteral("code")) != forgedCode);
    QVERIFY2(run.browser.messages().isEmpty(),
             qPrintable(run.browser.messageTexts().join(QLatin1Char('|'))));
    QVERIFY(blogs);
    QTRY_COMPARE(run.browser.pageStatus, 200);
}

void tst_browsersignin::startAddressOpenedTwiceEndsTheSignIn_data()
{
    QTest::addColumn<bool>("otherFirst"); // the other program is there before the browser
    QTest::newRow("before the browser") << true;
    QTest::newRow("after the browser") << false;
}

void tst_browsersignin::startAddressOpenedTwiceEndsTheSignIn()
{
    QFETCH(bool, otherFirst);
    SignIn run;
    std::unique_ptr<RawGet> other;
    // Not calling go() holds the fake browser at this address until the other program's reply is
    // in. That makes the order of the two requests certain and not a matter of timing.
    run.browser.beforeFetch = [&](const QUrl &url, const std::function<void()> &go) {
        const QUrl opened(run.browser.records.at(0).extra);
        // With otherFirst, the start address itself gives true != true, so the other program is
        // sent ahead of it. Without, the start address gives true != false and passes, and the
        // next address gives false != false, so the other comes just after the browser.
        if (other || (url == opened) != otherFirst) {
            go();
            return;
        }
        // The address as another local user reads it on the browser's command line.
        other = std::make_unique<RawGet>(opened);
        other->onDone = go;
    };

    QVERIFY(!run.blogs(5000));
    QVERIFY(other);
    QCOMPARE(run.browser.messageTexts(), QStringList{kOpenedTwice});
    QCOMPARE(run.browser.messages().at(0).style, int(MsgStyle::Critical));
    // The sign-in has to end before any code is redeemed, whoever came first, as the listener
    // cannot know which of the two was the user's browser.
    QVERIFY(requestsTo(run.standIn, QStringLiteral("/v2/oauth2/token")).isEmpty());
    QVERIFY(stored(Secrets::AccessToken).isEmpty());
    QVERIFY(portIsFree(run.port));
    QTRY_VERIFY(other->done);
    // Whoever comes first gets the cookie and is sent on, and the second gets the 403. The wait
    // ends in both cases, because the first may have been the wrong one.
    if (otherFirst) {
        // He was sent on with the cookie; the browser that came second was told why not.
        QVERIFY2(other->reply.startsWith("HTTP/1.1 303 "), other->reply.constData());
        QVERIFY(other->reply.contains("\r\nSet-Cookie: linkwright_signin="));
        QTRY_COMPARE(run.browser.pageStatus, 403);
        QVERIFY(run.browser.page.contains("This sign-in address was already used"));
    } else {
        QVERIFY2(other->reply.startsWith("HTTP/1.1 403 "), other->reply.constData());
        QVERIFY(other->reply.contains("This sign-in address was already used"));
    }
}

// Open again: the new address signs in, the one it replaced sets no cookie any more and
// leaves the wait going on.
void tst_browsersignin::newStartAddressReplacesTheOld()
{
    SignIn run;
    run.browser.fetches = false; // the first address never reached a browser
    std::unique_ptr<RawGet> replaced;
    // Opening the fresh address further down calls this hook again, and the test on replaced stops
    // it from asking for a third address.
    run.browser.onOpen = [&] {
        if (replaced)
            return;
        // Puts the request for another address off until the wait is running, as a user would
        // press the button later and not while the browser is being opened.
        QTimer::singleShot(100, [&] {
            const QUrl first(run.browser.records.at(0).extra);
            const QUrl fresh = run.browser.another();
            replaced = std::make_unique<RawGet>(first);
            // Copies fresh, because the timer's lambda has ended by the time the reply arrives.
            // Fetching is switched on only now, so the old address is tried and refused before the
            // browser visits the new one.
            replaced->onDone = [&run, fresh] {
                run.browser.fetches = true;
                run.browser.openUrl(fresh);
            };
        });
    };

    QVERIFY(run.blogs(5000));
    QVERIFY(run.browser.messages().isEmpty());
    // 410 and not 403: a replaced address is turned away without ending the sign-in, unlike one
    // that is opened twice.
    QVERIFY2(replaced->reply.startsWith("HTTP/1.1 410 "), replaced->reply.constData());
    QVERIFY(!replaced->reply.contains("Set-Cookie"));
    QCOMPARE(requestsTo(run.standIn, QStringLiteral("/v2/oauth2/token")).size(), 1);
}

// A local user holds many connections that say nothing: the browser's still gets in.
void tst_browsersignin::idleConnectionsDoNotKeepTheAnswerOut()
{
    SignIn run;
    run.browser.delayMs = 300;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Opens 50 connections that send nothing, and the delay of 300 ms gives them time to reach the
    // listener ahead of the browser. The vector keeps them open on this side for the whole run.
    run.browser.onOpen = [&] {
        for (int n = 0; n < 50; ++n) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, run.port);
        }
    };
    QElapsedTimer clock;
    // Starts the clock at the browser's first fetch only, so the 300 ms of delay are not counted.
    // Later fetches find it running and leave it alone.
    run.browser.beforeFetch = [&](const QUrl &, const std::function<void()> &go) {
        if (!clock.isValid())
            clock.start();
        go();
    };

    const auto blogs = run.blogs(4000);
    // -1 means the browser never made a request, which the last check refuses. The limit of 2 s
    // lies well below the 4 s of the wait, so getting in only at the very end would not pass.
    const qint64 took = clock.isValid() ? clock.elapsed() : -1;
    qInfo("from the browser's first request to the blog list: %lld ms", took);
    QVERIFY2(run.browser.messages().isEmpty(),
             qPrintable(run.browser.messageTexts().join(QLatin1Char('|'))));
    QVERIFY(blogs);
    QVERIFY2(took >= 0 && took < 2000, qPrintable(QString::number(took)));
}

void tst_browsersignin::halfRequestIsDroppedWithinASecond()
{
    SignIn run;
    run.browser.fetches = false;
    QTcpSocket slow;
    QElapsedTimer clock;
    qint64 droppedAfter = -1;
    // The header lines end without the blank line, so the request stays unfinished however long
    // the listener waits for the rest.
    QObject::connect(&slow, &QTcpSocket::connected, &slow, [&] {
        clock.start();
        slow.write("GET /?code=x&state=y HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    });
    QObject::connect(&slow, &QTcpSocket::disconnected, &slow,
                     [&] { droppedAfter = clock.elapsed(); });
    run.browser.onOpen = [&] { slow.connectToHost(QHostAddress::LocalHost, run.port); };

    // No browser answers, so the wait runs its full 4 s, and the event loop delivers the signals
    // of the slow socket meanwhile.
    QVERIFY(!run.blogs(4000));
    qInfo("the half request was dropped after %lld ms", droppedAfter);
    // -1 means the connection was not dropped. The limit of 3 s stays clear of the 4 s of the
    // wait, when the closing listener would end the connection anyway and prove nothing.
    QVERIFY2(droppedAfter >= 0 && droppedAfter < 3000, qPrintable(QString::number(droppedAfter)));
    QVERIFY(slow.readAll().isEmpty());
}

void tst_browsersignin::signedInAsTheAccount_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("step");
    QTest::newRow("the service's name")
        << QStringList() << QStringLiteral("Signed in as fernsandfronds");
    // A name on one line, which cannot turn the line around.
    QTest::newRow("line break and bidi control")
        << QStringList{"--user-name", QStringLiteral("evil\nX\u202Egnp.exe")}
        << QStringLiteral("Signed in as evil X gnp.exe");
    // With no name to show, the step is left out altogether, so the list of steps must be empty
    // and not hold a sentence without its end.
    QTest::newRow("no name") << QStringList{"--user-name", QString()} << QString();
}

void tst_browsersignin::signedInAsTheAccount()
{
    QFETCH(QStringList, options);
    QFETCH(QString, step);
    SignIn run(QStringLiteral("ok"), options);
    QVERIFY(run.blogs());
    QCOMPARE(run.browser.steps, step.isEmpty() ? QStringList() : QStringList{step});
    // Also when the stored token serves.
    run.browser.steps.clear();
    // The second call needs no browser, as the stored token serves. The name comes with the blog
    // list and must therefore be announced again.
    QVERIFY(run.blogs());
    QCOMPARE(run.browser.steps, step.isEmpty() ? QStringList() : QStringList{step});
}

void tst_browsersignin::forgetRemovesTheTokens()
{
    SignIn run;
    QVERIFY(run.blogs());
    ForgetBrowserSignIn();

    // Without a keyring to confirm it, the token keys stay, empty.
    QSettings raw;
    // Reads the settings directly and not through Secrets, to see what is really left under each
    // key.
    raw.beginGroup(QLatin1String(Settings::SignInSection));
    for (const char *key : {"Access Token", "Refresh Token"})
        QVERIFY2(raw.value(QLatin1String(key)).toString().isEmpty(), key);
    // The expiry is removed as a key, while the application key stays: it belongs to the
    // registration, and the next sign-in needs it.
    QVERIFY(!raw.contains(QStringLiteral("Access Token Expires")));
    QCOMPARE(raw.value(QStringLiteral("Application Key")).toString(), kKey);
    raw.endGroup();

    run.browser.clear();
    QVERIFY(run.blogs());
    // One visit from the first sign-in and one from the last call: with the tokens forgotten, the
    // browser has to be used again.
    QCOMPARE(requestsTo(run.standIn, QStringLiteral("/oauth2/authorize")).size(), 2);
}

void tst_browsersignin::requestsGoThroughTheProxy()
{
    SignIn run;
    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    QByteArray seen;
    // Waits for the end of the headers, which may come in several pieces, and then refuses with a
    // 502. The body "no way." is 7 bytes long, as Content-Length says, and its text has to turn up
    // in the message.
    QObject::connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
        QTcpSocket *socket = proxy.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&seen, socket] {
            seen += socket->readAll();
            if (seen.contains("\r\n\r\n"))
                socket->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 7\r\n"
                              "Connection: close\r\n\r\nno way.");
        });
    });
    {
        SettingsStore store;
        Settings::write(store, Settings::ProxyMode, QStringLiteral("Manual"));
        Settings::write(store, Settings::ProxyHost, QStringLiteral("127.0.0.1"));
        Settings::write(store, Settings::ProxyPort, proxy.serverPort());
        // A stored token with an hour left makes the blog list the first request, so the proxy
        // sees that one and no browser is involved.
        Secrets::write(store, Secrets::AccessToken, {QStringLiteral("stored"), true});
        Settings::write(store, Settings::AccessTokenExpires,
                        QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate));
        store.sync();
    }
    // init() does not clear the proxy section, so these settings would send the later tests to a
    // proxy that is gone. The guard also runs when a failed check leaves the test early.
    const auto noProxy = qScopeGuard([] {
        QSettings raw;
        raw.remove(QLatin1String(Settings::ProxySection));
    });

    QVERIFY(!run.blogs());
    QVERIFY2(seen.startsWith("GET " + run.standIn.baseUrl().toUtf8() + "/v2/user/info HTTP/1.1"),
             seen.constData());
    QCOMPARE(run.browser.messageTexts(), QStringList{kRefused + QStringLiteral("no way.")});
    QCOMPARE(run.standIn.requests().size(), 0);
}

void tst_browsersignin::userInfoConversions()
{
    ScriptedUserInterface ui;
    const MessageBoxes boxes(ui, nullptr, ui);
    // Brackets in a text, escaped quotes among them, are not nesting.
    const QByteArray brackets = QByteArray(100, '[') + "\\\\\\\"" + QByteArray(100, '{');
    // After the 100 square brackets the title holds three backslashes and a quote. JSON reads the
    // first two as one backslash and the rest as an escaped quote, so the string goes on, and the
    // 100 braces after it are still text. Counting them as nesting would refuse the reply.
    const auto records = ReadUserInfo(
        userInfo(R"([{"name":"a","title":"A","url":"https://a.example/","type":"public",
                      "uuid":"t:Xy_1","primary":true},
                     {"name":"b","title":null,"url":"u","type":"Private","admin":false},
                     {"title":")" +
                 brackets + R"(","admin":true,"theme":{"x":[1,{"y":2}]}}])"),
        boxes);
    QVERIFY(ui.messages().isEmpty());
    QVERIFY(records);
    QCOMPARE(records->size(), size_t(3));
    // The first blog has no admin field and still reads as an admin. In the second, "Private" with
    // a capital counts as private, and a null title becomes an empty one. The third shows that
    // absent fields turn into empty values and that an unknown one, theme, is passed over.
    QVERIFY(records->at(0) == (CTumblelog{"A", true, "a", "https://a.example/", false, QString()}));
    QVERIFY(records->at(1) == (CTumblelog{QString(), false, "b", "u", true, QString()}));
    QVERIFY(records->at(2) ==
            (CTumblelog{QString(100, QLatin1Char('[')) + "\\\"" + QString(100, QLatin1Char('{')),
                        true, QString(), QString(), false, QString()}));
    // Each blog's lasting id and whether it is the account's own.
    QCOMPARE(records->at(0).Uuid, QStringLiteral("t:Xy_1"));
    QVERIFY(records->at(0).IsPrimary);
    QCOMPARE(records->at(1).Uuid, QString());
    QVERIFY(!records->at(1).IsPrimary);
}

void tst_browsersignin::userInfoRejects_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("style");

    const int critical = int(MsgStyle::Critical);
    QTest::newRow("not JSON") << QByteArray("<tumblr/>") << kInvalid << critical;
    QTest::newRow("empty") << QByteArray() << kInvalid << critical;
    QTest::newRow("an array") << QByteArray("[]") << kInvalid << critical;
    // chopped(1) takes off the last brace, so the reply is right up to the point where it was cut.
    // It must be refused as a whole and not read as far as it goes.
    QTest::newRow("cut short") << userInfo("[]").chopped(1) << kInvalid << critical;
    QTest::newRow("missing response")
        << QByteArray(R"({"meta":{"status":200,"msg":"OK"}})") << kInvalid << critical;
    QTest::newRow("response without user")
        << QByteArray(R"({"meta":{"status":200},"response":{"blogs":[]}})") << kInvalid << critical;
    QTest::newRow("blogs an object") << userInfo("{}") << kInvalid << critical;
    QTest::newRow("blog a text") << userInfo(R"(["a"])") << kInvalid << critical;
    QTest::newRow("title a number") << userInfo(R"([{"title":5}])") << kInvalid << critical;
    QTest::newRow("admin a text") << userInfo(R"([{"admin":"true"}])") << kInvalid << critical;
    QTest::newRow("uuid a number") << userInfo(R"([{"uuid":5}])") << kInvalid << critical;
    QTest::newRow("primary a text") << userInfo(R"([{"primary":"yes"}])") << kInvalid << critical;
    QTest::newRow("status a text")
        << QByteArray(R"({"meta":{"status":"200"},"response":{}})") << kInvalid << critical;
    // The status inside the reply counts here: anything but a good one is reported with the
    // service's own msg, even though the JSON around it is well formed.
    QTest::newRow("meta status 500")
        << QByteArray(R"({"meta":{"status":500,"msg":"Internal Server Error"},"response":{}})")
        << kRefused + QStringLiteral("Internal Server Error") << critical;
    // Of the 600 letters, 500 are shown, followed by one ellipsis character, so a long reply
    // cannot fill the message box.
    QTest::newRow("meta status with a long msg")
        << QByteArray(R"({"meta":{"status":503,"msg":")" + QByteArray(600, 'm') + "\"}}")
        << kRefused + QString(500, QLatin1Char('m')) + QChar(0x2026) << critical;
    // 100000 levels would exhaust the stack of a parser that calls itself for each level, so such
    // a reply has to be refused before that.
    QTest::newRow("deep nesting") << userInfo(QByteArray(100000, '[') + QByteArray(100000, ']'))
                                  << kInvalid << critical;
    // The blanks are allowed in JSON and the list holds one blog, so the size alone is the reason
    // for the refusal.
    QTest::newRow("over the reply cap")
        << userInfo("[" + QByteArray(HttpRequest::kMaxReplyBytes, ' ') + "{}]") << kInvalid
        << critical;
    // An account without blogs is no error, so the message is only information, yet the caller
    // still gets no records.
    QTest::newRow("no blogs") << userInfo("[]") << kNoBlogs << int(MsgStyle::Information);
}

// Each reply must give no records and exactly one message, so that a reply wrong in several places
// does not bring up a row of boxes.
void tst_browsersignin::userInfoRejects()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(int, style);

    ScriptedUserInterface ui;
    const MessageBoxes boxes(ui, nullptr, ui);
    QVERIFY(!ReadUserInfo(reply, boxes));
    const auto messages = ui.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).text, message);
    QCOMPARE(messages.at(0).style, style);
}

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included below, after the class is known.
LW_TEST_MAIN(tst_browsersignin)
#include "tst_browsersignin.moc"
