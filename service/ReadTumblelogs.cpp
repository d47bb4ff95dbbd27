#include "service/ReadTumblelogs.h"

#include "common/MessageBoxes.h"
#include "common/UserInterface.h"
#include "links/TextArena.h"
#include "service/ServiceMessages.h"

// Debian's expat has the DTD features, and with them the bounds on entity expansion.
#define XML_DTD
#include <expat.h>

#include <QStringConverter>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {
constexpr qsizetype kShortestRecordBytes = 200;
// Element names come as "<namespace>\x01<local name>"; a name without the separator is in
// no namespace.
constexpr char kNamespaceSeparator = '\x01';

// QString::fromUtf8 drops a byte order mark at the start; here it is a character of the
// value.
QString textOf(const char *value)
{
    if (std::strncmp(value, "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(value);
    return QChar(0xFEFF) + QString::fromUtf8(value + 3);
}

// expat's UTF-8 as text in the records' one block: a UTF-8 byte makes at most one UTF-16
// unit. A byte order mark at the start stays a character, as textOf keeps it.
QString keptText(TextArena &arena, const char *value)
{
    const qsizetype size = qsizetype(std::strlen(value));
    if (size == 0)
        return QString();
    QChar *out = arena.room(size);
    // Names, addresses and most titles are ASCII: widened in place.
    qsizetype ascii = 0;
    while (ascii < size && static_cast<unsigned char>(value[ascii]) < 0x80) {
        out[ascii] = QLatin1Char(value[ascii]);
        ++ascii;
    }
    if (ascii == size)
        return arena.keep(size);
    static const QStringDecoder::Flags flags =
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    QChar *end = decoder.appendToBuffer(out, QByteArrayView(value, size));
    return arena.keep(end - out);
}

bool isAsciiPrivate(const char *type)
{
    static constexpr char kPrivate[] = "private";
    for (size_t i = 0; i < sizeof kPrivate - 1; ++i) {
        const char c = type[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kPrivate[i])
            return false;
    }
    return type[sizeof kPrivate - 1] == '\0';
}

// "private" in any case. Plain ASCII is compared in place; anything else takes the full
// lower-casing, whose special cases an ASCII comparison would not know.
bool isPrivateType(const char *type)
{
    const bool ascii = std::all_of(type, type + std::strlen(type),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return isAsciiPrivate(type);
    return textOf(type).toLower() == QLatin1String("private");
}

struct ReadState
{
    XML_Parser parser = nullptr;
    std::vector<CTumblelog> *records = nullptr;
    std::shared_ptr<TextArena> text;
    int depth = 0;
    bool rootIsTumblr = false;
    bool invalid = false;
    bool askQt = false;

    void refuse()
    {
        invalid = true;
        XML_StopParser(parser, XML_FALSE);
    }
    void leaveToQt()
    {
        askQt = true;
        XML_StopParser(parser, XML_FALSE);
    }
};

void readRecord(CTumblelog &record, const XML_Char **attributes, TextArena &text)
{
    for (const XML_Char **a = attributes; *a; a += 2) {
        const char *name = a[0];
        const char *value = a[1];
        // A prefixed attribute comes with its namespace, so it matches none of these.
        if (std::strcmp(name, "title") == 0)
            record.Title = keptText(text, value);
        else if (std::strcmp(name, "is-admin") == 0)
            record.IsAdmin = std::strcmp(value, "1") == 0;
        else if (std::strcmp(name, "name") == 0)
            record.Name = keptText(text, value);
        else if (std::strcmp(name, "url") == 0)
            record.URL = keptText(text, value);
        else if (std::strcmp(name, "type") == 0)
            record.IsPrivate = isPrivateType(value);
        else if (std::strcmp(name, "private-id") == 0)
            record.PrivateID = keptText(text, value);
        else if (std::strcmp(name, "is-primary") == 0)
            record.IsPrimary = std::strcmp(value, "yes") == 0;
    }
}

void XMLCALL startElement(void *userData, const XML_Char *name, const XML_Char **attributes)
{
    auto &state = *static_cast<ReadState *>(userData);
    ++state.depth;
    // The path names elements in no namespace, as XPath reads "/tumblr/tumblelog".
    if (state.depth == 1) {
        state.rootIsTumblr = std::strcmp(name, "tumblr") == 0;
    } else if (state.depth == 2 && state.rootIsTumblr && std::strcmp(name, "tumblelog") == 0) {
        CTumblelog &record = state.records->emplace_back();
        record.Text = state.text;
        readRecord(record, attributes, *state.text);
    }
}

void XMLCALL endElement(void *userData, const XML_Char *)
{
    --static_cast<ReadState *>(userData)->depth;
}

void XMLCALL entityDeclaration(void *userData, const XML_Char *, int, const XML_Char *, int,
                               const XML_Char *, const XML_Char *systemId, const XML_Char *publicId,
                               const XML_Char *)
{
    // A reply that names an external entity is not trusted at all, used or not.
    if (systemId || publicId)
        static_cast<ReadState *>(userData)->refuse();
}

// Qt's reader and expat differ on what an internal subset means (how far an entity may
// grow, what its text may hold, how it is normalised in an attribute) and on versions
// other than 1.0: such replies keep the verdict they have always had.
void XMLCALL startDoctype(void *userData, const XML_Char *, const XML_Char *, const XML_Char *,
                          int hasInternalSubset)
{
    if (hasInternalSubset)
        static_cast<ReadState *>(userData)->leaveToQt();
}

void XMLCALL xmlDeclaration(void *userData, const XML_Char *version, const XML_Char *, int)
{
    if (version && std::strcmp(version, "1.0") != 0)
        static_cast<ReadState *>(userData)->leaveToQt();
}

// A reference the parser did not expand: to an external or undeclared entity.
void XMLCALL skippedEntity(void *userData, const XML_Char *, int)
{
    static_cast<ReadState *>(userData)->refuse();
}

int XMLCALL externalEntityReference(XML_Parser, const XML_Char *, const XML_Char *,
                                    const XML_Char *, const XML_Char *)
{
    return XML_STATUS_ERROR;
}

struct ParserFree
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// The reader turns text it is given into UTF-8 before it parses it: in pieces of this size
// that copy stays in the cache instead of doubling a large reply in memory.
constexpr qsizetype kChunkChars = 64 * 1024;

// "private" in any case, as isPrivateType reads it.
bool isPrivateText(QStringView type)
{
    const bool ascii =
        std::all_of(type.begin(), type.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return type.compare(QLatin1String("private"), Qt::CaseInsensitive) == 0;
    return type.toString().toLower() == QLatin1String("private");
}

bool isPlainElement(const QXmlStreamReader &reader, QLatin1String name)
{
    return reader.namespaceUri().isEmpty() && reader.qualifiedName() == name;
}

CTumblelog readQtRecord(const QXmlStreamAttributes &attributes)
{
    CTumblelog record;
    record.Title = attributes.value(QLatin1String("title")).toString();
    record.IsAdmin = attributes.value(QLatin1String("is-admin")) == QLatin1String("1");
    record.Name = attributes.value(QLatin1String("name")).toString();
    record.URL = attributes.value(QLatin1String("url")).toString();
    record.IsPrivate = isPrivateText(attributes.value(QLatin1String("type")));
    record.PrivateID = attributes.value(QLatin1String("private-id")).toString();
    // The old reply marks the account's own blog so.
    record.IsPrimary = attributes.value(QLatin1String("is-primary")) == QLatin1String("yes");
    return record;
}
// Qt's reader, for the replies expat leaves undecided: its verdict on them is the one this
// program has always given, down to the characters it allows in a name.
std::optional<std::vector<CTumblelog>> readWithQt(const QString &reply)
{
    std::vector<CTumblelog> records;
    records.reserve(size_t(reply.size() / kShortestRecordBytes));
    QXmlStreamReader reader;
    // Text given as text fixes the reader on UTF-8 whatever the document declares (it has
    // been decoded already); the pieces then go in as the UTF-8 that reader would make of
    // them, without a copy of each piece as text first.
    reader.addData(QString());
    qsizetype fed = 0;
    const auto feed = [&reader, &reply, &fed] {
        qsizetype n = qMin(kChunkChars, reply.size() - fed);
        // A surrogate pair stays in one piece, or each half would become "?".
        if (fed + n < reply.size() && reply.at(fed + n - 1).isHighSurrogate())
            --n;
        reader.addData(QStringView(reply).mid(fed, n).toUtf8());
        fed += n;
    };
    feed();
    int depth = 0;
    bool rootIsTumblr = false;
    bool invalid = false;

    // Read to the end even after the blogs: a document that is not well-formed anywhere
    // is invalid as a whole.
    while (!reader.atEnd() && !invalid) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Only the end of the last piece is the end of the document.
        if (token == QXmlStreamReader::Invalid &&
            reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed < reply.size()) {
            feed();
            continue;
        }
        switch (token) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // The path names elements in no namespace, as XPath reads "/tumblr/tumblelog".
            if (depth == 1)
                rootIsTumblr = isPlainElement(reader, QLatin1String("tumblr"));
            else if (depth == 2 && rootIsTumblr &&
                     isPlainElement(reader, QLatin1String("tumblelog")))
                records.push_back(readQtRecord(reader.attributes()));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            // Qt silently drops references to external entities; a reply that declares one
            // is not trusted at all.
            for (const QXmlStreamEntityDeclaration &entity : reader.entityDeclarations())
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    invalid = true;
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the parser would not expand: external or undeclared.
            invalid = true;
            break;
        default:
            break;
        }
    }
    if (invalid || reader.hasError())
        return std::nullopt;
    return records;
}

struct Parsed
{
    // Undecided: malformed to expat, or of a shape that Qt's reader has its own say on.
    enum class Outcome { Read, Refused, Undecided };
    Outcome outcome = Outcome::Undecided;
    std::vector<CTumblelog> records;
};

// The records of a UTF-8 document whatever it declares.
Parsed parseUtf8(const char *bytes, qsizetype size)
{
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(
        XML_ParserCreateNS("UTF-8", kNamespaceSeparator));
    if (!parser)
        throw std::bad_alloc();
    Parsed parsed;
    std::vector<CTumblelog> &records = parsed.records;
    // A blog's element takes 200 bytes or more; room for them all at once spares the
    // copies of a growing list.
    records.reserve(size_t(size / kShortestRecordBytes));
    ReadState state;
    state.parser = parser.get();
    state.records = &records;
    state.text = std::make_shared<TextArena>();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), startElement, endElement);
    XML_SetEntityDeclHandler(parser.get(), entityDeclaration);
    XML_SetStartDoctypeDeclHandler(parser.get(), startDoctype);
    XML_SetXmlDeclHandler(parser.get(), xmlDeclaration);
    XML_SetSkippedEntityHandler(parser.get(), skippedEntity);
    XML_SetExternalEntityRefHandler(parser.get(), externalEntityReference);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    if (!XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.get(), 100.0f) ||
        !XML_SetBillionLaughsAttackProtectionActivationThreshold(parser.get(), 1024 * 1024))
        throw std::runtime_error("expat without bounds on entity expansion");

    // Read to the end even after the blogs: a document that is not well-formed anywhere
    // is invalid as a whole.
    qsizetype fed = 0;
    XML_Status status = XML_STATUS_OK;
    do {
        const qsizetype n = std::min(ReplyPieceBytes, size - fed);
        status = XML_Parse(parser.get(), bytes + fed, int(n), fed + n == size);
        fed += n;
    } while (status == XML_STATUS_OK && fed < size);
    const XML_Error error = XML_GetErrorCode(parser.get());
    if (state.invalid || error == XML_ERROR_AMPLIFICATION_LIMIT_BREACH ||
        error == XML_ERROR_EXTERNAL_ENTITY_HANDLING)
        parsed.outcome = Parsed::Outcome::Refused;
    else if (status != XML_STATUS_OK || state.askQt)
        parsed.outcome = Parsed::Outcome::Undecided;
    else
        parsed.outcome = Parsed::Outcome::Read;
    return parsed;
}

