#include "common/Secrets.h"

#include "common/SettingsStore.h"
#include "common/modPasswordCryptor.h"
#include "platform/Keyring.h"

#include <optional>

namespace Secrets {

namespace {

QString sectionOf(const Slot &slot, const QString &section)
{
    return section.isNull() ? QString::fromLatin1(slot.setting.section) : section;
}

// What the store holds in the scrambled form wins over the keyring, an empty value too:
// that one stands for a secret the keyring did not confirm gone, which must not return.
std::optional<QString> storedValue(const SettingsStore &store, const Slot &slot,
                                   const QString &section)
{
    if (!store.contains(sectionOf(slot, section), QLatin1String(slot.setting.key)))
        return std::nullopt;
    return UnscramblePassword(Settings::read(store, slot.setting, section),
                              ScramblerConstant(store));
}

Value fromKeyring(const Keyring::ReadResult &stored)
{
    return {stored.secret, stored.outcome != Keyring::Outcome::Absent};
}

} // namespace

Value read(const SettingsStore &store, const Slot &slot, const QString &section)
{
    if (const std::optional<QString> text = storedValue(store, slot, section))
        return {*text, true};
    return fromKeyring(Keyring::read(QLatin1String(slot.keyringKey)));
}

bool inSettings(const SettingsStore &store, const Slot &slot)
{
    return store.contains(sectionOf(slot, QString()), QLatin1String(slot.setting.key));
}

void readLater(const SettingsStore &store, const Slot &slot, QObject *context,
               std::function<void(Value)> done)
{
    if (const std::optional<QString> text = storedValue(store, slot, QString())) {
        done({*text, true});
        return;
    }
    Keyring::readLater(
        QLatin1String(slot.keyringKey), context,
        [done = std::move(done)](const Keyring::ReadResult &stored) { done(fromKeyring(stored)); });
}

bool keptInStore(const SettingsStore &store, const Slot &slot)
{
    return std::string_view(slot.setting.section) == Settings::SignInSection &&
           Settings::storeInFile(store);
}

bool moveKeptToStore(SettingsStore &store)
{
    bool changed = false;
    for (const Settings::MovedKey &row : Settings::MovedKeys) {
        const Slot slot{row.from, row.keyringKey};
        if (row.to != Settings::MovedTo::Keyring || !keptInStore(store, slot) ||
            storedValue(store, slot, QString()))
            continue;
        const Keyring::ReadResult stored = Keyring::read(QLatin1String(slot.keyringKey));
        if (stored.outcome != Keyring::Outcome::Done || stored.secret.isEmpty())
            continue;
        write(store, slot, {stored.secret, true});
        changed = true;
    }
    return changed;
}

bool write(SettingsStore &store, const Slot &slot, const Value &value, const QString &section)
{
    const QString key = QLatin1String(slot.keyringKey);
    if (keptInStore(store, slot) && value.known) {
        // The user chose the file: the keyring keeps no second copy that could outlive it.
        Settings::write(store, slot.setting, ScramblePassword(value.text, ScramblerConstant(store)),
                        section);
        Keyring::remove(key);
        return true;
    }
    Keyring::Outcome outcome = Keyring::Outcome::Absent;
    if (!value.text.isEmpty()) {
        outcome = Keyring::write(key, value.text);
    } else if (value.known) {
        outcome = Keyring::remove(key);
    } else {
        // Never read, so never cleared: the keyring's copy is read again next time.
        Settings::remove(store, slot.setting, section);
        return false;
    }
    if (outcome == Keyring::Outcome::Done) {
        Settings::remove(store, slot.setting, section);
        return true;
    }
    // An empty text goes in too: the keyring may still hold the old secret.
    Settings::write(store, slot.setting, ScramblePassword(value.text, ScramblerConstant(store)),
                    section);
    return false;
}

bool remove(SettingsStore &store, const Slot &slot, const QString &section)
{
    if (Keyring::remove(QLatin1String(slot.keyringKey)) == Keyring::Outcome::Done) {
        Settings::remove(store, slot.setting, section);
        return true;
    }
    // The empty key keeps the keyring's copy from being read until a removal is confirmed.
    Settings::write(store, slot.setting, QString(), section);
    return false;
}

void moveStoredToKeyring(SettingsStore &store)
{
    for (const Settings::MovedKey &row : Settings::MovedKeys) {
        // The account password is the save's own, written before this.
        if (row.to != Settings::MovedTo::Keyring || &row.from == &AccountPassword.setting)
            continue;
        const Slot slot{row.from, row.keyringKey};
        if (keptInStore(store, slot))
            continue;
        if (const std::optional<QString> text = storedValue(store, slot, QString()))
            write(store, slot, {*text, true});
    }
}

void moveEveryStoredToKeyring(SettingsStore &store)
{
    for (const Settings::MovedKey &moved : Settings::MovedKeys) {
        if (moved.to != Settings::MovedTo::Keyring)
            continue;
        const Slot slot{moved.from, moved.keyringKey};
        const std::optional<QString> text = storedValue(store, slot, QString());
        if (!text || keptInStore(store, slot))
            continue;
        // Not write(): on a refusal that would scramble the secret anew, with new noise.
        const QString key = QLatin1String(slot.keyringKey);
        const Keyring::Outcome outcome =
            text->isEmpty() ? Keyring::remove(key) : Keyring::write(key, *text);
        if (outcome == Keyring::Outcome::Done)
            Settings::remove(store, slot.setting);
    }
}

} // namespace Secrets
