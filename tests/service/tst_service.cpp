#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "TestMain.h"

#include "app/ProxyDialog.h"
#include "common/AppIdentity.h"
#include "common/HttpRequest.h"
#include "common/MessageBoxes.h"
#include "common/ProxySettings.h"
#include "common/ServiceRequest.h"
#include "common/SettingsStore.h"
#include "common/modPasswordCryptor.h"
#include "network/ProxyChoice.h"
#include "service/AuthenticateAccount.h"
#include "service/ReadTumblelogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

const QString kEmail = QStringLiteral("alice@example.com");
// Holds a space, a letter outside ASCII and the characters &, +, = and %, which mean something in
// a form body. If one of them went out unescaped, the decoded fields would differ from this text.
const QString kPassword = QString::fromUtf8("p&ss w\xC3\xB6rd+=%");
const QString kAccounts = QStringLiteral(LW_SOURCE_DIR "/tests/service/accounts.json");
// For exchanges that brought no usable reply; the cause goes into the detail of the box, not into
// this text.
const QString kFailed = QStringLiteral("Can't authenicate on Tumblr.");
// The trailing space matters: the body of a reply with a status other than 200 follows directly,
// as in this text plus "Invalid credentials". With an empty body the message is this text alone,
// space included.
const QString kRefused = QStringLiteral("Can't authenticate on Tumblr. ");
const QString kNoData =
    QStringLiteral("Program successfully authenticated on Tumblr but no data was returned.");
const QString kInvalidXml =
    QStringLiteral("XML from Tumblr recieved but it contains invalid data.");
const QString kNoBlogs = QStringLiteral("No blogs were found in the reply from Tumblr.");

