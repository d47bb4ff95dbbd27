/*
 * Picks the one proxy for a request from the settings and the target's address. A case that finds
 * no proxy leaves the switch for the shared direct answer at the end.
 */
#include "network/ProxyChoice.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>

namespace {
bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

QNetworkProxy proxyFor(const ProxySettings &settings, const QUrl &target)
{
    switch (settings.mode) {
    case ProxyMode::Manual:
        if (settings.host.isEmpty())
            break;
        return QNetworkProxy(QNetworkProxy::HttpProxy, settings.host, quint16(settings.port),
                             settings.user, settings.password);
    case ProxyMode::System: {
        // As browsers do: this machine is never reached through the system's proxy.
        if (isLoopbackHost(target.host()))
            break;
        const QList<QNetworkProxy> proxies =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(target));
        if (!proxies.isEmpty())
            return proxies.first();
        break;
    }
    case ProxyMode::None:
        break;
    }
    // NoProxy is spelled out because a default-constructed QNetworkProxy would mean the
    // application-wide proxy.
    return QNetworkProxy(QNetworkProxy::NoProxy);
}
