#pragma once

#include <QByteArray>
#include <QString>

// The support library's plain text functions: strings and path names, with no call to
// the operating system, so joining a path never goes down to the platform.

QString txTrimEx(const QString &text);
QString txBuildFileName(const QString &folder, const QString &name);
QString txRemoveBackslash(const QString &path);
QString txGetFilePath(const QString &filePath);
QByteArray txUNICODEToUTF8(const QString &text);
QString txHex1(unsigned char byte);
