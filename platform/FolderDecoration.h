#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class FolderHandle;

// What this desktop needs, beside the Windows shell's own files, to show a folder's icon,
// and to keep the files that make it out of sight. shellFiles names the files already in
// folder for the Windows shell (the icon file and Desktop.INI); on Windows they get the
// hidden and system attributes, on Linux they join the files below. Cosmetic: every
// failure is passed over silently.
// Every file goes in relative to the open folder, never following a link.
// GNOME keeps the icon by the folder's path: a folder that is yet to be renamed into place
// gets it Later, from showFolderIcon at its final path.
// png, when given, is the picture instead of the program's folder icon.
enum class FolderIconShown { Now, Later };
void decorateFolder(const FolderHandle &folder, const QStringList &shellFiles,
                    FolderIconShown show = FolderIconShown::Now, const QByteArray &png = {});

// Points GNOME's icon of the folder at the picture decorateFolder put into it.
void showFolderIcon(const FolderHandle &folder);
// The same for parent's sub-folder name.
void showFolderIconOf(const FolderHandle &parent, const QString &name);

// The names of the files decorateFolder may add to a folder.
QStringList folderDecorationFileNames();

// What the Linux file managers read: the picture as PNG, and KDE's folder settings.
inline constexpr char FolderPngFileName[] = ".folder-icon.png";
inline constexpr char DirectoryFileName[] = ".directory";

// The .directory file: its icon by a path relative to the folder, LF.
QByteArray directoryFileBytes();
