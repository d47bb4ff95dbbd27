#pragma once

#include <QString>

class SettingsStore;

// The main window's inputs as they are remembered between runs.
struct StoredInputs
{
    QString EMail;
    QString Password; // as typed; scrambled only in the store
    QString CreateFolderIn;
    QString FolderName;
    QString FileName;
    QString GroupName;
    int SaveWhatIndex = 0; // 0 "Create folder", 1 "Create HTML file"

    bool operator==(const StoredInputs &) const = default;
};

// Absent keys and values of the wrong kind read as that key's default.
StoredInputs readStoredInputs(const SettingsStore &store);
// Writes all seven keys, then syncs; throws PlatformError naming the file on failure.
void writeStoredInputs(SettingsStore &store, const StoredInputs &inputs);
