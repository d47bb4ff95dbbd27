#include "common/SettingsMigration.h"

#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "platform/PlatformError.h"

#include <QFileInfo>

namespace Settings {

namespace {

struct Step
{
    int version; // what the file is at once the step has run
    void (*run)(SettingsStore &store);
};

// An earlier version kept every secret scrambled in the file. Where no keyring answers they
// stay so, a form this version writes too, and a save moves them once the keyring takes the
// password; so the step counts as done either way: a keyring that never comes must not hold
// the later steps back, nor cost its wait at every start.
void moveSecretsToKeyring(SettingsStore &store)
{
    Secrets::moveEveryStoredToKeyring(store);
}

constexpr Step kSteps[] = {
    {1, moveSecretsToKeyring},
};
static_assert(std::size(kSteps) == CurrentVersion &&
                  kSteps[CurrentVersion - 1].version == CurrentVersion,
              "one step for each version, the last one current");

bool due(const SettingsStore &store)
{
    return QFileInfo::exists(store.fileName()) && read(store, SettingsVersion) < CurrentVersion;
}

} // namespace

void migrate()
{
    if (!due(SettingsStore()))
        return;
    // Against another process migrating the same file at the same time.
    const SettingsLock lock;
    SettingsStore store;
    if (!due(store))
        return;
    const int from = read(store, SettingsVersion);
    for (const Step &step : kSteps) {
        if (step.version > from)
            step.run(store);
    }
    write(store, SettingsVersion, CurrentVersion);
    try {
        store.sync();
    } catch (const PlatformError &) {
        // Read as it is; the steps run again at the next load.
    }
}

} // namespace Settings
