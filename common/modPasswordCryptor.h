#pragma once

#include <QString>

class SettingsStore;

// Keeps the account password out of plain sight in the settings store: four hexadecimal
// digits per byte, the groups in reverse order, each byte as "constant minus code" and a
// random byte beside it. Every character contributes the bytes of its UTF-8 form.

// The one-byte constant is a setting (Settings::ScramblerConstant); anything but a number
// 0..255 there reads as its default.
unsigned char ScramblerConstant(const SettingsStore &store);
unsigned char ScramblerConstant();

QString ScramblePassword(const QString &password);
QString ScramblePassword(const QString &password, unsigned char constant);

// The empty text for a stored form that does not decode; never reports an error.
QString UnscramblePassword(const QString &stored);
QString UnscramblePassword(const QString &stored, unsigned char constant);
