#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

struct AppIdentity;
class IHTTPRequestCallback;
class ProxySettings;

// The request-fields object: named text fields in the order they were added.
class RequestFields
{
public:
    void add(const QString &name, const QString &value);

    // application/x-www-form-urlencoded, UTF-8.
    QByteArray body() const;
    QString contentType() const;

private:
    QList<QPair<QString, QString>> m_fields;
};

// The HTTP request object: one blocking exchange on QNetworkAccessManager.
// Redirects are never followed and TLS errors never ignored.
class HttpRequest
{
public:
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 30000;

    // "<title>/<version> (<company>)"
    static QString identificationText(const AppIdentity &identity);

    // The attached object is not owned and is read at send; none means no proxy.
    void attachProxySettings(ProxySettings *settings) { m_proxy = settings; }
    ProxySettings *proxySettings() const { return m_proxy; }

    // Extra request headers for the next sends, such as "Authorization". They never
    // replace the headers this object sets itself.
    void setHeader(const QByteArray &name, const QByteArray &value);
    // A reply that carries secrets (tokens): the callback then sees the byte counts only,
    // never the received text.
    void setReplyIsSecret(bool secret) { m_replyIsSecret = secret; }

    // Runs a local event loop, user input included, until the exchange ends. An empty
    // contentType sends none. The callback is called on every progress signal and every
    // 20 ms; Cancel set to true aborts. timeoutMs is the longest time without data.
    void send(const QUrl &url, const QByteArray &method, const QByteArray &body,
              const QString &contentType, int timeoutMs, const QString &userAgent,
              IHTTPRequestCallback *callback);

    // True when no complete reply came (network failure, cancel, time-out, too large).
    bool errorFlag() const { return m_errorFlag; }
    QString errorDetail() const { return m_errorDetail; }
    bool cancelled() const { return m_cancelled; }
    int statusCode() const { return m_statusCode; }
    QString responseBody() const;
    QByteArray responseBytes() const { return m_body; }

private:
    ProxySettings *m_proxy = nullptr;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    bool m_replyIsSecret = false;
    bool m_errorFlag = false;
    bool m_cancelled = false;
    QString m_errorDetail;
    int m_statusCode = 0;
    QByteArray m_body;
    QByteArray m_charset;
};
