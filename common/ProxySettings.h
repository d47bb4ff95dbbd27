#pragma once

#include "common/Settings.h"

#include <QString>
#include <QUrl>

struct AppIdentity;

enum class ProxyMode { None, System, Manual };

// "None", "System" or "Manual" in any case; anything else is None.
ProxyMode proxyModeFromText(const QString &text);

// The proxy-settings record: loads itself from a settings section and saves itself back;
// the proxy dialog edits it, and the network library's proxyFor turns it into the proxy
// of one request.
class ProxySettings
{
public:
    ProxyMode mode = proxyModeFromText(Settings::ProxyMode.fallback());
    QString host;
    int port = Settings::ProxyPort.fallback;
    QString user;
    QString password;
    bool passwordKnown = true; // see Secrets::Value

    // The identity names the settings store; ours is always the program's own.
    // withPassword false leaves the password alone. Both return true on success;
    // save throws PlatformError when the store cannot be written.
    bool load(const QString &section, const AppIdentity &identity, bool withPassword);
    bool save(const QString &section, const AppIdentity &identity, bool withPassword) const;
};