std::optional<std::vector<CTumblelog>> tellOutcome(std::optional<std::vector<CTumblelog>> records,
                                                   const MessageBoxes &boxes)
{
    if (!records) {
        boxes.plain(invalidDataMessage(), MsgStyle::Critical);
        return std::nullopt;
    }
    if (records->empty()) {
        // Otherwise the Create would end with no output and no word.
        boxes.plain(noBlogsMessage(), MsgStyle::Information);
        return std::nullopt;
    }
    return records;
}

// The text as the charset reads it; bytes that are not text in it read as U+FFFD.
QString decoded(const QByteArray &body, const QByteArray &charset)
{
    QStringDecoder decoder(charset.isEmpty() ? QByteArray("UTF-8") : charset);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

// expat's records, or what Qt's reader makes of a reply expat leaves undecided.
std::optional<std::vector<CTumblelog>> verdict(Parsed parsed, const std::function<QString()> &text)
{
    switch (parsed.outcome) {
    case Parsed::Outcome::Read:
        return std::move(parsed.records);
    case Parsed::Outcome::Refused:
        return std::nullopt;
    case Parsed::Outcome::Undecided:
        break;
    }
    return readWithQt(text());
}

bool namesUtf8(const QByteArray &charset)
{
    if (charset.isEmpty())
        return true;
    const auto encoding = QStringConverter::encodingForName(charset.constData());
    if (encoding)
        return *encoding == QStringConverter::Utf8;
    // A charset unknown here reads as UTF-8.
    return !QStringDecoder(charset.constData()).isValid();
}
} // namespace

std::optional<std::vector<CTumblelog>>
ReadTumblelogs(const QByteArray &body, const QByteArray &charset, const MessageBoxes &boxes)
{
    const auto text = [&body, &charset] { return decoded(body, charset); };
    if (!namesUtf8(charset)) {
        const QByteArray utf8 = text().toUtf8();
        return tellOutcome(verdict(parseUtf8(utf8.constData(), utf8.size()), text), boxes);
    }
    // Bytes that are not UTF-8, which the text shows as U+FFFD, are malformed to expat:
    // only such replies take the long way through a decoded copy.
    return tellOutcome(verdict(parseUtf8(body.constData(), body.size()), text), boxes);
}

std::optional<std::vector<CTumblelog>> ReadTumblelogs(const QString &reply,
                                                      const MessageBoxes &boxes)
{
    const QByteArray bytes = reply.toUtf8();
    return tellOutcome(
        verdict(parseUtf8(bytes.constData(), bytes.size()), [&reply] { return reply; }), boxes);
}