// Port 0 lets the system pick an unused port. The server closes on return so that another program
// can bind the number, but nothing reserves it in the meantime, so it should be used at once.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Polls with real connections, since a started process may need a while before it opens its port.
// The clock is read between attempts, so the call can overrun timeoutMs by one attempt of up to
// 200 ms and a pause of about 50 ms.
bool waitForListening(quint16 port, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The protocol names a TLS ClientHello offers through ALPN; "none" when it offers none.
QStringList alpnOffered(const QByteArray &hello)
{
    // Reading past the end gives 0, so a ClientHello that was cut short is parsed without leaving
    // the array. The quint8 cast keeps bytes from 0x80 up from turning negative and spoiling the
    // lengths.
    const auto byte = [&](qsizetype at) { return at < hello.size() ? quint8(hello.at(at)) : 0; };
    // TLS writes its numbers with the high byte first: 0x01 0x02 is 258.
    const auto word = [&](qsizetype at) { return (byte(at) << 8) | byte(at + 1); };
    // Record header (5), handshake header (4), version (2), random (32).
    qsizetype at = 5 + 4 + 2 + 32;
    // Each of these fields carries its own length in front, one byte or two, and has to be skipped
    // in this order to find the next. The session id length is at offset 43; with a 32-byte id the
    // cipher suites start at 43 + 1 + 32 = 76.
    at += 1 + byte(at); // session id
    at += 2 + word(at); // cipher suites
    at += 1 + byte(at); // compression methods
    // The extensions have a common two-byte length in front; end is the offset just behind the
    // last of them.
    const qsizetype end = at + 2 + word(at);
    at += 2;
    // An extension starts with four bytes, its type and its length, so fewer than four remaining
    // bytes end the search. The second condition stops at the data that arrived, even when the
    // announced length reaches further.
    while (at + 4 <= end && at + 4 <= hello.size()) {
        const int type = word(at);
        const int length = word(at + 2);
        if (type == 16) { // application_layer_protocol_negotiation
            QStringList names;
            // Skips type, extension length and list length, two bytes each, and then walks the
            // names, which have one length byte each. For h2 and http/1.1 the extension length is
            // 2 + 3 + 9 = 14, so p takes at + 6 and at + 9 and stops at at + 18.
            for (qsizetype p = at + 6; p < at + 4 + length; p += 1 + byte(p))
                names << QString::fromLatin1(hello.mid(p + 1, byte(p)));
            return names;
        }
        at += 4 + length;
    }
    return {QStringLiteral("none")};
}

// Stands in for the main window's check: counts the asks, says stop from cancelAfterMs on.
class CancelProbe
{
public:
    // A negative value means the probe does not stop the request; 0 would stop it at the first
    // ask.
    int cancelAfterMs = -1;
    int calls = 0;
    // Includes the time from the probe's construction to the first ask, because m_last starts at
    // 0. A request that is slow to begin asking shows up here too.
    qint64 longestGapMs = 0;

    CancelProbe() { m_clock.start(); }

    // The returned function keeps a pointer to this probe, so the probe must outlive the request
    // and stay where it is.
    ShouldStop check()
    {
        return [this] { return step(); };
    }

private:
    // The clock only moves forward, so once the answer is true it remains true for later asks. The
    // gap is measured before the answer is given, which means the ask that stops the request
    // counts as well.
    bool step()
    {
        ++calls;
        const qint64 now = m_clock.elapsed();
        longestGapMs = std::max(longestGapMs, now - m_last);
        m_last = now;
        return cancelAfterMs >= 0 && now >= cancelAfterMs;
    }

    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

// The password request with the time-out shortened for it.
QString authenticate(const QString &password, CancelProbe &probe, const MessageBoxes &boxes,
                     int timeoutMs)
{
    // The time-out set here stays in force after the call. init() puts the default back, so a test
    // that wants the default calls AuthenticateAccount() itself.
    setServiceRequestTimeoutMs(timeoutMs);
    return AuthenticateAccount(kEmail, password, probe.check(), boxes);
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration. A slot ending in
// _data fills the table for the slot of the same name, which then runs once per row;
// initTestCase() runs once at the start and init() before each row.
class tst_service : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void authenticateSendsFormAndReturnsBody_data();
    void authenticateSendsFormAndReturnsBody();
    void authenticateFailures_data();
    void authenticateFailures();
    void cancelStopsSilentServer();
    void silentServerTimesOut();
    void longErrorBodyIsCut();
    void extraHeadersKeepTheRequestsOwn();
    void requestSpeaksHttp11Only_data();
    void requestSpeaksHttp11Only();
    void replyCapIsInclusive_data();
    void replyCapIsInclusive();

    void readerPrimary();
    void readerConversions_data();
    void readerConversions();
    void readerDocumentShapes_data();
    void readerDocumentShapes();
    void readerLargeReplies_data();
    void readerLargeReplies();
    void readerFromBytes_data();
    void readerFromBytes();

    void proxyThroughTinyproxy_data();
    void proxyThroughTinyproxy();
    void systemProxyFromEnvironment_data();
    void systemProxyFromEnvironment();
    void systemProxySkipsLoopback_data();
    void systemProxySkipsLoopback();
    void proxyDialogSavesHoweverClosed_data();
    void proxyDialogSavesHoweverClosed();

private:
    // Records the message boxes instead of showing them, so that no test waits for a user. m_boxes
    // is built on it and declared after it, and is therefore destroyed first.
    ScriptedUserInterface m_ui;
    std::unique_ptr<MessageBoxes> m_boxes;
    int m_defaultTimeoutMs = 0;
};

// Reads the default time-out before any test has shortened it; init() depends on this value.
void tst_service::initTestCase()
{
    m_boxes = std::make_unique<MessageBoxes>(m_ui, nullptr);
    // 30 s without data, for every service request.
    m_defaultTimeoutMs = serviceRequestTimeoutMs();
    QCOMPARE(m_defaultTimeoutMs, 30000);
}

// Removes what an earlier row left behind. Without the HTTP Proxy section the program behaves as
// on a first start, which several rows rely on, and a proxy stored by one test would otherwise
// catch the requests of the next. sync() writes the removal out, so that settings objects opened
// later find the section gone.
void tst_service::init()
{
    setServiceRequestTimeoutMs(m_defaultTimeoutMs);
    m_ui.clear();
    QSettings raw;
    raw.remove(QStringLiteral("HTTP Proxy"));
    raw.sync();
}

void tst_service::authenticateSendsFormAndReturnsBody_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("prompt answer") << "ok" << 10000;
    QTest::newRow("answer trickles in") << "slow" << 10000;
    // The time-out is a time without data: a reply that keeps coming is read to its end.
    QTest::newRow("trickle longer than the time-out") << "slow" << 150;
}

void tst_service::authenticateSendsFormAndReturnsBody()
{
    QFETCH(QString, scenario);
    QFETCH(int, timeoutMs);
    ServiceStandIn standIn(scenario, kAccounts);
    QVERIFY(standIn.port());
    // The base URL is given with a slash at its end on purpose. The path compared below must still
    // be /api/authenticate, without a doubled slash.
    ServiceStandIn::useBaseUrl(standIn.baseUrl() + QLatin1Char('/'));

    CancelProbe probe;
    QElapsedTimer clock;
    clock.start();
    const QString body = authenticate(kPassword, probe, *m_boxes, timeoutMs);
    // Guards the row with 150 ms: the exchange has to take more than 300 ms, or it would not show
    // that a reply may last longer than the time-out. The rows with 10000 ms skip this.
    if (timeoutMs < 1000)
        QVERIFY2(clock.elapsed() > 2 * timeoutMs, "the reply came too fast to show the rule");

    QVERIFY2(m_ui.messages().isEmpty(), qPrintable(m_ui.messageTexts().join(QLatin1Char('|'))));
    // Beginning and end together show that the whole reply came back. The escapes in the title
    // must still be there, because decoding them is the reader's task and not the request's.
    QVERIFY(body.startsWith(QLatin1String("<?xml")));
    QVERIFY(body.contains(QLatin1String("title=\"Alice &lt;&amp;&gt; &quot;Co&quot;\"")));
    QVERIFY(body.endsWith(QLatin1String("</tumblr>\n")));
    // Even an exchange that succeeds has to ask whether it should stop, or the user could not
    // cancel it.
    QVERIFY(probe.calls > 0);

    const QList<QJsonObject> requests = standIn.requests();
    QCOMPARE(requests.size(), 1);
    const QJsonObject request = requests.first();
    QCOMPARE(request.value(QLatin1String("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(request.value(QLatin1String("path")).toString(), QStringLiteral("/api/authenticate"));
    QCOMPARE(ServiceStandIn::header(request, QStringLiteral("Content-Type")),
             QStringLiteral("application/x-www-form-urlencoded"));
    const QString identification = HttpRequest::identificationText(appIdentity());
    // Comparing with the literal pins the wording itself. The header and field checks below
    // compare with the computed text and would follow a change in identificationText() unnoticed.
    QCOMPARE(identification, QStringLiteral("Tarvix - Linkwright/1.01.0010 (Corvantis)"));
    QCOMPARE(ServiceStandIn::header(request, QStringLiteral("User-Agent")), identification);
    // A list of pairs, so the order of the fields is checked as well as their names and decoded
    // values. The generator field repeats the User-Agent text.
    const QList<QPair<QString, QString>> expected{{QStringLiteral("email"), kEmail},
                                                  {QStringLiteral("password"), kPassword},
                                                  {QStringLiteral("generator"), identification}};
    QCOMPARE(ServiceStandIn::fields(request), expected);
}

void tst_service::authenticateFailures_data()
{
    QTest::addColumn<QString>("scenario"); // empty: nothing listens
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail"); // expected part of the detail; "" for none
    QTest::addColumn<int>("requests");   // how many the stand-in saw; -1: not checked

    QTest::newRow("unreachable") << "" << kPassword << kFailed << "refused" << 0;
    // The ok scenario itself refuses a wrong password: it answers 403 with a body, and that body
    // becomes the second half of the message.
    QTest::newRow("wrong password") << "ok"
                                    << "guess" << kRefused + "Invalid credentials"
                                    << "HTTP status 403" << 1;
    QTest::newRow("403 empty") << "forbidden-empty" << kPassword << kRefused << "HTTP status 403"
                               << 1;
    // Status 200 with nothing in the body is an error with its own text, since the caller could
    // not tell an empty body from a failure by the return value.
    QTest::newRow("200 empty") << "empty" << kPassword << kNoData << "" << 1;
    // The single request counted here shows that the new address is not visited; the 302 is
    // reported like any other status that is not 200.
    QTest::newRow("redirect not followed") << "redirect" << kPassword << kRefused + "Moved"
                                           << "HTTP status 302" << 1;
    QTest::newRow("huge body") << "huge" << kPassword << kFailed << "32 MiB" << 1;
    QTest::newRow("reset mid-body") << "reset" << kPassword << kFailed << "" << 1;
    // Qt would send it again on a fresh connection: the password goes out once.
    QTest::newRow("closed without answer") << "refuse" << kPassword << kFailed << "" << 1;
}

void tst_service::authenticateFailures()
{
    QFETCH(QString, scenario);
    QFETCH(QString, password);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    QFETCH(int, requests);

    std::unique_ptr<ServiceStandIn> standIn;
    if (scenario.isEmpty()) {
        ServiceStandIn::useBaseUrl(ServiceStandIn::deadBaseUrl());
    } else {
        standIn = std::make_unique<ServiceStandIn>(scenario, kAccounts);
        QVERIFY(standIn->port());
        standIn->becomeTheService();
    }

    CancelProbe probe;
    // QString equality treats null and empty alike, so this asks for an empty result and does not
    // tell the two apart.
    QCOMPARE(authenticate(password, probe, *m_boxes, 10000), QString());

    const QList<ScriptedUserInterface::Record> messages = m_ui.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, text);
    // 16 is the style that readerDocumentShapes_data() calls critical.
    QCOMPARE(messages[0].style, 16);
    QCOMPARE(messages[0].caption, appIdentity().Title);
    // An empty expected detail means two things. With kNoData there must be no detail, as the
    // exchange itself went well; with the other texts there must be one, but its wording is left
    // open, as in the rows with a broken connection.
    if (detail.isEmpty() && text == kNoData)
        QCOMPARE(messages[0].detail, QString());
    else if (detail.isEmpty())
        QVERIFY(!messages[0].detail.isEmpty());
    else
        QVERIFY2(messages[0].detail.contains(detail, Qt::CaseInsensitive),
                 qPrintable(messages[0].detail));
    // The password must not reach the screen by way of an error text, for example through a quoted
    // request.
    QVERIFY(!messages[0].text.contains(kPassword) && !messages[0].detail.contains(kPassword));
    if (standIn && requests >= 0)
        QCOMPARE(standIn->requests().size(), requests);
}

void tst_service::cancelStopsSilentServer()
{
    ServiceStandIn standIn(QStringLiteral("hang"), kAccounts);
    QVERIFY(standIn.port());
    standIn.becomeTheService();

    CancelProbe probe;
    // The stop comes after 300 ms while the time-out is still the default 30 s from init(). An end
    // within 1500 ms can therefore only come from the cancel, with 1200 ms to spare for a slow
    // machine.
    probe.cancelAfterMs = 300;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(AuthenticateAccount(kEmail, kPassword, probe.check(), *m_boxes), QString());
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    // The server says nothing, so only the timer can have brought the asks.
    QVERIFY2(probe.longestGapMs <= 150, qPrintable(QString::number(probe.longestGapMs)));

    // The user asked for it: no box.
    QCOMPARE(m_ui.messages().size(), 0);
}

// The counterpart to cancelStopsSilentServer(): the same silent server, but the probe never says
// stop. The time-out has to end the request, and this time the user is told.
void tst_service::silentServerTimesOut()
{
    ServiceStandIn standIn(QStringLiteral("hang"), kAccounts);
    QVERIFY(standIn.port());
    standIn.becomeTheService();

    CancelProbe probe;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(authenticate(kPassword, probe, *m_boxes, 400), QString());
    // The lower limit is 50 ms under the time-out, for timers that fire a little early. The upper
    // one is generous but far below the default of 30 s, so it shows that the shortened value was
    // used.
    QVERIFY(clock.elapsed() >= 350);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));

    const QList<ScriptedUserInterface::Record> messages = m_ui.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, kFailed);
    QVERIFY2(messages[0].detail.contains(QLatin1String("did not answer")),
             qPrintable(messages[0].detail));
}

