#include "common/Secrets.h"

#include "common/SettingsStore.h"
#include "common/modPasswordCryptor.h"
#include "platform/Keyring.h"

namespace Secrets {

Value read(const SettingsStore &store, const Slot &slot, const QString &section)
{
    const QString scrambled = Settings::read(store, slot.setting, section);
    QString text = UnscramblePassword(scrambled, ScramblerConstant(store));
    if (!text.isEmpty())
        return {text, true};
    const Keyring::ReadResult stored = Keyring::read(QLatin1String(slot.keyringKey));
    return {stored.secret, stored.outcome != Keyring::Outcome::Absent};
}

void readLater(const SettingsStore &store, const Slot &slot, QObject *context,
               std::function<void(Value)> done)
{
    const QString text =
        UnscramblePassword(Settings::read(store, slot.setting), ScramblerConstant(store));
    if (!text.isEmpty()) {
        done({text, true});
        return;
    }
    Keyring::readLater(QLatin1String(slot.keyringKey), context,
                       [done = std::move(done)](const Keyring::ReadResult &stored) {
                           done({stored.secret, stored.outcome != Keyring::Outcome::Absent});
                       });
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

} // namespace Secrets
