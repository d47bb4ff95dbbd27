/*
 * Turns the bytes of a v2 reply into blog records, an account name or the service's own message.
 * The public readers all start at boundedJsonObject, which refuses oversized, too deeply nested or
 * malformed text before any field is looked at. ReadUserInfo then judges meta before response, so
 * that a refusal is shown with the service's words and not as invalid data, and hands each blog
 * entry to readRecord. It gives back the whole list or none: one bad entry discards the records
 * read before it. Only ReadUserInfo tells the user; the other readers fail silently with nullopt.
 */
#include "service/ReadUserInfo.h"

#include "common/HttpRequest.h"
#include "common/MessageBoxes.h"
#include "common/UserInterface.h"
#include "service/AuthenticateAccount.h"
#include "service/ServiceMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// The documented reply is five levels deep; real blog entries carry a few nested objects
// more. Far below what would strain the parser's recursion.
constexpr int kMaxJsonDepth = 64;

// Counts brackets outside strings, so a deep document is refused before Qt builds it.
bool nestingWithin(const QByteArray &text, int limit)
{
    // Stray closing brackets can take this below zero; telling whether brackets match is left to
    // the JSON parser.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // In {"a":"[\"["} depth peaks at 1: both square brackets are inside the string, and the
        // escaped quote between them does not end it.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            // With a limit of 64, the 64th open level passes and the 65th ends the scan at once.
            if (++depth > limit)
                return false;
            break;
        case '}':
        case ']':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

// A text field: absent or null reads as empty; any other kind is not the documented reply.
bool readText(const QJsonObject &object, QLatin1String key, QString &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.clear();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// Returns false at the first field of the wrong kind. The record may be half filled by then, so
// the caller must drop it.
bool readRecord(const QJsonValue &entry, CTumblelog &record)
{
    if (!entry.isObject())
        return false;
    const QJsonObject blog = entry.toObject();
    QString type;
    if (!readText(blog, QLatin1String("title"), record.Title) ||
        !readText(blog, QLatin1String("name"), record.Name) ||
        !readText(blog, QLatin1String("url"), record.URL) ||
        !readText(blog, QLatin1String("type"), type) ||
        !readText(blog, QLatin1String("uuid"), record.Uuid))
        return false;
    // Compared in lower case, so "Private" counts too. An absent type reads as empty, which makes
    // the blog not private.
    record.IsPrivate = type.toLower() == QLatin1String("private");
    record.HasPrivateID = false; // the v2 list has none
    // The list holds the blogs the user can post to: admin unless the entry says otherwise.
    const QJsonValue admin = blog.value(QLatin1String("admin"));
    if (admin.isUndefined() || admin.isNull())
        record.IsAdmin = true;
    else if (admin.isBool())
        record.IsAdmin = admin.toBool();
    else
        return false;
    // Absent or null leaves IsPrimary as the caller's fresh record has it.
    const QJsonValue primary = blog.value(QLatin1String("primary"));
    if (primary.isBool())
        record.IsPrimary = primary.toBool();
    else if (!primary.isUndefined() && !primary.isNull())
        return false;
    return true;
}

} // namespace

std::optional<QJsonObject> boundedJsonObject(const QByteArray &reply)
{
    // The size is tested first, so an oversized reply is not even scanned; one of exactly
    // kMaxReplyBytes passes.
    if (reply.size() > HttpRequest::kMaxReplyBytes || !nestingWithin(reply, kMaxJsonDepth))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    // A top-level array is valid JSON but is refused too, since the callers look values up by key.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> serviceMessage(const QByteArray &reply)
{
    const std::optional<QJsonObject> root = boundedJsonObject(reply);
    if (!root)
        return std::nullopt;
    // toObject() gives an empty object for a value that is missing or of another kind, so a gap in
    // the path ends as an undefined value, which isString() turns down.
    const QJsonValue msg =
        root->value(QLatin1String("meta")).toObject().value(QLatin1String("msg"));
    if (!msg.isString())
        return std::nullopt;
    return msg.toString();
}

std::optional<QString> userName(const QByteArray &reply)
{
    const std::optional<QJsonObject> root = boundedJsonObject(reply);
    if (!root)
        return std::nullopt;
    const QJsonValue name = root->value(QLatin1String("response"))
                                .toObject()
                                .value(QLatin1String("user"))
                                .toObject()
                                .value(QLatin1String("name"));
    if (!name.isString() || name.toString().isEmpty())
        return std::nullopt;
    return name.toString();
}

std::optional<std::vector<CTumblelog>> ReadUserInfo(const QByteArray &reply,
                                                    const MessageBoxes &boxes)
{
    const auto invalid = [&boxes] {
        boxes.plain(invalidJsonMessage(), MsgStyle::Critical);
        return std::nullopt;
    };
    const std::optional<QJsonObject> root = boundedJsonObject(reply);
    if (!root)
        return invalid();

    // A reply without meta, or whose meta has no status, is judged by its response alone. A meta
    // or status of the wrong kind makes the whole reply invalid.
    const QJsonValue meta = root->value(QLatin1String("meta"));
    if (!meta.isUndefined()) {
        if (!meta.isObject())
            return invalid();
        const QJsonValue status = meta.toObject().value(QLatin1String("status"));
        if (!status.isUndefined()) {
            if (!status.isDouble())
                return invalid();
            // A status of 401 gives the detail "HTTP status 401". A missing msg reads as empty, so
            // the refusal is still shown.
            if (status.toDouble() != 200) {
                QString msg;
                if (!readText(meta.toObject(), QLatin1String("msg"), msg))
                    return invalid();
                boxes.error(refusedMessage() + shortenedBody(msg),
                            httpStatusDetail().arg(status.toDouble()), MsgStyle::Critical);
                return std::nullopt;
            }
        }
    }

    const QJsonValue response = root->value(QLatin1String("response"));
    const QJsonValue user = response.toObject().value(QLatin1String("user"));
    const QJsonValue blogs = user.toObject().value(QLatin1String("blogs"));
    // The lookups above yield undefined values where a level is missing, so testing the three
    // kinds together here is enough.
    if (!response.isObject() || !user.isObject() || !blogs.isArray())
        return invalid();

    std::vector<CTumblelog> records;
    for (const QJsonValue &entry : blogs.toArray()) {
        CTumblelog record;
        if (!readRecord(entry, record))
            return invalid();
        records.push_back(record);
    }
    // An empty array is well formed, so it gets an informational message instead of the
    // invalid-data one. A list that is returned therefore has at least one record.
    if (records.empty()) {
        boxes.plain(noBlogsMessage(), MsgStyle::Information);
        return std::nullopt;
    }
    return records;
}
