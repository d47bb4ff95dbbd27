#include "common/Secrets.h"

#include "common/SettingsStore.h"
#include "common/modPasswordCryptor.h"
#include "platform/Keyring.h"

namespace Secrets {

namespace {

// What the store still holds in the scrambled form; it wins over the keyring.
QString scrambledValue(const SettingsStore &store, const Slot &slot, const QString &section)
{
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
    const QString text = scrambledValue(store, slot, section);
    if (!text.isEmpty())
        return {text, true};
    return fromKeyring(Keyring::read(QLatin1String(slot.keyringKey)));
}

void readLater(const SettingsStore &store, const Slot &slot, QObject *context,
               std::function<void(Value)> done)
{
    const QString text = scrambledValue(store, slot, QString());
    if (!text.isEmpty()) {
        done({text, true});
        return;
    }
    Keyring::readLater(
        QLatin1String(slot.keyringKey), context,
        [done = std::move(done)](const Keyring::ReadResult &stored) { done(fromKeyring(stored)); });
}

void write(SettingsStore &store, const Slot &slot, const Value &value, const QString &section)
{
    const QString key = QLatin1String(slot.keyringKey);
    Keyring::Outcome outcome = Keyring::Outcome::Absent;
    if (!value.text.isEmpty())
        outcome = Keyring::write(key, value.text);
    else if (value.known)
        outcome = Keyring::remove(key);
    if (outcome == Keyring::Outcome::Done) {
        Settings::remove(store, slot.setting, section);
        return;
    }
    Settings::write(store, slot.setting, ScramblePassword(value.text, ScramblerConstant(store)),
                    section);
}

void remove(SettingsStore &store, const Slot &slot, const QString &section)
{
    Keyring::remove(QLatin1String(slot.keyringKey));
    Settings::remove(store, slot.setting, section);
}

} // namespace Secrets
