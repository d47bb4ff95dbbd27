/*
 * Posts an e-mail address and password to the service and turns the outcome into a reply or a
 * message box. AuthenticateAccountReply does the work and hands back the undecoded result;
 * AuthenticateAccount calls it and decodes the body, so its empty text stands for a cancel or a
 * failure already told.
 */
#include "service/AuthenticateAccount.h"

#include "common/MessageBoxes.h"
#include "common/ServiceRequest.h"
#include "common/UserInterface.h"
#include "service/ServiceMessages.h"

QString shortenedBody(const QString &body, qsizetype maxChars)
{
    if (body.size() <= maxChars)
        return body;
    // A cut inside a surrogate pair would leave half a character, so it moves back by one: with
    // maxChars 500 and a high surrogate at index 499, 499 units stay before the ellipsis.
    qsizetype cut = maxChars;
    if (cut > 0 && body.at(cut - 1).isHighSurrogate())
        --cut;
    return body.left(cut) + QChar(0x2026);
}

std::optional<HttpResult> AuthenticateAccountReply(const QString &email, const QString &password,
                                                   const ShouldStop &shouldStop,
                                                   const MessageBoxes &boxes,
                                                   const QString &nextStep)
{
    const HttpRequest request =
        makeServiceRequest(ServiceBase::Web, QStringLiteral("/api/authenticate"));
    RequestFields fields;
    fields.add(QStringLiteral("email"), email);
    fields.add(QStringLiteral("password"), password);
    fields.add(QStringLiteral("generator"), request.userAgent());

    HttpResult result = request.send("POST", fields.body(), fields.contentType(), shouldStop);

    switch (result.outcome) {
    case HttpResult::Outcome::Cancelled:
        // The user's own cancel needs no box: the run just ends.
        return std::nullopt;
    case HttpResult::Outcome::Failed:
        boxes.error(networkFailedMessage(), result.detail, MsgStyle::Critical);
        return std::nullopt;
    case HttpResult::Outcome::Replied:
        break;
    }
    // Any status but 200 is a refusal, redirects included, and the box quotes the start of its
    // body.
    if (result.status != 200) {
        QString text = refusedMessage() + shortenedBody(result.text());
        if (!nextStep.isEmpty())
            text += QLatin1Char('\n') + nextStep;
        boxes.error(text, httpStatusDetail().arg(result.status), MsgStyle::Critical);
        return std::nullopt;
    }
    // A few bytes may decode to no text at all (a lone byte order mark).
    if (result.body.size() < 16 && result.text().isEmpty()) {
        boxes.plain(noDataMessage(), MsgStyle::Critical);
        return std::nullopt;
    }
    // A body of 16 bytes or more gets here without having been decoded, which spares a large reply
    // a second decoding.
    return result;
}

QString AuthenticateAccount(const QString &email, const QString &password,
                            const ShouldStop &shouldStop, const MessageBoxes &boxes,
                            const QString &nextStep)
{
    const auto reply = AuthenticateAccountReply(email, password, shouldStop, boxes, nextStep);
    return reply ? reply->text() : QString();
}
