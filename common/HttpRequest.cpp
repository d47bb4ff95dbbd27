/*
 * Turns form fields and request settings into exchanges for the network library, and reads the
 * results back as text or headers. Both send and sendBatch first ask NetworkModule for its
 * function table; without one, each request ends as a Failed result carrying the reason. Otherwise
 * the private exchange method packs the request's settings into the struct that the table's
 * functions take. That struct borrows the proxy settings by pointer, so the request must outlive
 * its exchange.
 */
#include "common/HttpRequest.h"

#include "common/AppIdentity.h"
#include "common/NetworkModule.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace {
QByteArray formEncode(const QString &text)
{
    // Spaces are spared here and become plus signs afterwards; a plus in the text is already %2B
    // by then, so the two stay distinct: "a+b c~" gives "a%2Bb+c%7E".
    QByteArray encoded = text.toUtf8().toPercentEncoding("* ", "~");
    encoded.replace(' ', '+');
    return encoded;
}

} // namespace

void RequestFields::add(const QString &name, const QString &value)
{
    m_fields.append({name, value});
}

QByteArray RequestFields::body() const
{
    QByteArray body;
    for (const auto &[name, value] : m_fields) {
        // Even a field with empty name and value leaves "=" in the body, so an empty body means
        // the first field.
        if (!body.isEmpty())
            body += '&';
        body += formEncode(name) + '=' + formEncode(value);
    }
    return body;
}

QString RequestFields::contentType() const
{
    return QStringLiteral("application/x-www-form-urlencoded");
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &[known, held] : m_headers) {
        if (known.compare(name, Qt::CaseInsensitive) == 0) {
            // The first spelling of the name and its place in the list stay; only the value
            // changes.
            held = value;
            return;
        }
    }
    m_headers.append({name, value});
}

QString HttpRequest::identificationText(const AppIdentity &identity)
{
    return QStringLiteral("%1/%2 (%3)").arg(identity.Title, identity.Version, identity.CompanyName);
}

QString HttpResult::text() const
{
    QStringDecoder decoder(charset.isEmpty() ? QByteArray("UTF-8") : charset);
    // An unknown charset name gives an invalid decoder, hence the second choice of UTF-8.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

QByteArray HttpResult::header(const QByteArray &name) const
{
    for (const auto &[known, value] : headers)
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

namespace {
QString noNetworkLibrary(const QString &why)
{
    return QCoreApplication::translate("HttpRequest", "The network library could not be loaded: %1")
        .arg(why);
}
} // namespace

bool HttpRequest::sendBatch(int atOnce, const Next &next, const Done &done,
                            const ShouldStop &shouldStop)
{
    QString why;
    const NetworkModule::Table *network = NetworkModule::table(&why);
    if (!network) {
        // Drains the queue so that every waiting id gets its result, including requests that done
        // adds meanwhile. The outcome stays at its default, Failed.
        while (const auto queued = next()) {
            HttpResult result;
            result.detail = noNetworkLibrary(why);
            done(queued->first, std::move(result));
        }
        return true;
    }
    NetworkModule::Batch batch;
    batch.atOnce = atOnce;
    batch.shouldStop = shouldStop;
    batch.done = done;
    // The exchange points at the request's proxy settings, which it reads as it is made:
    // the request lives until the next one is asked for.
    std::optional<HttpRequest> current;
    batch.next = [&next, &current](NetworkModule::Exchange &into, int &id) {
        auto queued = next();
        if (!queued)
            return false;
        id = queued->first;
        // Move first, then build the exchange from current: one built from queued would point at
        // proxy settings that die when this lambda returns.
        current.emplace(std::move(queued->second));
        into = current->exchange(QByteArrayLiteral("GET"), QByteArray(), QString(), {});
        return true;
    };
    return network->exchangeBatch(batch);
}

NetworkModule::Exchange HttpRequest::exchange(const QByteArray &method, const QByteArray &body,
                                              const QString &contentType,
                                              const ShouldStop &shouldStop) const
{
    NetworkModule::Exchange exchange{m_url,       m_timeoutMs, m_proxy ? &*m_proxy : nullptr,
                                     m_userAgent, m_headers,   method,
                                     body,        contentType, shouldStop};
    exchange.maxReplyBytes = m_maxReplyBytes;
    return exchange;
}

HttpResult HttpRequest::send(const QByteArray &method, const QByteArray &body,
                             const QString &contentType, const ShouldStop &shouldStop) const
{
    QString why;
    const NetworkModule::Table *network = NetworkModule::table(&why);
    if (!network) {
        HttpResult result;
        result.detail = noNetworkLibrary(why);
        return result;
    }
    return network->exchange(exchange(method, body, contentType, shouldStop));
}
