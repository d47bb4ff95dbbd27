#pragma once

#include "common/Settings.h"

#include <QString>
#include <functional>

class QObject;
class SettingsStore;

// A secret lives in the desktop's keyring where one answers. Where none does, it is kept
// scrambled in its settings key, as the program always did; a scrambled value found there
// is taken first and moves to the keyring at the next save. A key that is there but empty
// stands for a secret whose removal the keyring did not confirm: the keyring's copy is not
// read then.
namespace Secrets {

struct Slot
{
    const Settings::Text &setting; // the scrambled form's key
    const char *keyringKey;
};

inline constexpr Slot AccountPassword{Settings::Password, "account password"};
inline constexpr Slot ProxyPassword{Settings::ProxyPassword, "proxy password"};
inline constexpr Slot ApplicationSecret{Settings::ApplicationSecret, "application secret"};
inline constexpr Slot AccessToken{Settings::AccessToken, "access token"};
inline constexpr Slot RefreshToken{Settings::RefreshToken, "refresh token"};

struct Value
{
    QString text;
    // False when the keyring did not answer: an empty text may then hide a secret that is
    // still stored there, and saving the empty text must leave that alone.
    bool known = true;
};

Value read(const SettingsStore &store, const Slot &slot, const QString &section = QString());
// The same without waiting for the keyring: done gets the value once, right away when the
// store holds it or no keyring can be reached, else when the keyring answers or its bound
// passes; never once context is gone.
void readLater(const SettingsStore &store, const Slot &slot, QObject *context,
               std::function<void(Value)> done);

// Puts the secret in the keyring and takes its key out of the store, or, where no keyring
// answers, writes the scrambled form into the store. An empty secret leaves nothing in the
// keyring; where the keyring does not confirm the removal the empty key stays. True when
// the keyring took the secret (or its removal). The store is not synced.
bool write(SettingsStore &store, const Slot &slot, const Value &value,
           const QString &section = QString());

// Takes the secret out of the keyring and its key out of the store (not synced). False when
// the keyring did not confirm it: the key then stays, empty, so the secret is not read.
bool remove(SettingsStore &store, const Slot &slot, const QString &section = QString());

// Moves every other secret that the store holds (an earlier version scrambled them all
// there) into the keyring, each in its own section. For a save after the keyring answered.
void moveStoredToKeyring(SettingsStore &store);

// The same for every secret an earlier version scrambled into the store (Settings::MovedKeys),
// the account password too. A secret the keyring does not take stays as it is.
void moveEveryStoredToKeyring(SettingsStore &store);

} // namespace Secrets
