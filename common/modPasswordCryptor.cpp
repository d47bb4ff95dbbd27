/*
 * Turns a password into hexadecimal text and back, using one constant byte from the settings. The
 * overloads without a constant look it up and call the ones that take it. A text decodes correctly
 * only with the constant it was made with, and the random byte in each group lets equal passwords
 * give different texts.
 */
#include "common/modPasswordCryptor.h"

#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/TextDecoding.h"
#include "common/txStrings.h"
#include "platform/txSupport.h"

#include <QByteArray>
#include <algorithm>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

unsigned char ScramblerConstant(const SettingsStore &store)
{
    return static_cast<unsigned char>(Settings::read(store, Settings::ScramblerConstant));
}

unsigned char ScramblerConstant()
{
    // A store opened here sees what is saved, not values still waiting in another SettingsStore.
    const SettingsStore store;
    return ScramblerConstant(store);
}

QString ScramblePassword(const QString &password)
{
    return ScramblePassword(password, ScramblerConstant());
}

QString ScramblePassword(const QString &password, unsigned char constant)
{
    const QByteArray bytes = password.toUtf8();
    QString result;
    result.reserve(bytes.size() * 4);
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        const auto code = static_cast<unsigned char>(bytes.at(i));
        // The difference wraps modulo 256: with constant 10, code 65 gives 201, hex C9, and
        // decoding takes 10 - 201 back to 65.
        const auto scrambled = static_cast<unsigned char>(constant - code);
        const auto noise = static_cast<unsigned char>(txGetRnd(0, 255));
        result += txHex1(scrambled);
        result += txHex1(noise);
    }
    return result;
}

QString UnscramblePassword(const QString &stored)
{
    return UnscramblePassword(stored, ScramblerConstant());
}

QString UnscramblePassword(const QString &stored, unsigned char constant)
{
    // Only whole groups of four can decode; the empty text passes and gives an empty password.
    if (stored.size() % 4 != 0)
        return QString();
    QByteArray bytes;
    bytes.reserve(stored.size() / 4);
    for (qsizetype at = 0; at < stored.size(); at += 4) {
        // The group's last two digits are noise and are skipped unchecked.
        const int high = hexDigit(stored.at(at));
        const int low = hexDigit(stored.at(at + 1));
        if (high < 0 || low < 0)
            return QString();
        bytes.append(static_cast<char>(static_cast<unsigned char>(constant - (high * 16 + low))));
    }
    // The groups run from the last byte to the first.
    std::reverse(bytes.begin(), bytes.end());
    // Stored texts made on a Windows system with the Western code page are single bytes
    // that are often not valid UTF-8. A leading U+FEFF is part of the password.
    return fromUtf8OrWindows1252(bytes);
}