void tst_service::longErrorBodyIsCut()
{
    // 500 characters are the longest text kept whole. From 501 on, the first 500 remain and an
    // ellipsis, U+2026, marks the cut.
    QCOMPARE(shortenedBody(QString(500, QLatin1Char('a'))), QString(500, QLatin1Char('a')));
    QCOMPARE(shortenedBody(QString(501, QLatin1Char('a'))),
             QString(500, QLatin1Char('a')) + QChar(0x2026));
    // A cut never leaves half a surrogate pair behind.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // The clef takes two UTF-16 units, here at positions 499 and 500 of a text of 502. A cut at
    // 500 would keep its first half alone, so the cut moves back to 499 and the clef is dropped
    // whole.
    const QString cut = shortenedBody(QString(499, QLatin1Char('a')) + clef + QLatin1Char('b'));
    QCOMPARE(cut, QString(499, QLatin1Char('a')) + QChar(0x2026));
}

// Works on HttpRequest directly, with the full URL in its constructor, so the service's base
// address plays no part here.
void tst_service::extraHeadersKeepTheRequestsOwn()
{
    ServiceStandIn standIn(QStringLiteral("slow"), kAccounts);
    QVERIFY(standIn.port());
    RequestFields fields;
    fields.add(QStringLiteral("email"), kEmail);
    fields.add(QStringLiteral("password"), kPassword);

    CancelProbe probe;
    HttpRequest request(QUrl(standIn.baseUrl() + QStringLiteral("/api/authenticate")), 10000);
    request.setUserAgent(QStringLiteral("Agent/1"));
    request.setHeader("Authorization", "Bearer first");
    // Header names are compared without regard to case: this replaces the line above, and one
    // Authorization header with the second value is sent.
    request.setHeader("authorization", "Bearer t0ken");
    request.setHeader("User-Agent", "forged");
    request.setHeader("Content-Type", "text/forged");
    const HttpResult result =
        request.send("POST", fields.body(), fields.contentType(), probe.check());

    // The detail is printed on failure, because the outcome alone would not say why the exchange
    // broke off.
    QVERIFY2(result.outcome == HttpResult::Outcome::Replied, qPrintable(result.detail));
    QCOMPARE(result.status, 200);
    QVERIFY(result.text().contains(QLatin1String("<tumblr")));
    QVERIFY(probe.calls > 0);
    // value(0) gives an empty object when no request arrived, so the comparisons below fail with a
    // message instead of the test reading past the list.
    const QJsonObject sent = standIn.requests().value(0);
    QCOMPARE(ServiceStandIn::header(sent, QStringLiteral("Authorization")),
             QStringLiteral("Bearer t0ken"));
    // The request's own headers are not the caller's to replace.
    QCOMPARE(ServiceStandIn::header(sent, QStringLiteral("User-Agent")), QStringLiteral("Agent/1"));
    QCOMPARE(ServiceStandIn::header(sent, QStringLiteral("Content-Type")), fields.contentType());
}

void tst_service::replyCapIsInclusive_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("declared"); // a Content-Length, or the end of the connection
    QTest::addColumn<bool>("whole");

    // Both ways of ending a body are tried at both sizes. With a Content-Length the excess is
    // known from the head; without one it shows only while the bytes are being counted.
    const qint64 cap = HttpRequest::kMaxReplyBytes;
    QTest::newRow("the cap, declared") << cap << true << true;
    QTest::newRow("the cap, to the close") << cap << false << true;
    QTest::newRow("one byte more, declared") << cap + 1 << true << false;
    QTest::newRow("one byte more, to the close") << cap + 1 << false << false;
}

void tst_service::replyCapIsInclusive()
{
    QFETCH(qint64, size);
    QFETCH(bool, declared);
    QFETCH(bool, whole);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The server lives in the test's own thread. Its handlers run while send() waits for the reply
    // and lets events through, so no second thread is needed.
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        // Captures by value, since this handler runs after the outer one has returned and its
        // local socket pointer is gone.
        connect(socket, &QTcpSocket::readyRead, socket, [=] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
            // Without a Content-Length the end of the connection is what ends the body, so the
            // head announces the close and the server has to carry it out.
            head += declared ? "Content-Length: " + QByteArray::number(size) + "\r\n"
                             : QByteArray("Connection: close\r\n");
            socket->write(head + "\r\n");
            socket->write(QByteArray(size, 'x'));
            // disconnectFromHost() first sends what is still waiting to be written and then
            // closes. abort() would throw away a large part of the body.
            if (!declared)
                socket->disconnectFromHost();
        });
    });

    HttpRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())),
                        20000);
    request.setUserAgent(QStringLiteral("Agent/1"));
    const HttpResult result = request.send("GET", QByteArray(), QString(), ShouldStop());
    if (whole) {
        QVERIFY2(result.outcome == HttpResult::Outcome::Replied, qPrintable(result.detail));
        QCOMPARE(result.body.size(), size);
    } else {
        // Above the limit the result holds no body at all, so a caller cannot take the first part
        // of a reply for the whole.
        QVERIFY(result.outcome == HttpResult::Outcome::Failed);
        QVERIFY2(result.detail.contains(QLatin1String("32 MiB")), qPrintable(result.detail));
        QVERIFY(result.body.isEmpty());
    }
}

