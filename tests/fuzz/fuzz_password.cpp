// The stored password form: decoding never fails loudly, and what decodes scrambles back.
#include "FuzzSupport.h"

#include "common/modPasswordCryptor.h"

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

void checkRoundTrip(const QString &password, unsigned char constant)
{
    const QString stored = ScramblePassword(password, constant);
    FUZZ_CHECK(stored.size() == 4 * password.toUtf8().size(), "four digits per byte");
    for (QChar c : stored)
        FUZZ_CHECK(isHexDigit(c), "only hexadecimal digits are stored");
    FUZZ_CHECK(UnscramblePassword(stored, constant) == password, "unscramble after scramble");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned char constant = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // Any stored form: either nothing or a text that survives a fresh scramble.
    const QString stored = QString::fromUtf8(rest);
    const QString password = UnscramblePassword(stored, constant);
    bool wellFormed = stored.size() % 4 == 0;
    for (qsizetype i = 0; wellFormed && i < stored.size(); i += 4)
        wellFormed = isHexDigit(stored.at(i)) && isHexDigit(stored.at(i + 1));
    FUZZ_CHECK(password.isEmpty() == (!wellFormed || stored.isEmpty()),
               "a well-formed stored text decodes to a password");
    checkRoundTrip(password, constant);

    // Any typed password, also the raw bytes read as a password.
    checkRoundTrip(QString::fromUtf8(rest), constant);
    return 0;
}
