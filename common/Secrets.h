#pragma once

#include "common/Settings.h"

#include <QString>
#include <functional>
#include <string_view>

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

// A secret's slot is its key's row in Settings::MovedKeys, which names its keyring entry; a
// key without such a row does not compile.
consteval Slot keyringSlot(const Settings::Text &setting)
{
    // By name: with the sanitizers GCC cannot compare two objects' addresses at compile time.
    for (const Settings::MovedKey &row : Settings::MovedKeys) {
        if (std::string_view(row.from.section) == setting.section &&
            std::string_view(row.from.key) == setting.key && row.to == Settings::MovedTo::Keyring)
            return {setting, row.keyringKey};
    }
    throw "the key has no row in Settings::MovedKeys that moves it to the keyring";
}

inline constexpr Slot AccountPassword = keyringSlot(Settings::Password);
inline constexpr Slot ProxyPassword = keyringSlot(Settings::ProxyPassword);
inline constexpr Slot ApplicationSecret = keyringSlot(Settings::ApplicationSecret);
inline constexpr Slot AccessToken = keyringSlot(Settings::AccessToken);
inline constexpr Slot RefreshToken = keyringSlot(Settings::RefreshToken);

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
// Whether the value is in the settings, so that reading it asks no keyring.
bool inSettings(const SettingsStore &store, const Slot &slot);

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

// True for a secret of the browser way while [Sign-in] Store In File asks to keep those in
// the settings file: written there scrambled, never moved to the keyring.
bool keptInStore(const SettingsStore &store, const Slot &slot);

// Where the settings ask for it, brings the keyring's copies of the browser way's secrets
// into the store (not synced), for the runs that cannot reach the keyring. True when the
// store changed.
bool moveKeptToStore(SettingsStore &store);

// Moves every other secret that the store holds (an earlier version scrambled them all
// there) into the keyring, each in its own section. For a save after the keyring answered.
void moveStoredToKeyring(SettingsStore &store);

// The same for every secret an earlier version scrambled into the store (Settings::MovedKeys),
// the account password too. A secret the keyring does not take stays as it is.
void moveEveryStoredToKeyring(SettingsStore &store);

} // namespace Secrets
