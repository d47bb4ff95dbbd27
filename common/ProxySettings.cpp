#include "common/ProxySettings.h"

#include "common/ProxyDialog.h"
#include "common/SettingsStore.h"
#include "platform/PlatformError.h"

#include <QNetworkProxyFactory>

namespace {
ProxyPasswordCodec &codec()
{
    static ProxyPasswordCodec instance;
    return instance;
}

const QString kMode = QStringLiteral("Mode");
const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");
const QString kUser = QStringLiteral("User");
const QString kPassword = QStringLiteral("Password");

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

ProxyMode modeFromText(const QString &text)
{
    if (text.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0)
        return ProxyMode::System;
    if (text.compare(QLatin1String("Manual"), Qt::CaseInsensitive) == 0)
        return ProxyMode::Manual;
    return ProxyMode::None;
}
} // namespace

void ProxySettings::setPasswordCodec(ProxyPasswordCodec newCodec)
{
    codec() = std::move(newCodec);
}

bool ProxySettings::hasPasswordCodec()
{
    return codec().scramble && codec().unscramble;
}

bool ProxySettings::load(const QString &section, const AppIdentity &, bool withPassword)
{
    const SettingsStore store;
    mode = modeFromText(store.read(section, kMode).toString());
    host = store.read(section, kHost).toString().trimmed();
    bool ok = false;
    const int storedPort = store.read(section, kPort).toInt(&ok);
    port = ok && storedPort > 0 && storedPort < 65536 ? storedPort : 8080;
    user = store.read(section, kUser).toString();
    if (withPassword) {
        const QString stored = store.read(section, kPassword).toString();
        if (!stored.isEmpty() && !hasPasswordCodec()) {
            password.clear();
            return false;
        }
        password = stored.isEmpty() ? QString() : codec().unscramble(stored);
    }
    return true;
}

bool ProxySettings::save(const QString &section, const AppIdentity &, bool withPassword) const
{
    // Never store a password as typed: without the scrambler there is nothing safe to write.
    if (withPassword && !password.isEmpty() && !hasPasswordCodec())
        throw PlatformError(QStringLiteral("The proxy password cannot be stored: no password "
                                           "scrambler is installed."));
    SettingsStore store;
    store.write(section, kMode, modeText(mode));
    store.write(section, kHost, host);
    store.write(section, kPort, port);
    store.write(section, kUser, user);
    if (withPassword)
        store.write(section, kPassword,
                    password.isEmpty() ? QString() : codec().scramble(password));
    store.sync();
    return true;
}

void ProxySettings::edit(QWidget *owner)
{
    ProxyDialog dialog(*this, owner);
    dialog.exec();
}

QNetworkProxy ProxySettings::toQNetworkProxy(const QUrl &target) const
{
    switch (mode) {
    case ProxyMode::Manual:
        if (host.isEmpty())
            break;
        return QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port), user, password);
    case ProxyMode::System: {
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
