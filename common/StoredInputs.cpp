#include "common/StoredInputs.h"

#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/modPasswordCryptor.h"

StoredInputs readStoredInputs(const SettingsStore &store)
{
    StoredInputs inputs;
    inputs.EMail = Settings::read(store, Settings::EMail);
    inputs.Password =
        UnscramblePassword(Settings::read(store, Settings::Password), ScramblerConstant(store));
    inputs.CreateFolderIn = Settings::read(store, Settings::CreateFolderIn);
    inputs.FolderName = Settings::read(store, Settings::FolderName);
    inputs.FileName = Settings::read(store, Settings::FileName);
    inputs.GroupName = Settings::read(store, Settings::GroupName);
    inputs.SaveWhatIndex = Settings::read(store, Settings::SaveWhatIndex);
    return inputs;
}

void writeStoredInputs(SettingsStore &store, const StoredInputs &inputs)
{
    Settings::write(store, Settings::EMail, inputs.EMail);
    Settings::write(store, Settings::Password,
                    ScramblePassword(inputs.Password, ScramblerConstant(store)));
    Settings::write(store, Settings::CreateFolderIn, inputs.CreateFolderIn);
    Settings::write(store, Settings::FolderName, inputs.FolderName);
    Settings::write(store, Settings::FileName, inputs.FileName);
    Settings::write(store, Settings::GroupName, inputs.GroupName);
    Settings::write(store, Settings::SaveWhatIndex, inputs.SaveWhatIndex);
    store.sync();
}
