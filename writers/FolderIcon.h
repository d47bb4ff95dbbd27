#pragma once

#include "platform/FolderDecoration.h"

#include <QByteArray>
#include <QString>

class FolderHandle;

// The file names the shell's folder customisation uses.
inline constexpr char FolderIconFileName[] = "{BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}.ICO";
inline constexpr char DesktopIniFileName[] = "Desktop.INI";

// Puts the program's folder icon and Desktop.INI into folder, then lets the platform
// decorate the folder for this desktop's file managers (decorateFolder).
// Cosmetic: every failure is passed over silently.
void WriteFolderIcon(const QString &folder);
void WriteFolderIcon(const FolderHandle &folder);

// The same, with the icon read from the given resource (tests point it at a missing one).
void writeFolderIconFrom(const QString &folder, const QString &iconResource);
void writeFolderIconFrom(const FolderHandle &folder, const QString &iconResource,
                         FolderIconShown show = FolderIconShown::Now);
// The files alone, for a folder that is renamed into place afterwards; showFolderIcon then
// shows the icon at the folder's final path.
void writeFolderIconFiles(const FolderHandle &folder);

// A blog's folder, with its picture (a PNG) as its icon: the same files as the top
// folder's, the icon file an ICO that wraps the PNG. Shown Later (showFolderIconOf).
void writeGroupFolderIconFiles(const FolderHandle &folder, const QByteArray &png);

// An ICO of one image whose data is the PNG itself, as Windows reads since Vista; empty
// when png is not one.
QByteArray icoWrappingPng(const QByteArray &png);

// The four lines of Desktop.INI, CR LF.
QByteArray desktopIniBytes();
