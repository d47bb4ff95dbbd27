#include "service/TokenStore.h"

#include "common/MessageBoxes.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/UserInterface.h"
#include "platform/PlatformError.h"

#include <QDateTime>

namespace {
// A token this close to its end counts as ended: it must outlast the requests it is for.
constexpr qint64 kExpiryMarginSecs = 30;
} // namespace

namespace TokenStore {

Stored read(const SettingsStore &store)
{
    return {Secrets::read(store, Secrets::AccessToken).text,
            Settings::read(store, Settings::AccessTokenExpires),
            Secrets::read(store, Secrets::RefreshToken).text};
}

void storeTokens(const Tokens &tokens, bool keepRefresh, const MessageBoxes &boxes)
{
    try {
        // The keyring's part and the settings' part as one step (nested in a renewal's lock).
        const SettingsLock lock;
        SettingsStore store;
        Secrets::write(store, Secrets::AccessToken, {tokens.access, true});
        if (!(keepRefresh && tokens.refresh.isEmpty()))
            Secrets::write(store, Secrets::RefreshToken, {tokens.refresh, true});
        if (tokens.expiresIn >= 0)
            Settings::write(
                store, Settings::AccessTokenExpires,
                QDateTime::currentDateTimeUtc().addSecs(tokens.expiresIn).toString(Qt::ISODate));
        else
            Settings::remove(store, Settings::AccessTokenExpires);
        store.sync();
    } catch (const PlatformError &error) {
        // The token still serves this Create; the next one asks again.
        boxes.error(cantSaveSettingsMessage(), error.detail(), MsgStyle::Critical);
    }
}

bool forgetTokens(bool refreshToo)
{
    const SettingsLock lock;
    SettingsStore store;
    bool confirmed = Secrets::remove(store, Secrets::AccessToken);
    if (refreshToo)
        confirmed = Secrets::remove(store, Secrets::RefreshToken) && confirmed;
    Settings::remove(store, Settings::AccessTokenExpires);
    store.sync();
    return confirmed;
}

bool stillValid(const QString &token, const QString &expires)
{
    if (token.isEmpty())
        return false;
    QDateTime end = QDateTime::fromString(expires, Qt::ISODate);
    if (!end.isValid())
        return false;
    if (end.timeSpec() == Qt::LocalTime)
        end.setTimeSpec(Qt::UTC); // the setting is UTC even without the "Z"
    return QDateTime::currentDateTimeUtc().secsTo(end) > kExpiryMarginSecs;
}

// Anything else would go raw into a header line, or bloat the settings and every request.
bool isToken(const QString &token)
{
    constexpr qsizetype kMaxTokenChars = 8 * 1024;
    if (token.isEmpty() || token.size() > kMaxTokenChars)
        return false;
    qsizetype end = token.size();
    while (end > 1 && token.at(end - 1) == QLatin1Char('='))
        --end;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = token.at(i).unicode();
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'_' ||
                             c == u'~' || c == u'+' || c == u'/';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace TokenStore
