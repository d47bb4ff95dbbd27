#include "service/BrowserSignIn.h"

#include "common/MessageBoxes.h"
#include "common/Secrets.h"
#include "common/ServiceRequest.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/UserInterface.h"
#include "platform/PlatformError.h"
#include "platform/UserWait.h"
#include "service/AuthenticateAccount.h"
#include "service/ReadUserInfo.h"
#include "service/RedirectListener.h"
#include "service/ServiceMessages.h"
#include "service/TokenStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

using TokenStore::forgetTokens;
using TokenStore::isToken;
using TokenStore::stillValid;
using TokenStore::storeTokens;
using TokenStore::Tokens;

// Translated where used: these exist before any translation is loaded.
const char *const kMissingClient = QT_TRANSLATE_NOOP(
    "BrowserSignIn", "Sign-in in the browser needs the application key and secret.");
const char *const kUnreachableSecret = QT_TRANSLATE_NOOP(
    "BrowserSignIn",
    "The secret is in a keyring that this run cannot reach (a cron job has no session bus). "
    "Schedule the run with a systemd user timer, which can reach it (see man linkwright), or "
    "set %1 in [%2] of %3 and run a Create from the window once, to keep the sign-in in that "
    "file.");
const char *const kWrongClient =
    QT_TRANSLATE_NOOP("BrowserSignIn", "Tumblr did not accept the application key or secret.");
const char *const kInvalidTokens =
    QT_TRANSLATE_NOOP("BrowserSignIn", "The sign-in reply from Tumblr contains invalid data.");
const char *const kCantListen =
    QT_TRANSLATE_NOOP("BrowserSignIn", "Can't wait for the browser's answer on port %1.");
const char *const kNoBrowser = QT_TRANSLATE_NOOP(
    "BrowserSignIn", "No browser could be started: copy the link into a browser.");
const char *const kNoAnswer =
    QT_TRANSLATE_NOOP("BrowserSignIn", "No answer came from the browser within %1.");
const char *const kRegisterRedirect = QT_TRANSLATE_NOOP(
    "BrowserSignIn", "Register exactly %1 as the application's redirect URL at %2.");
const char *const kClientWrong =
    QT_TRANSLATE_NOOP("BrowserSignIn", "The application key or secret is wrong.");
const char *const kBrowserFailed =
    QT_TRANSLATE_NOOP("BrowserSignIn", "Sign-in in the browser failed.");
const char *const kReused = QT_TRANSLATE_NOOP(
    "BrowserSignIn",
    "The sign-in address was opened twice, maybe by someone else, so the sign-in was stopped. "
    "Please try again.");
const char *const kSignedInAs = QT_TRANSLATE_NOOP("BrowserSignIn", "Signed in as %1");

QString translated(const char *text)
{
    return QCoreApplication::translate("BrowserSignIn", text);
}

// What the user can do about one of the service's sign-in errors (its "error", and its
// words where they name the case), or the empty text where there is nothing to say.
QString nextStepFor(const QString &error, const QString &said, int port)
{
    if (error == QLatin1String("redirect_url_mismatch") ||
        said.contains(QLatin1String(
            "A redirect URI must be supplied when multiple redirect URIs are registered")))
        return translated(kRegisterRedirect)
            .arg(BrowserRedirectUri(port), QLatin1String(kApplicationsPage));
    if (error == QLatin1String("invalid_client"))
        return translated(kClientWrong);
    return QString();
}

// Upper bound for a lifetime the service reports, 315,360,000 seconds. It also keeps the
// conversion from double to qint64 in range.
constexpr qint64 kLongestLifetimeSecs = 10LL * 365 * 24 * 3600;

// A service text in a message may echo what was sent: the secrets come out first.
QString scrubbed(QString text, const QStringList &secrets)
{
    // An empty secret is skipped because replacing an empty text would insert the ellipsis between
    // the characters of the message.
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
    bool secretKnown = true; // see Secrets::Value
};

Client loadClient(const SettingsStore &store)
{
    const Secrets::Value secret = Secrets::read(store, Secrets::ApplicationSecret);
    return {Settings::read(store, Settings::ApplicationKey).trimmed(), secret.text.trimmed(),
            Settings::read(store, Settings::RedirectPort), secret.known};
}