void tst_service::requestSpeaksHttp11Only_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain HTTP") << false;
    QTest::newRow("TLS offers no h2") << true;
}

// The plain row reads the version from the request line. The TLS row cannot get that far without a
// certificate and looks at what the client offers in the handshake instead.
void tst_service::requestSpeaksHttp11Only()
{
    QFETCH(bool, tls);
    CancelProbe probe;
    if (!tls) {
        ServiceStandIn standIn(QStringLiteral("ok"), kAccounts);
        QVERIFY(standIn.port());
        standIn.becomeTheService();
        QVERIFY(!authenticate(kPassword, probe, *m_boxes, 10000).isEmpty());
        const QList<QJsonObject> requests = standIn.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].value(QLatin1String("version")).toString(),
                 QStringLiteral("HTTP/1.1"));
        // header() gives an empty text when the header is missing. An Upgrade header would be the
        // offer to go on in another protocol over plain HTTP.
        QCOMPARE(ServiceStandIn::header(requests[0], QStringLiteral("Upgrade")), QString());
        return;
    }
    // The offer is in the ClientHello, before any certificate is looked at; the exchange
    // itself then fails.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray hello;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        // hello belongs to the test function and outlives the connection, hence the reference;
        // socket is local to the outer handler and must be copied.
        connect(socket, &QTcpSocket::readyRead, socket, [&hello, socket] {
            hello += socket->readAll();
            // Bytes 3 and 4 of a TLS record give the length of what follows the five header bytes.
            // With 0x02 0x00 there, that is 512, and the record is whole at 517 bytes. The first
            // test comes before the second so that those two bytes exist when they are read.
            if (hello.size() >= 5 &&
                hello.size() >= 5 + ((quint8(hello[3]) << 8) | quint8(hello[4])))
                socket->abort();
        });
    });
    ServiceStandIn::useBaseUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
    QCOMPARE(authenticate(kPassword, probe, *m_boxes, 5000), QString());
    // 0x16 is the record type for a handshake. Without this check, an empty or foreign message
    // would parse to "none" and pass below.
    QVERIFY2(hello.size() > 5 && hello.at(0) == 0x16, "no TLS handshake arrived");
    const QStringList offered = alpnOffered(hello);
    // Two answers are right: http/1.1 offered alone, or no ALPN at all, in which case the server
    // has no ground to choose HTTP/2. A list that also names h2 fails.
    QVERIFY2(offered == QStringList{QStringLiteral("http/1.1")} ||
                 offered == QStringList{QStringLiteral("none")},
             qPrintable(offered.join(QLatin1Char(','))));
}

// The old reply marks the account's primary blog with is-primary="yes".
void tst_service::readerPrimary()
{
    const auto records = ReadTumblelogs(
        QStringLiteral("<tumblr><tumblelog name=\"a\"/><tumblelog name=\"b\" is-primary=\"yes\"/>"
                       "<tumblelog name=\"c\" is-primary=\"no\"/></tumblr>"),
        *m_boxes);
    QVERIFY(records.has_value());
    QCOMPARE(records->size(), size_t(3));
    // A missing attribute and the value no both read as false.
    QCOMPARE(records->at(0).IsPrimary, false);
    QCOMPARE(records->at(1).IsPrimary, true);
    QCOMPARE(records->at(2).IsPrimary, false);
}

void tst_service::readerConversions_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("isAdmin");
    QTest::addColumn<bool>("isPrivate");

    // Only the exact text 1 makes an administrator: neither true nor a 1 with a blank in front
    // counts.
    QTest::newRow("admin 1") << "is-admin=\"1\"" << true << false;
    QTest::newRow("admin 0") << "is-admin=\"0\"" << false << false;
    QTest::newRow("admin true") << "is-admin=\"true\"" << false << false;
    QTest::newRow("admin blank 1") << "is-admin=\" 1\"" << false << false;
    QTest::newRow("admin empty") << "is-admin=\"\"" << false << false;
    QTest::newRow("nothing") << "" << false << false;
    // The type is compared without regard to case but with its blanks, so PRIVATE matches and a
    // private with a leading blank does not.
    QTest::newRow("private") << "type=\"private\"" << false << true;
    QTest::newRow("PRIVATE") << "type=\"PRIVATE\"" << false << true;
    QTest::newRow("Private") << "type=\"Private\"" << false << true;
    QTest::newRow("blank private") << "type=\" private\"" << false << false;
    QTest::newRow("public") << "type=\"public\"" << false << false;
}

// The first blog has a title but no name, the second a name but no title. A value carried over
// from one blog to the next would show in the fields expected to be empty.
void tst_service::readerConversions()
{
    QFETCH(QString, attributes);
    QFETCH(bool, isAdmin);
    QFETCH(bool, isPrivate);

    // The row's attributes are pasted into the first element as they stand, so the quotes in them
    // have to be complete.
    const QString reply = QStringLiteral("<tumblr><tumblelog title=\"T &amp; t\" %1/>"
                                         "<tumblelog name=\"second\"/></tumblr>")
                              .arg(attributes);
    const auto records = ReadTumblelogs(reply, *m_boxes);
    QVERIFY(m_ui.messages().isEmpty());
    QVERIFY(records.has_value());
    QCOMPARE(records->size(), size_t(2));
    const CTumblelog &first = records->at(0);
    QCOMPARE(first.Title, QStringLiteral("T & t"));
    QCOMPARE(first.IsAdmin, isAdmin);
    QCOMPARE(first.IsPrivate, isPrivate);
    QCOMPARE(first.Name, QString());
    QCOMPARE(first.URL, QString());
    QCOMPARE(first.PrivateID, QString());
    QCOMPARE(records->at(1).Name, QStringLiteral("second"));
    QCOMPARE(records->at(1).Title, QString());
}

