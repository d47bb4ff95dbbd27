/*
 * Carries a proxy record between memory and one section of the settings store. Loading turns the
 * stored mode text into a ProxyMode and saving turns it back, so both directions must agree on the
 * spelling. The password goes through Secrets, which chooses between keyring and store; the other
 * fields are plain settings.
 */
#include "common/ProxySettings.h"

#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"


namespace {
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
    // Text that matches neither, such as "Manual " with a trailing space, turns the proxy off; an
    // absent key arrives here as the setting's fallback, "System".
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
    // passwordKnown goes along so that an empty password the keyring never delivered does not
    // erase the one stored there.
    if (withPassword)
        Secrets::write(store, Secrets::ProxyPassword, {password, passwordKnown}, section);
    // Secrets::write leaves syncing to its caller, so this comes last.
    store.sync();
    return true;
}
