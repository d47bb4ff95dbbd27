#include "service/AuthenticateAccount.h"

#include "common/AppIdentity.h"
#include "common/MessageBoxes.h"
#include "common/ProxySettings.h"
#include "common/Settings.h"
#include "common/UserInterface.h"
#include "service/ServiceMessages.h"

#include <QUrl>

QString serviceAddress(QString base, const QString &path)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

QString shortenedBody(const QString &body, qsizetype maxChars)
{
    if (body.size() <= maxChars)
        return body;
    qsizetype cut = maxChars;
    if (cut > 0 && body.at(cut - 1).isHighSurrogate())
        --cut;
    return body.left(cut) + QChar(0x2026);
}

QString AuthenticateAccount(const QString &email, const QString &password,
                            IHTTPRequestCallback &callback, const MessageBoxes &boxes,
                            int timeoutMs)
{
    const AppIdentity &identity = appIdentity();
    RequestFields fields;
    fields.add(QStringLiteral("email"), email);
    fields.add(QStringLiteral("password"), password);
    HttpRequest request;
    fields.add(QStringLiteral("generator"), request.identificationText(identity));

    ProxySettings proxy;
    request.attachProxySettings(&proxy);
    request.proxySettings()->load(QString::fromLatin1(Settings::ProxySection), identity, true);

    const QUrl url(serviceAddress(Settings::serviceBaseUrl(), QStringLiteral("/api/authenticate")));

    request.send(url, "POST", fields.body(), fields.contentType(), timeoutMs,
                 request.identificationText(identity), &callback);

    if (request.errorFlag()) {
        // The user's own cancel needs no box: the run just ends.
        if (!request.cancelled())
            boxes.error(networkFailedMessage(), request.errorDetail(), MsgStyle::Critical);
        return QString();
    }
    const QString body = request.responseBody();
    if (request.statusCode() != 200) {
        boxes.error(refusedMessage() + shortenedBody(body),
                    QStringLiteral("HTTP status %1").arg(request.statusCode()), MsgStyle::Critical);
        return QString();
    }
    if (body.isEmpty()) {
        boxes.plain(noDataMessage(), MsgStyle::Critical);
        return QString();
    }
    return body;
}
