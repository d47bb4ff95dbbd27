#pragma once

#include <QByteArray>
#include <QString>

class FolderHandle;

// The file names the shell's folder customisation uses.
inline constexpr char FolderIconFileName[] = "{BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}.ICO";
inline constexpr char DesktopIniFileName[] = "Desktop.INI";
// What the Linux file managers read: the picture as PNG, and KDE's folder settings.
inline constexpr char FolderPngFileName[] = ".folder-icon.png";
inline constexpr char DirectoryFileName[] = ".directory";

// Puts the program's folder icon and Desktop.INI into folder, and beside them the same
// picture as PNG with a .directory naming it (KDE); makes these read-only, lists them in
// the folder's .hidden, and points GNOME's custom icon of the folder at the PNG.
// Cosmetic: every failure is passed over silently.
void WriteFolderIcon(const QString &folder);
void WriteFolderIcon(const FolderHandle &folder);

// The same, with the icon read from the given resource (tests point it at a missing one).
void writeFolderIconFrom(const QString &folder, const QString &iconResource);
void writeFolderIconFrom(const FolderHandle &folder, const QString &iconResource);

// The four lines of Desktop.INI, CR LF.
QByteArray desktopIniBytes();

// The .directory file: its icon by a path relative to the folder, LF.
QByteArray directoryFileBytes();
