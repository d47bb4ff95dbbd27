#pragma once

#include "common/Settings.h"

#include <QString>

class SettingsStore;

// The main window's inputs as they are remembered between runs.
struct StoredInputs
{
    QString EMail;
    QString Password; // as typed; in the keyring, or scrambled in the store
    QString CreateFolderIn;
    QString FolderName;
    QString FileName;
    QString GroupName;
    OutputKind SaveWhatIndex = outputKindFromNumber(Settings::SaveWhatIndex.fallback);

    bool operator==(const StoredInputs &) const = default;
};

// Absent keys and values of the wrong kind read as that key's default. passwordKnown, when
// given, gets Secrets::Value::known of the password, to be handed back at the write.
StoredInputs readStoredInputs(const SettingsStore &store, bool *passwordKnown = nullptr);
// All of them but the password, for a caller that asks Secrets for it without waiting.
StoredInputs readStoredFields(const SettingsStore &store);
// Writes all seven inputs (the password through Secrets), then syncs under the settings lock:
// those equal to what store read stay as the file has them now. Throws PlatformError naming
// the file on failure.
void writeStoredInputs(SettingsStore &store, const StoredInputs &inputs, bool passwordKnown = true);
