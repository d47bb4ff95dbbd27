#pragma once

#include <QString>

class QWidget;

// The support library's functions that reach the operating system or its windows (the
// plain text ones are in common/txStrings.h). A failing call throws PlatformError.
// Window "handles" are QWidget pointers: asking a child widget for a native id would
// turn it into a native window.

// A null window sets the icon of the application, which its windows take.
bool txSetWindowResIconAll(QWidget *window, const QString &resourceName);
bool txCenterFormEx(QWidget *window);
void txHighlightText(QWidget *field);
bool txIsDirectoryExist(const QString &path);
bool txIsFileOrDirectoryExist(const QString &path);
bool txCreateComplexDirectory(const QString &path);

enum SpecialFolder : int { CSIDL_DESKTOP = 0, CSIDL_APPDATA = 26 };
QString txGetSpecialFolder(int folderId);

int txGetRnd(int lower, int upper);
bool txPaintDesktop2(QWidget *dialog);

class QFont;
// Tahoma 9 pt where the system has it, else a face of similar width; as large as the
// desktop's font where that is larger.
QFont programFont();
// How much larger than the design's 9 pt the desktop's font is; 1 where it is not.
qreal programFontScale();