void tst_service::readerDocumentShapes_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("count");       // -1: no list
    QTest::addColumn<QString>("message"); // the one box shown, if any
    QTest::addColumn<int>("style");
    const int critical = 16;
    const int information = 64;

    // Besides the six attributes that are read, the blog has an unknown one, some text and a child
    // element; these must neither disturb the reading nor cause a message.
    const QString all = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tumblr version=\"1.0\">"
        "<tumblelog title=\"Caf\u00e9\" is-admin=\"1\" name=\"n\" url=\"http://n.example/\" "
        "type=\"public\" private-id=\"7\" extra=\"x\">text<child/></tumblelog></tumblr>");
    QTest::newRow("all six attributes") << all << 1 << QString() << 0;
    // Blogs count only directly below the tumblr element, so the one inside group is left out and
    // the result is 1, not 2.
    QTest::newRow("nested not read")
        << "<tumblr><group><tumblelog title=\"deep\"/></group><tumblelog title=\"top\"/></tumblr>"
        << 1 << QString() << 0;
    // Well-formed, but without a blog where the path looks: the user is told so.
    QTest::newRow("wrong root") << "<tumblir><tumblelog title=\"x\"/></tumblir>" << -1 << kNoBlogs
                                << information;
    QTest::newRow("empty tumblr") << "<tumblr version=\"1.0\"/>" << -1 << kNoBlogs << information;
    QTest::newRow("HTML page") << "<html><head><title>Tumblr</title></head><body><p>Log in</p>"
                                  "</body></html>"
                               << -1 << kNoBlogs << information;
    // The prefixed names differ from the plain ones, and the next row shows that the namespace
    // counts as well: there the names look right but belong to urn:x, and no blog is found.
    QTest::newRow("prefixed root")
        << "<t:tumblr xmlns:t=\"urn:x\"><t:tumblelog title=\"x\"/></t:tumblr>" << -1 << kNoBlogs
        << information;
    QTest::newRow("default namespace")
        << "<tumblr xmlns=\"urn:x\"><tumblelog title=\"x\"/></tumblr>" << -1 << kNoBlogs
        << information;
    QTest::newRow("not XML") << "Service unavailable" << -1 << kInvalidXml << critical;
    // A fault after the last blog still makes the whole reply invalid. The blogs read before it
    // are dropped rather than returned as a partial list.
    QTest::newRow("broken after blogs")
        << "<tumblr><tumblelog title=\"x\"/></tumblr><tail" << -1 << kInvalidXml << critical;
    QTest::newRow("undeclared entity")
        << "<tumblr><tumblelog title=\"&nope;\"/></tumblr>" << -1 << kInvalidXml << critical;
    // An entity declared inside the reply itself is ordinary XML and is accepted, unlike the rows
    // that refer to something outside it.
    QTest::newRow("internal entity")
        << "<!DOCTYPE tumblr [<!ENTITY n \"Nine\">]><tumblr><tumblelog title=\"&n;\"/></tumblr>"
        << 1 << QString() << 0;
    // The entity points to a local file. The reply has to be refused as invalid, not read with the
    // file's content or with a gap in its place.
    QTest::newRow("external entity")
        << "<!DOCTYPE tumblr [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
           "<tumblr><tumblelog title=\"a\">&x;</tumblelog></tumblr>"
        << -1 << kInvalidXml << critical;
    QTest::newRow("external entity in attribute")
        << "<!DOCTYPE tumblr [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
           "<tumblr><tumblelog title=\"&x;\"/></tumblr>"
        << -1 << kInvalidXml << critical;
    // The external DTD is where &x; would have to be declared. As the entity remains unknown, the
    // reply counts as invalid.
    QTest::newRow("external DTD") << "<!DOCTYPE tumblr SYSTEM \"http://127.0.0.1:9/x.dtd\">"
                                     "<tumblr><tumblelog title=\"a\">&x;</tumblelog></tumblr>"
                                  << -1 << kInvalidXml << critical;
    // Each level names the one below it ten times. l0 is 2 characters, l1 is 20, and l9 would be
    // 2,000,000,000, all from a reply of a few hundred characters. It has to be refused before it
    // is expanded.
    QString laughs = QStringLiteral("<!DOCTYPE tumblr [<!ENTITY l0 \"ha\">");
    for (int i = 1; i <= 9; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">")
                      .arg(i)
                      .arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
    laughs += QStringLiteral("]><tumblr><tumblelog title=\"&l9;\"/></tumblr>");
    QTest::newRow("billion laughs") << laughs << -1 << kInvalidXml << critical;
}

void tst_service::readerDocumentShapes()
{
    QFETCH(QString, reply);
    QFETCH(int, count);
    QFETCH(QString, message);
    QFETCH(int, style);

    const auto records = ReadTumblelogs(reply, *m_boxes);
    // The -1 keeps "no list" apart from a list of length 0. A well-formed reply without blogs
    // belongs to the first kind: it gives no list, together with a message.
    QCOMPARE(records.has_value() ? int(records->size()) : -1, count);
    QCOMPARE(m_ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Rows without a message carry a style of 0, which is not compared, as there is no box to look
    // at.
    if (!message.isEmpty()) {
        QCOMPARE(m_ui.messages()[0].style, style);
        QCOMPARE(m_ui.messages()[0].caption, appIdentity().Title);
    }
    // The field values are checked for this row alone. The comparison of the count above has
    // already returned from the test if the list was missing or empty, so at(0) exists here.
    if (QTest::currentDataTag() == QByteArrayLiteral("all six attributes")) {
        const CTumblelog &blog = records->at(0);
        QCOMPARE(blog.Title, QString::fromUtf8("Caf\xC3\xA9"));
        QVERIFY(blog.IsAdmin);
        QCOMPARE(blog.Name, QStringLiteral("n"));
        QCOMPARE(blog.URL, QStringLiteral("http://n.example/"));
        QVERIFY(!blog.IsPrivate);
        QCOMPARE(blog.PrivateID, QStringLiteral("7"));
    }
}

void tst_service::readerLargeReplies_data()
{
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<int>("padding"); // characters before the first blog: moves every cut
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("valid");

    const QString utf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // If the reader cuts the text at fixed sizes, one more blank moves every cut to the character
    // before. Odd and even paddings are both present, since a surrogate pair is split at one
    // parity and not at the other.
    for (int padding : {0, 1, 2, 3, 5, 8, 13})
        QTest::newRow(qPrintable(QStringLiteral("padding %1").arg(padding)))
            << utf8 << padding << QStringLiteral("</tumblr>") << true;
    // The text is already decoded: a declared encoding changes nothing.
    QTest::newRow("declared Latin-1")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") << 0
        << QStringLiteral("</tumblr>") << true;
    // In these three rows the 8000 blogs are sound and only the tail is not, so the fault comes to
    // light after the last of them has been read.
    QTest::newRow("cut before the end") << utf8 << 0 << QStringLiteral("</tumb") << false;
    QTest::newRow("broken after the blogs") << utf8 << 0 << QStringLiteral("</tumblr><") << false;
    QTest::newRow("undeclared entity at the end")
        << utf8 << 0 << QStringLiteral("<tumblelog title=\"&nope;\"/></tumblr>") << false;
}

// Replies far longer than any buffer of the reader: every blog is read, whatever lands on
// a cut (a surrogate pair, an escape, an attribute), and a fault at the end still counts.
void tst_service::readerLargeReplies()
{
    QFETCH(QString, declaration);
    QFETCH(int, padding);
    QFETCH(QString, tail);
    QFETCH(bool, valid);

    // A blog takes about 89 characters, which gives a reply of roughly 700,000. The check below
    // keeps the test from losing its point if the text is ever made shorter.
    const int count = 8000;
    // Mostly surrogate pairs, so that cuts at both parities split some of them.
    const QString guitars = QStringLiteral("\U0001F3B8").repeated(20);
    QString reply = declaration + QStringLiteral("<tumblr>") + QString(padding, u' ');
    // The leading x's run from none to six, so the blogs differ in length and do not fall into
    // step with a fixed buffer size. For i = 9 the title starts with two x's and the name is b9.
    for (int i = 0; i < count; ++i)
        reply += QStringLiteral("<tumblelog title=\"%1 %2 &amp; caf\u00e9\" name=\"b%3\"/>")
                     .arg(QString(i % 7, u'x'), guitars)
                     .arg(i);
    reply += tail;
    QVERIFY(reply.size() > 500000);

    const auto records = ReadTumblelogs(reply, *m_boxes);
    // The result is all or nothing: 8000 blogs when the end is sound, no list at all when it is
    // not.
    QCOMPARE(records.has_value(), valid);
    if (!valid) {
        QCOMPARE(m_ui.messageTexts(), QStringList{kInvalidXml});
        return;
    }
    QVERIFY(m_ui.messages().isEmpty());
    QCOMPARE(records->size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        const CTumblelog &blog = records->at(size_t(i));
        // The title is built again from i and compared in full, so a single lost or doubled
        // character at a cut would show, and the index in the name proves that the order was kept.
        QCOMPARE(blog.Title,
                 QString(i % 7, u'x') + u' ' + guitars + QStringLiteral(" & caf\u00e9"));
        QCOMPARE(blog.Name, QStringLiteral("b%1").arg(i));
    }
}

void tst_service::readerFromBytes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("title"); // of the one blog; null: no list

    const QByteArray head = "<tumblr><tumblelog title=\"";
    const QByteArray tail = "\"/></tumblr>";
    // An empty charset means that the reply named none; the bytes are then read as UTF-8, and so
    // they are when the name is unknown.
    QTest::newRow("UTF-8") << head + "Caf\xC3\xA9" + tail << QByteArray()
                           << QStringLiteral("Caf\u00e9");
    QTest::newRow("named UTF-8") << head + "Caf\xC3\xA9" + tail << QByteArray("utf-8")
                                 << QStringLiteral("Caf\u00e9");
    QTest::newRow("unknown charset")
        << head + "Caf\xC3\xA9" + tail << QByteArray("x-nothing") << QStringLiteral("Caf\u00e9");
    // The reply's charset counts, the declaration does not.
    QTest::newRow("Latin-1 reply")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + head + "Caf\xE9" + tail
        << QByteArray("ISO-8859-1") << QStringLiteral("Caf\u00e9");
    QTest::newRow("declared Latin-1")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + head + "Caf\xC3\xA9" + tail
        << QByteArray() << QStringLiteral("Caf\u00e9");
    // Bytes that are not UTF-8 read as U+FFFD, as the decoded text always showed them.
    QTest::newRow("not UTF-8") << head + "Caf\xE9!" + tail << QByteArray()
                               << QStringLiteral("Caf\ufffd!");
    // The mark at the very start is dropped, while the same three bytes inside the title are kept
    // as the character U+FEFF.
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + head + "\xEF\xBB\xBFx" + tail
                                     << QByteArray() << QStringLiteral("\ufeffx");
    // The null title stands for a refusal: a declared XML version of 1.1 makes the reply invalid.
    QTest::newRow("version 1.1") << "<?xml version=\"1.1\"?>" + head + "x" + tail << QByteArray()
                                 << QString();
    QTest::newRow("external entity")
        << "<!DOCTYPE tumblr [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + head + "&x;" + tail
        << QByteArray() << QString();
}