// The user asked to keep the browser way's secrets in the settings file: a run that
// reaches the keyring moves them there, for the runs that cannot.
void keepSecretsWhereAsked(const MessageBoxes &boxes)
{
    if (!Settings::storeInFile(SettingsStore()))
        return;
    try {
        const SettingsLock lock;
        SettingsStore store;
        if (Secrets::moveKeptToStore(store))
            store.sync();
    } catch (const PlatformError &error) {
        boxes.error(cantSaveSettingsMessage(), error.detail(), MsgStyle::Critical);
    }
}

QString missingClientMessage(const Client &client)
{
    QString text = translated(kMissingClient);
    if (!client.key.isEmpty() && client.secret.isEmpty() && !client.secretKnown) {
        const SettingsStore store;
        text += QLatin1Char('\n') +
                translated(kUnreachableSecret)
                    .arg(QLatin1String(Settings::StoreInFile.key) + QStringLiteral("=true"),
                         QLatin1String(Settings::SignInSection), store.fileName());
    }
    return text;
}

// Refused sends the caller on to the browser, while Failed ends the sign-in.
enum class TokenOutcome { Ok, Refused, Failed };

// One POST to the token endpoint. Refused is a refresh grant the service turned down;
// every other failure has been told (or cancelled).
TokenOutcome requestTokens(const RequestFields &fields, bool refreshing, const QStringList &secrets,
                           int port, const ShouldStop &shouldStop, const MessageBoxes &boxes,
                           Tokens &tokens)
{
    const HttpRequest request =
        makeServiceRequest(ServiceBase::Api, QStringLiteral("/v2/oauth2/token"));
    const HttpResult result = request.send("POST", fields.body(), fields.contentType(), shouldStop);
    if (result.outcome != HttpResult::Outcome::Replied) {
        if (result.outcome == HttpResult::Outcome::Failed)
            boxes.error(networkFailedMessage(), scrubbed(result.detail, secrets),
                        MsgStyle::Critical);
        return TokenOutcome::Failed;
    }
    const int status = result.status;
    if (status != 200) {
        // A wrong key or secret, or a redirect address the service will not take, is no
        // dead grant: the user can put it right.
        const std::optional<QJsonObject> said = boundedJsonObject(result.body);
        const QString error = said ? said->value(QLatin1String("error")).toString() : QString();
        const QString nextStep = nextStepFor(error, result.text(), port);
        if (!nextStep.isEmpty()) {
            boxes.error(nextStep, shortenedBody(scrubbed(result.text(), secrets)),
                        MsgStyle::Critical);
            return TokenOutcome::Failed;
        }
    }
    if (refreshing && (status == 400 || status == 401))
        return TokenOutcome::Refused;
    if (status == 401) {
        boxes.plain(translated(kWrongClient), MsgStyle::Critical);
        return TokenOutcome::Failed;
    }
    if (status != 200) {
        boxes.error(refusedMessage() + shortenedBody(scrubbed(result.text(), secrets)),
                    httpStatusDetail().arg(status), MsgStyle::Critical);
        return TokenOutcome::Failed;
    }

    const std::optional<QJsonObject> reply = boundedJsonObject(result.body);
    const QJsonValue access = reply ? reply->value(QLatin1String("access_token")) : QJsonValue();
    const QJsonValue refresh = reply ? reply->value(QLatin1String("refresh_token")) : QJsonValue();
    const QJsonValue expiresIn = reply ? reply->value(QLatin1String("expires_in")) : QJsonValue();
    const bool valid =
        access.isString() && isToken(access.toString()) &&
        (refresh.isUndefined() || refresh.isNull() ||
         (refresh.isString() && (refresh.toString().isEmpty() || isToken(refresh.toString())))) &&
        (expiresIn.isUndefined() || expiresIn.isNull() || expiresIn.isDouble());
    if (!valid) {
        boxes.plain(translated(kInvalidTokens), MsgStyle::Critical);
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

// What an earlier version stored unchecked is not sent either.
TokenStore::Stored usableTokens(TokenStore::Stored stored)
{
    if (!isToken(stored.access))
        stored.access.clear();
    if (!isToken(stored.refresh))
        stored.refresh.clear();
    return stored;
}

// 256 bits from the system's generator, as URL-safe text.
QByteArray newSecret()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QUrl authorizeUrl(const Client &client, const QString &state)
{
    // Encodes the separators too, so an & in the key becomes %26 and does not start a new
    // parameter.
    const auto encoded = [](const QString &value) { return QUrl::toPercentEncoding(value); };
    const QByteArray query =
        "client_id=" + encoded(client.key) +
        "&response_type=code&scope=basic%20offline_access&state=" + encoded(state) +
        "&redirect_uri=" + encoded(BrowserRedirectUri(client.port));
    // The query is already encoded, so the address is put together as bytes and parsed once;
    // encoding it again would turn %26 into %2526.
    return QUrl::fromEncoded(
        serviceUrl(ServiceBase::Web, QStringLiteral("/oauth2/authorize")).toEncoded() + '?' + query,
        QUrl::StrictMode);
}

// The service's name for the account, on one line that cannot turn the text around.
QString shownName(const QString &name)
{
    constexpr qsizetype kLongest = 100;
    QString shown;
    for (const char32_t c : name.toUcs4()) {
        if (shown.size() >= kLongest) {
            shown += QChar(0x2026);
            break;
        }
        if (QChar::isPrint(c))
            shown += QString::fromUcs4(&c, 1);
        else
            shown += QLatin1Char(' ');
    }
    return shown;
}

QString spanText(int ms)
{
    // Whole minutes read as minutes and the rest as seconds: 60000 gives "1 minute", 180000 "3
    // minutes", 90000 "90 seconds" and 1500 "1.5 seconds".
    if (ms > 0 && ms % 60000 == 0)
        return ms == 60000
                   ? QCoreApplication::translate("BrowserSignIn", "1 minute")
                   : QCoreApplication::translate("BrowserSignIn", "%1 minutes").arg(ms / 60000);
    return QCoreApplication::translate("BrowserSignIn", "%1 seconds")
        .arg(QString::number(ms / 1000.0));
}

// Opens the browser at a one-time start address, which sets the cookie and sends it on to
// the authorize page, and waits for the redirect. The browser's command line, where every
// local user can read it, holds only that address. The code, or the empty text after
// telling the user (nothing said on cancel).
QString authorizationCode(const Client &client, IUserInterface &ui, const MessageBoxes &boxes,
                          const ShouldStop &shouldStop, int waitMs)
{
    const QString state = QString::fromLatin1(newSecret());
    RedirectListener listener({state, newSecret(), authorizeUrl(client, state)});
    if (!listener.listen(client.port)) {
        boxes.error(translated(kCantListen).arg(client.port), listener.errorString(),
                    MsgStyle::Critical);
        return QString();
    }
    // Open again and Copy link each hand out a new address, so the one the browser already
    // used does not end the sign-in as opened twice.
    const auto startUrl = [&listener, &client] {
        const QByteArray token = newSecret();
        listener.offerStart(token);
        return QUrl::fromEncoded(BrowserRedirectUri(client.port).toLatin1() + "start/" + token,
                                 QUrl::StrictMode);
    };
    const QUrl url = startUrl();
    // Without a browser the user can still take the address to one: the wait goes on.
    const bool opened = ui.openUrl(url);
    boxes.feedback().beginBrowserWait(url, startUrl, opened ? QString() : translated(kNoBrowser));
    const auto endWait = qScopeGuard([&boxes] { boxes.feedback().endBrowserWait(); });

    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    listener.onAnswer = [&loop] { loop.quit(); };
    QElapsedTimer clock;
    clock.start();
    // The events run in the check, so Exit, Esc and a close reach us, as during a transfer.
    while (listener.answer().kind == RedirectAnswer::Kind::None) {
        if (askShouldStop(shouldStop))
            return QString();
        if (listener.answer().kind != RedirectAnswer::Kind::None)
            break;
        const qint64 left = waitMs - clock.elapsed();
        if (left <= 0) {
            // A late approval must not be told it reached us while the box is up.
            listener.close();
            boxes.plain(translated(kNoAnswer).arg(spanText(waitMs)), MsgStyle::Critical);
            return QString();
        }
        listener.dropStale();
        tick.start(int(std::min<qint64>(UserWait::kTickMs, left)));
        // Input included, so Exit, Esc and the close box reach the window.
        loop.exec();
    }
    listener.close();

    const RedirectAnswer answer = listener.answer();
    switch (answer.kind) {
    case RedirectAnswer::Kind::Code:
        return answer.value;
    case RedirectAnswer::Kind::Denied:
        // The user said no in the browser: that ends the run as a cancel does.
        break;
    case RedirectAnswer::Kind::Reused:
        boxes.plain(translated(kReused), MsgStyle::Critical);
        break;
    case RedirectAnswer::Kind::Failed:
    case RedirectAnswer::Kind::None: {
        const QString nextStep =
            nextStepFor(answer.value.section(QLatin1Char(':'), 0, 0), answer.value, client.port);
        boxes.error(nextStep.isEmpty() ? translated(kBrowserFailed) : nextStep,
                    shortenedBody(answer.value), MsgStyle::Critical);
        break;
    }
    }
    return QString();
}

QString authorizeAnew(const Client &client, IUserInterface &ui, const MessageBoxes &boxes,
                      const ShouldStop &shouldStop, int waitMs)
{
    const QString code = authorizationCode(client, ui, boxes, shouldStop, waitMs);
    if (code.isEmpty())
        return QString();
    RequestFields fields;
    fields.add(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    fields.add(QStringLiteral("code"), code);
    fields.add(QStringLiteral("client_id"), client.key);
    fields.add(QStringLiteral("client_secret"), client.secret);
    fields.add(QStringLiteral("redirect_uri"), BrowserRedirectUri(client.port));
    Tokens tokens;
    if (requestTokens(fields, false, {client.secret, code}, client.port, shouldStop, boxes,
                      tokens) != TokenOutcome::Ok)
        return QString();
    storeTokens(tokens, false, boxes);
    return tokens.access;
}

} // namespace

QString BrowserAccessToken(IUserInterface &ui, const MessageBoxes &boxes,
                           const ShouldStop &shouldStop, int waitMs)
{
    keepSecretsWhereAsked(boxes);
    const Client client = loadClient(SettingsStore());
    // A keyring read ends early when the user stops the run: that is no missing secret.
    if (askShouldStop(shouldStop))
        return QString();
    if (client.key.isEmpty() || client.secret.isEmpty()) {
        boxes.plain(missingClientMessage(client), MsgStyle::Critical);
        return QString();
    }
    {
        // Read, renew and store as one step: a refresh token is good for one renewal, so a
        // second process renewing with the same one would be refused and lose the pair the
        // first just stored. Not held across the browser wait, which may take minutes.
        const SettingsLock lock([&shouldStop] { return askShouldStop(shouldStop); });
        TokenStore::Stored stored = usableTokens(TokenStore::read(SettingsStore()));
        if (askShouldStop(shouldStop))
            return QString();
        if (stillValid(stored.access, stored.expires))
            return stored.access;

        // A second try only with a refresh token that another process stored meanwhile (one
        // that renewed without the lock, or after this one gave up waiting for it).
        for (int attempt = 0; attempt < 2 && !stored.refresh.isEmpty(); ++attempt) {
            RequestFields fields;
            fields.add(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
            fields.add(QStringLiteral("refresh_token"), stored.refresh);
            fields.add(QStringLiteral("client_id"), client.key);
            fields.add(QStringLiteral("client_secret"), client.secret);
            Tokens tokens;
            switch (requestTokens(fields, true, {client.secret, stored.refresh}, client.port,
                                  shouldStop, boxes, tokens)) {
            case TokenOutcome::Ok:
                storeTokens(tokens, true, boxes);
                return tokens.access;
            case TokenOutcome::Failed:
                return QString();
            case TokenOutcome::Refused:
                break;
            }
            const TokenStore::Stored now = usableTokens(TokenStore::read(SettingsStore()));
            if (stillValid(now.access, now.expires))
                return now.access;
            if (!now.refresh.isEmpty() && now.refresh != stored.refresh) {
                stored = now;
                continue;
            }
            if (now.refresh == stored.refresh) {
                // A dead grant must not be tried again after a cancelled authorization.
                try {
                    forgetTokens(true);
                } catch (const PlatformError &error) {
                    boxes.error(cantSaveSettingsMessage(), error.detail(), MsgStyle::Critical);
                }
            }
            break;
        }
    }
    // One authorization at most: its outcome is final for this call.
    return authorizeAnew(client, ui, boxes, shouldStop, waitMs);
}

QString BrowserRedirectUri(int port)
{
    // A loopback address, so the browser's redirect stays on this computer and reaches the
    // listener on the same port.
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

bool ForgetBrowserSignIn()
{
    // True drops the refresh token too, so the next sign-in has to go through the browser.
    return forgetTokens(true);
}

// Reads the account data with a bearer token. A 401 comes back without a box, because the caller
// may retry with a new token; other failures are shown here, except a cancel.
UserInfoReply ReadUserInfoReply(const QString &accessToken, const ShouldStop &shouldStop,
                                const MessageBoxes &boxes)
{
    HttpRequest request = makeServiceRequest(ServiceBase::Api, QStringLiteral("/v2/user/info"));
    request.setHeader("Authorization", "Bearer " + accessToken.toUtf8());
    const HttpResult result = request.send("GET", QByteArray(), QString(), shouldStop);

    const QStringList secrets{accessToken};
    if (result.outcome != HttpResult::Outcome::Replied) {
        if (result.outcome == HttpResult::Outcome::Failed)
            boxes.error(networkFailedMessage(), scrubbed(result.detail, secrets),
                        MsgStyle::Critical);
        return {};
    }
    const int status = result.status;
    const QByteArray body = result.body;
    if (status == 401)
        return {UserInfoReply::Outcome::Unauthorized, body};
    // The message text is taken out of the body before scrubbing, since a secret in it may be
    // written with JSON escapes in the raw reply.
    if (status != 200) {
        // The v2 API says what went wrong in meta.msg; anything else shows as it came.
        const QString said = serviceMessage(body).value_or(result.text());
        boxes.error(refusedMessage() + shortenedBody(scrubbed(said, secrets)),
                    httpStatusDetail().arg(status), MsgStyle::Critical);
        return {};
    }
    if (body.isEmpty()) {
        boxes.plain(noDataMessage(), MsgStyle::Critical);
        return {};
    }
    return {UserInfoReply::Outcome::Ok, body};
}

std::optional<std::vector<CTumblelog>> ReadBrowserAccountBlogs(IUserInterface &ui,
                                                               const MessageBoxes &boxes,
                                                               const ShouldStop &shouldStop,
                                                               int waitMs)
{
    for (int attempt = 0;; ++attempt) {
        const QString token = BrowserAccessToken(ui, boxes, shouldStop, waitMs);
        if (token.isEmpty())
            return std::nullopt;
        const UserInfoReply reply = ReadUserInfoReply(token, shouldStop, boxes);
        switch (reply.outcome) {
        case UserInfoReply::Outcome::Ok:
            // Whose grant this is, before anything else is said about the list.
            if (const std::optional<QString> name = userName(reply.body))
                boxes.feedback().reportStep(translated(kSignedInAs).arg(shownName(*name)));
            return ReadUserInfo(reply.body, boxes);
        case UserInfoReply::Outcome::Failed:
            return std::nullopt;
        case UserInfoReply::Outcome::Unauthorized:
            break;
        }
        if (attempt > 0) {
            const QString said = serviceMessage(reply.body).value_or(QString::fromUtf8(reply.body));
            boxes.error(refusedMessage() + shortenedBody(scrubbed(said, {token})),
                        httpStatusDetail().arg(401), MsgStyle::Critical);
            return std::nullopt;
        }
        // The token was revoked or ran out early: the next one comes from the refresh
        // token, or from the browser. One that another process stored since stays.
        try {
            const SettingsLock lock;
            if (TokenStore::read(SettingsStore()).access == token)
                forgetTokens(false);
        } catch (const PlatformError &error) {
            boxes.error(cantSaveSettingsMessage(), error.detail(), MsgStyle::Critical);
            return std::nullopt;
        }
    }
}
