#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// The support library's plain functions. A failing call throws PlatformError.
// Window "handles" are QWidget pointers: asking a child widget for a native id would
// turn it into a native window.

bool txRegisterAppPath();
bool txIsInIDE();
QWidget *txGetThunderMainHandle();
bool txSetWindowResIconAll(QWidget *window, const QString &resourceName);
bool txCenterFormEx(QWidget *window);
void txHighlightText(QWidget *field);
QString txTrimEx(const QString &text);
bool txIsDirectoryExist(const QString &path);
bool txIsFileExist(const QString &path);
bool txIsFileOrDirectoryExist(const QString &path);
QString txBuildFileName(const QString &folder, const QString &name);
QString txRemoveBackslash(const QString &path);
QString txGetFilePath(const QString &filePath);
bool txCreateComplexDirectory(const QString &path);

enum SpecialFolder : int { CSIDL_DESKTOP = 0, CSIDL_APPDATA = 26 };
QString txGetSpecialFolder(int folderId);

QByteArray txUNICODEToUTF8(const QString &text);
int txGetRnd(int lower, int upper);
QString txHex1(unsigned char byte);
bool txPaintDesktop2(QWidget *dialog);

class QFont;
// Tahoma 9 pt where the system has it, else a face of similar width.
QFont programFont();