// The reply read from its bytes gives what its decoded text always gave.
void tst_service::readerFromBytes()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, charset);
    QFETCH(QString, title);

    const auto records = ReadTumblelogs(body, charset, *m_boxes);
    // Here null and empty differ: a null title says that no list is expected. The rows that do
    // expect a blog give a title that is not null.
    QCOMPARE(records.has_value(), !title.isNull());
    if (title.isNull()) {
        QCOMPARE(m_ui.messageTexts(), QStringList{kInvalidXml});
        return;
    }
    QCOMPARE(records->size(), size_t(1));
    QCOMPARE(records->at(0).Title, title);

    // Sends the same bytes through HttpResult::text() and the overload for decoded text. Both ways
    // must give the same title, so a change to the decoding in one of them shows up here.
    HttpResult decoded;
    decoded.body = body;
    decoded.charset = charset;
    const auto fromText = ReadTumblelogs(decoded.text(), *m_boxes);
    QVERIFY(fromText.has_value());
    QCOMPARE(fromText->at(0).Title, title);
}

// tinyproxy on a free loopback port, stopped when this goes out of scope.
struct Tinyproxy
{
    // Looked up during construction, so a test can see that the program is missing and skip before
    // it calls start().
    QString program = findProgram();
    quint16 port = 0;
    // Holds the configuration file. It is declared before process and so removed after it, when
    // the destructor has already ended tinyproxy.
    QTemporaryDir dir;
    QProcess process;

