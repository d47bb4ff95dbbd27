#include "common/ProxySettings.h"

#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"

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

QString modeText(ProxyMode mode)
{
    switch (mode) {
    case ProxyMode::System:
        return QStringLiteral("System");
    case ProxyMode::Manual:
        return QStringLiteral("Manual");
    case ProxyMode::None:
        break;
    }
    return QStringLiteral("None");
}
} // namespace

ProxyMode proxyModeFromText(const QString &text)
{
    if (text.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0)
        return ProxyMode::System;
    if (text.compare(QLatin1String("Manual"), Qt::CaseInsensitive) == 0)
        return ProxyMode::Manual;
    return ProxyMode::None;
}

bool ProxySettings::load(const QString &section, const AppIdentity &, bool withPassword)
{
    const SettingsStore store;
    mode = proxyModeFromText(Settings::read(store, Settings::ProxyMode, section));
    host = Settings::read(store, Settings::ProxyHost, section).trimmed();
    port = Settings::read(store, Settings::ProxyPort, section);
    user = Settings::read(store, Settings::ProxyUser, section);
    if (withPassword) {
        const Secrets::Value stored = Secrets::read(store, Secrets::ProxyPassword, section);
        password = stored.text;
        passwordKnown = stored.known;
    }
    return true;
}

bool ProxySettings::save(const QString &section, const AppIdentity &, bool withPassword) const
{
    SettingsStore store;
    Settings::write(store, Settings::ProxyMode, modeText(mode), section);
    Settings::write(store, Settings::ProxyHost, host, section);
    Settings::write(store, Settings::ProxyPort, port, section);
    Settings::write(store, Settings::ProxyUser, user, section);
    if (withPassword)
        Secrets::write(store, Secrets::ProxyPassword, {password, passwordKnown}, section);
    store.sync();
    return true;
}

QNetworkProxy ProxySettings::toQNetworkProxy(const QUrl &target) const
{
    switch (mode) {
    case ProxyMode::Manual:
        if (host.isEmpty())
            break;
        return QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port), user, password);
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
    return QNetworkProxy(QNetworkProxy::NoProxy);
}
