#pragma once

#include <QString>
#include <QtGlobal>

class MessageBoxes;
class SettingsStore;

// Where the browser sign-in keeps its tokens: where the password goes (Secrets), their
// expiry in the settings.
namespace TokenStore {

struct Tokens
{
    QString access;
    QString refresh;
    qint64 expiresIn = -1; // unknown
};

struct Stored
{
    QString access;
    QString expires; // ISO 8601, UTC
    QString refresh;
};

// What is stored, as stored; check each token with isToken before it is sent.
Stored read(const SettingsStore &store);

// A refresh that brings no new refresh token keeps the old one; a new authorization
// replaces it either way. A failure to save is told: the token still serves this Create.
void storeTokens(const Tokens &tokens, bool keepRefresh, const MessageBoxes &boxes);

// False when the keyring did not confirm the removal. Throws PlatformError when the
// settings cannot be written.
bool forgetTokens(bool refreshToo);

// True while the token has more than a short margin left before expires.
bool stillValid(const QString &token, const QString &expires);

// RFC 6750's b64token, and short.
bool isToken(const QString &token);

} // namespace TokenStore
