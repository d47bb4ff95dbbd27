#include "common/StoredInputs.h"

#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"

StoredInputs readStoredInputs(const SettingsStore &store, bool *passwordKnown)
{
    StoredInputs inputs = readStoredFields(store);
    const Secrets::Value password = Secrets::read(store, Secrets::AccountPassword);
    inputs.Password = password.text;
    if (passwordKnown)
        *passwordKnown = password.known;
    return inputs;
}

StoredInputs readStoredFields(const SettingsStore &store)
{
    StoredInputs inputs;
    inputs.EMail = Settings::read(store, Settings::EMail);
    inputs.CreateFolderIn = Settings::read(store, Settings::CreateFolderIn);
    inputs.FolderName = Settings::read(store, Settings::FolderName);
    inputs.FileName = Settings::read(store, Settings::FileName);
    inputs.GroupName = Settings::read(store, Settings::GroupName);
    inputs.SaveWhatIndex = outputKindFromNumber(Settings::read(store, Settings::SaveWhatIndex));
    return inputs;
}

void writeStoredInputs(SettingsStore &store, const StoredInputs &inputs, bool passwordKnown)
{
    // Held across the moves too: a token that a Create from the command line renews
    // meanwhile must not be moved over by the one read before.
    const SettingsLock lock;
    Settings::write(store, Settings::EMail, inputs.EMail);
    // Only once the keyring answered: a missing one would make each secret wait its bound.
    if (Secrets::write(store, Secrets::AccountPassword, {inputs.Password, passwordKnown})) {
        // What is stored now, not what the window read at its start.
        SettingsStore current;
        Secrets::moveStoredToKeyring(current);
        current.sync();
    }
    Settings::write(store, Settings::CreateFolderIn, inputs.CreateFolderIn);
    Settings::write(store, Settings::FolderName, inputs.FolderName);
    Settings::write(store, Settings::FileName, inputs.FileName);
    Settings::write(store, Settings::GroupName, inputs.GroupName);
    Settings::write(store, Settings::SaveWhatIndex, outputKindNumber(inputs.SaveWhatIndex));
    store.sync();
}
