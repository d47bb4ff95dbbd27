#pragma once

#include <QString>
#include <optional>

class MessageBoxes;
class SettingsStore;

// The folder browser for the folder output, starting in current. The chosen folder, or
// nothing on cancel.
std::optional<QString> BrowseForFolder(const MessageBoxes &boxes, const QString &current);

// The save dialog for the file outputs (their filters from the table of outputs), starting in the
// folder remembered under "Last HTML File Directory". On confirmation that folder becomes the
// chosen file's folder and the chosen path is returned; cancel changes nothing.
std::optional<QString> BrowseForFile(const MessageBoxes &boxes, const QString &currentFileName,
                                     SettingsStore &store);

// "Description|pattern;pattern|..." in Qt's filter form, the patterns as they are written
// (the dialog matches them in any case); "*.*" becomes "*".
QString qtFileFilter(const QString &filter);
