/*
 * Encodes form fields and hands a single HTTP exchange to the network library. A caller can
 * collect fields in RequestFields and pass their body and content type to send, which adds the
 * URL, proxy and headers held by the request. The reply's bytes become text only when text() is
 * called.
 */
#include "common/HttpRequest.h"

#include "common/AppIdentity.h"
#include "common/NetworkModule.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace {
QByteArray formEncode(const QString &text)
{
    // The space is spared here so that it can become a plus, while a real plus is escaped: "a b+~"
    // gives "a+b%2B%7E".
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
    // Header names ignore case, so a repeated name replaces the value and keeps its first spelling
    // and place.
    for (auto &[known, held] : m_headers) {
        if (known.compare(name, Qt::CaseInsensitive) == 0) {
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
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

HttpResult HttpRequest::send(const QByteArray &method, const QByteArray &body,
                             const QString &contentType, const ShouldStop &shouldStop) const
{
    QString why;
    const NetworkModule::Table *network = NetworkModule::table(&why);
    if (!network) {
        HttpResult result;
        // The outcome keeps its default, Failed, so callers see this as a request without a reply.
        result.detail = QCoreApplication::translate("HttpRequest",
                                                    "The network library could not be loaded: %1")
                            .arg(why);
        return result;
    }
    // The proxy pointer is null if no settings were given, and otherwise points into this request,
    // which must outlive the exchange.
    const NetworkModule::Exchange exchange{m_url,       m_timeoutMs, m_proxy ? &*m_proxy : nullptr,
                                           m_userAgent, m_headers,   method,
                                           body,        contentType, shouldStop};
    return network->exchange(exchange);
}
