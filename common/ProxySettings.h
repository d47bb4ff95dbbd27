#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QUrl>
#include <functional>

struct AppIdentity;
class QWidget;

enum class ProxyMode { None, System, Manual };

// How the proxy password is kept in the settings store. The scrambler lives above the
// platform layer, so the program installs it once at start-up.
struct ProxyPasswordCodec
{
    std::function<QString(const QString &)> scramble;
    std::function<QString(const QString &)> unscramble;
};

// The proxy-settings object: loads itself from a settings section, edits itself in its
// own dialog and saves itself back.
class ProxySettings
{
public:
    ProxyMode mode = ProxyMode::None;
    QString host;
    int port = 8080;
    QString user;
    QString password;

    // The identity names the settings store; ours is always the program's own.
    // withPassword false leaves the password alone. Both return true on success;
    // save throws PlatformError when the store cannot be written.
    bool load(const QString &section, const AppIdentity &identity, bool withPassword);
    bool save(const QString &section, const AppIdentity &identity, bool withPassword) const;

    // Shows the proxy dialog, modal; Cancel leaves the values as they were.
    void edit(QWidget *owner = nullptr);

    // The proxy for a request to target; the system's choice for it in System mode.
    QNetworkProxy toQNetworkProxy(const QUrl &target = QUrl()) const;

    static void setPasswordCodec(ProxyPasswordCodec codec);
    static bool hasPasswordCodec();
};