    // Searches the PATH first and then two fixed directories, because /usr/sbin is often missing
    // from an ordinary user's PATH.
    static QString findProgram()
    {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        return found.isEmpty() ? QStandardPaths::findExecutable(
                                     QStringLiteral("tinyproxy"),
                                     {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")})
                               : found;
    }
    // basicAuthUser, when set, must give the password "s3cret-proxy".
    bool start(const QByteArray &basicAuthUser = QByteArray())
    {
        port = freePort();
        QFile conf(dir.filePath(QStringLiteral("tinyproxy.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // The proxy listens on loopback and accepts clients from there alone, so the test run does
        // not open it to the network.
        QByteArray text = "Port " + QByteArray::number(port) +
                          "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 10\n"
                          "LogLevel Critical\n";
        if (!basicAuthUser.isEmpty())
            text += "BasicAuth " + basicAuthUser + " s3cret-proxy\n";
        conf.write(text);
        // Closing writes the buffered text to disk; tinyproxy reads the file as soon as it starts.
        conf.close();
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        // -d keeps tinyproxy in the foreground. Otherwise it would detach itself, and the
        // destructor would kill a process that had already ended while the real one ran on.
        process.start(program, {QStringLiteral("-d"), QStringLiteral("-c"), conf.fileName()});
        // waitForStarted() says that the process runs, not that it accepts connections, hence the
        // second wait.
        return process.waitForStarted(5000) && waitForListening(port, 5000);
    }
    // Waits after the kill, so that the process is gone and its port released before the next row
    // starts its own proxy.
    ~Tinyproxy()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

void tst_service::proxyThroughTinyproxy_data()
{
    QTest::addColumn<QString>("proxyUser"); // the proxy asks for these when set
    QTest::addColumn<QString>("givenUser");
    QTest::addColumn<QString>("givenPassword");
    QTest::addColumn<int>("refusal"); // the proxy's status; 0: the service is reached

    QTest::newRow("open proxy") << ""
                                << ""
                                << "" << 0;
    QTest::newRow("basic auth") << "proxyuser"
                                << "proxyuser"
                                << "s3cret-proxy" << 0;
    // tinyproxy answers wrong credentials with 401 and missing ones with 407, so the two rows
    // expect different numbers.
    QTest::newRow("wrong proxy password") << "proxyuser"
                                          << "proxyuser"
                                          << "wrong-pass" << 401;
    QTest::newRow("407 without credentials") << "proxyuser"
                                             << ""
                                             << "" << 407;
}

void tst_service::proxyThroughTinyproxy()
{
    QFETCH(QString, proxyUser);
    QFETCH(QString, givenUser);
    QFETCH(QString, givenPassword);
    QFETCH(int, refusal);

    Tinyproxy proxy;
    if (proxy.program.isEmpty())
        QSKIP("tinyproxy is not installed (Debian package tinyproxy); the proxy path is untested");
    QVERIFY2(proxy.start(proxyUser.toUtf8()), "tinyproxy did not start listening");
    const quint16 proxyPort = proxy.port;

    ServiceStandIn standIn(QStringLiteral("ok"), kAccounts);
    QVERIFY(standIn.port());
    standIn.becomeTheService();

    // Goes through the stored settings, as authenticate() is given no proxy. They have to be saved
    // before the call, and the port is known only once the proxy has started.
    ProxySettings settings;
    settings.mode = ProxyMode::Manual;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = proxyPort;
    settings.user = givenUser;
    settings.password = givenPassword;
    settings.save(QStringLiteral("HTTP Proxy"), appIdentity(), true);

    CancelProbe probe;
    const QString body = authenticate(kPassword, probe, *m_boxes, 10000);
    const QList<QJsonObject> requests = standIn.requests();
    if (refusal == 0) {
        QVERIFY2(m_ui.messages().isEmpty(), qPrintable(m_ui.messageTexts().join(QLatin1Char('|'))));
        QVERIFY(body.contains(QLatin1String("<tumblelog")));
        QCOMPARE(requests.size(), 1);
        QVERIFY2(ServiceStandIn::header(requests[0], QStringLiteral("Via"))
                     .contains(QLatin1String("tinyproxy")),
                 qPrintable(ServiceStandIn::header(requests[0], QStringLiteral("Via"))));
        // The password is the second field of the form; it must arrive unchanged after the detour.
        QCOMPARE(ServiceStandIn::fields(requests[0]).value(1).second, kPassword);
        return;
    }
    QCOMPARE(body, QString());
    // The proxy turned the request away itself, so nothing may have reached the service.
    QCOMPARE(requests.size(), 0);
    // The proxy's refusal is a complete reply: its page follows the non-200 message.
    // The page is fetched here straight from the proxy, past the program.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, proxyPort);
    QVERIFY(raw.waitForConnected(5000));
    // A proxy needs the full address in the request line, where a server would get the path alone.
    // The body is empty, as the refusal does not depend on it.
    QByteArray ask = "POST " + standIn.baseUrl().toLatin1() +
                     "/api/authenticate HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                     "Connection: close\r\n";
    // Sends the same credentials as the program, or none in the row without them, so that the
    // proxy gives the same refusal. Basic authentication is the Base64 form of user:password.
    if (!givenUser.isEmpty())
        ask += "Proxy-Authorization: Basic " +
               (givenUser + ':' + givenPassword).toUtf8().toBase64() + "\r\n";
    raw.write(ask + "\r\n");
    QByteArray answer;
    while (raw.state() == QAbstractSocket::ConnectedState && raw.waitForReadyRead(5000))
        answer += raw.readAll();
    // Fetches what arrived together with the close, after which the loop no longer runs.
    answer += raw.readAll();
    // In "HTTP/1.1 407 ..." the status starts at index 9 and has three digits.
    QVERIFY2(answer.startsWith("HTTP/1.") && answer.mid(9, 3).toInt() == refusal,
             answer.left(40).constData());
    const QString page = QString::fromUtf8(answer.mid(answer.indexOf("\r\n\r\n") + 4));
    // The page has to be shorter than 500 characters: shortenedBody() would cut a longer one, and
    // the comparison with the full page would no longer hold.
    QVERIFY(!page.isEmpty() && page.size() < 500);

    QCOMPARE(m_ui.messageTexts(), QStringList{kRefused + page});
    const ScriptedUserInterface::Record box = m_ui.messages()[0];
    QCOMPARE(box.detail, QStringLiteral("HTTP status %1").arg(refusal));
    QCOMPARE(box.style, 16);
}

void tst_service::systemProxyFromEnvironment_data()
{
    QTest::addColumn<QString>("storedMode");      // "": no "HTTP Proxy" section, a first start
    QTest::addColumn<QStringList>("environment"); // %1 is the proxy's URL
    QTest::addColumn<bool>("viaProxy");

    // The stand-in is on loopback, which a browser never reaches through a proxy either.
    QTest::newRow("first start, http_proxy") << "" << QStringList{"http_proxy=%1"} << false;
    QTest::newRow("first start, both variables")
        << "" << QStringList{"http_proxy=%1", "https_proxy=%1"} << false;
    // A proxy entered by hand is used for loopback too; the exception for loopback belongs to the
    // system's choice. This row also shows that the proxy works, so the others are not direct
    // merely because it is broken.
    QTest::newRow("stored Manual") << "Manual" << QStringList{"http_proxy=%1"} << true;
    // The stand-in speaks plain HTTP, so https_proxy alone does not apply to it.
    QTest::newRow("first start, https_proxy only") << "" << QStringList{"https_proxy=%1"} << false;
    QTest::newRow("first start, no_proxy names the service")
        << "" << QStringList{"http_proxy=%1", "no_proxy=127.0.0.1"} << false;
    QTest::newRow("stored None") << "None" << QStringList{"http_proxy=%1", "https_proxy=%1"}
                                 << false;
}

void tst_service::systemProxyFromEnvironment()
{
    QFETCH(QString, storedMode);
    QFETCH(QStringList, environment);
    QFETCH(bool, viaProxy);

    Tinyproxy proxy;
    if (proxy.program.isEmpty())
        QSKIP("tinyproxy is not installed (Debian package tinyproxy); the proxy path is untested");
    QVERIFY2(proxy.start(), "tinyproxy did not start listening");

    ServiceStandIn standIn(QStringLiteral("ok"), kAccounts);
    QVERIFY(standIn.port());
    standIn.becomeTheService();
    // Writes the keys one by one instead of saving a ProxySettings, so that a first start really
    // has no section and stored None has nothing but its mode.
    if (!storedMode.isEmpty()) {
        SettingsStore store;
        store.write(QStringLiteral("HTTP Proxy"), QStringLiteral("Mode"), storedMode);
        if (storedMode == QLatin1String("Manual")) {
            store.write(QStringLiteral("HTTP Proxy"), QStringLiteral("Host"),
                        QStringLiteral("127.0.0.1"));
            store.write(QStringLiteral("HTTP Proxy"), QStringLiteral("Port"),
                        QString::number(proxy.port));
        }
        store.sync();
    }

    QList<QByteArray> names;
    // Removes the variables on the way out, also when a check ends the test early. names is
    // captured by reference and fills up later, so the guard can be set before the first variable
    // is.
    const auto restore = qScopeGuard([&] {
        for (const QByteArray &name : names)
            qunsetenv(name.constData());
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port);
    for (const QString &entry : environment) {
        // Splits at the first equals sign, so http_proxy=%1 gives the name http_proxy and the
        // proxy's URL as value. The no_proxy entry has no %1 and keeps its text.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        names << entry.left(equals).toLatin1();
        qputenv(names.last().constData(), entry.mid(equals + 1).arg(url).toLocal8Bit());
    }

    CancelProbe probe;
    const QString body = authenticate(kPassword, probe, *m_boxes, 10000);
    QVERIFY2(m_ui.messages().isEmpty(), qPrintable(m_ui.messageTexts().join(QLatin1Char('|'))));
    QVERIFY(body.contains(QLatin1String("<tumblelog")));
    const QList<QJsonObject> requests = standIn.requests();
    QCOMPARE(requests.size(), 1);
    const QString via = ServiceStandIn::header(requests[0], QStringLiteral("Via"));
    // The request has to succeed in both cases, so the Via header is what tells the two routes
    // apart. Comparing the two truth values checks its presence and its absence in one line.
    QVERIFY2(via.contains(QLatin1String("tinyproxy")) == viaProxy, qPrintable(via));
}

void tst_service::systemProxySkipsLoopback_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("viaProxy");
    QTest::newRow("remote host") << "http://www.tumblr.example/" << true;
    QTest::newRow("127.0.0.1") << "http://127.0.0.1:8080/" << false;
    QTest::newRow("127.1.2.3") << "http://127.1.2.3/" << false;
    QTest::newRow("::1") << "http://[::1]:8080/" << false;
    QTest::newRow("localhost") << "http://LocalHost:8080/" << false;
    QTest::newRow("a.localhost") << "http://a.localhost/" << false;
    // localhost counts only as the last part of the name; here that is example, so the host is
    // remote and gets the proxy.
    QTest::newRow("localhost lookalike") << "http://localhost.example/" << true;
}

void tst_service::systemProxySkipsLoopback()
{
    QFETCH(QString, target);
    QFETCH(bool, viaProxy);
    // The proxy's name does not have to exist, since the test asks for the choice and sends no
    // request.
    qputenv("http_proxy", "http://proxy.example:3128");
    const auto restore = qScopeGuard([] { qunsetenv("http_proxy"); });
    ProxySettings settings;
    settings.mode = ProxyMode::System;
    const QNetworkProxy proxy = proxyFor(settings, QUrl(target));
    QCOMPARE(proxy.type() == QNetworkProxy::HttpProxy, viaProxy);
    if (viaProxy)
        QCOMPARE(proxy.hostName(), QStringLiteral("proxy.example"));
}

void tst_service::proxyDialogSavesHoweverClosed_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("firstStart"); // no "HTTP Proxy" section yet
    QTest::newRow("Cancel") << false << false;
    QTest::newRow("OK") << true << false;
    QTest::newRow("first start, Cancel") << false << true;
}

void tst_service::proxyDialogSavesHoweverClosed()
{
    QFETCH(bool, ok);
    QFETCH(bool, firstStart);
    const QString section = QStringLiteral("HTTP Proxy");
    const QString oldHost = firstStart ? QString() : QStringLiteral("old.example");
    // On a first start nothing is written, and the dialog must still open with the system proxy
    // selected, so both cases share the check in the driver.
    if (!firstStart) {
        SettingsStore store;
        store.write(section, QStringLiteral("Mode"), QStringLiteral("System"));
        store.write(section, QStringLiteral("Host"), QStringLiteral("old.example"));
        store.sync();
    }

    // Drives the dialog the way the "Proxy..." button will.
    bool seen = false;
    // dialog.exec() does not return until the dialog is closed, so the clicks have to come from a
    // timer that fires inside its event loop. It looks every 20 ms until the dialog is there.
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the clicks, which handle events of their own and could let the timer fire
        // a second time.
        driver.stop();
        seen = true;
        QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("optSystemProxy"))->isChecked());
        auto *host = dialog->findChild<QLineEdit *>(QStringLiteral("txtProxyHost"));
        // The host can be edited only with the manual proxy selected, so the click on that button
        // has to come before the text is entered.
        QVERIFY(!host->isEnabled());
        QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("optManualProxy")),
                          Qt::LeftButton);
        QVERIFY(host->isEnabled());
        // The blanks around the name are there to be removed: the stored host is expected without
        // them.
        host->setText(QStringLiteral(" proxy.example "));
        dialog->findChild<QSpinBox *>(QStringLiteral("txtProxyPort"))->setValue(3128);
        dialog->findChild<QLineEdit *>(QStringLiteral("txtProxyUser"))->setText("bob");
        dialog->findChild<QLineEdit *>(QStringLiteral("txtProxyPassword"))->setText("pw&1");
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    driver.start();

    // Load, dialog, save is the order the caller has to keep. The dialog changes settings on OK
    // and leaves them alone on Cancel, while the save follows in both cases.
    ProxySettings settings;
    settings.load(section, appIdentity(), true);
    ProxyDialog dialog(settings);
    dialog.exec();
    settings.save(section, appIdentity(), true);
    // Shows that the driver found the dialog and ran. On Cancel the stored values hardly change,
    // so a driver that did nothing might go unnoticed.
    QVERIFY(seen);
    QVERIFY(!QApplication::activeModalWidget());

    const SettingsStore store;
    // With Cancel on a first start, System is stored although the section did not exist before.
    QCOMPARE(store.read(section, QStringLiteral("Mode")).toString(),
             ok ? QStringLiteral("Manual") : QStringLiteral("System"));
    QCOMPARE(store.read(section, QStringLiteral("Host")).toString(),
             ok ? QStringLiteral("proxy.example") : oldHost);
    // Written though never changed: the whole section is saved either way.
    QCOMPARE(store.read(section, QStringLiteral("Port")).toInt(), ok ? 3128 : 8080);
    const QString storedPassword = store.read(section, QStringLiteral("Password")).toString();
    if (ok) {
        QVERIFY(!storedPassword.isEmpty());
        // The password is stored scrambled, not in plain text, and UnscramblePassword() has to
        // give it back exactly. An empty password stays empty, without being scrambled.
        QVERIFY(!storedPassword.contains(QLatin1String("pw&1")));
        QCOMPARE(UnscramblePassword(storedPassword), QStringLiteral("pw&1"));
    } else {
        QCOMPARE(storedPassword, QString());
    }

    // A fresh object reads everything back, which checks that load() undoes what save() did, the
    // scrambling included.
    ProxySettings reloaded;
    reloaded.load(section, appIdentity(), true);
    QCOMPARE(reloaded.mode, ok ? ProxyMode::Manual : ProxyMode::System);
    QCOMPARE(reloaded.password, ok ? QStringLiteral("pw&1") : QString());
    QCOMPARE(reloaded.user, ok ? QStringLiteral("bob") : QString());
}

// The test class is declared in a .cpp, so the code that moc generates for its Q_OBJECT has to be
// included here as well, after the class.
LW_TEST_MAIN(tst_service)

#include "tst_service.moc"
