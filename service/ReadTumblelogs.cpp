#include "service/ReadTumblelogs.h"

#include "common/MessageBoxes.h"
#include "common/UserInterface.h"
#include "service/ServiceMessages.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace {
constexpr qsizetype kShortestRecordChars = 200;
// The reader turns text it is given into UTF-8 before it parses it: in pieces of this size
// that copy stays in the cache instead of doubling a large reply in memory.
constexpr qsizetype kChunkChars = 64 * 1024;

// "private" in any case. Plain ASCII is compared in place; anything else takes the full
// lower-casing, whose special cases an ASCII comparison would not know.
bool isPrivateType(QStringView type)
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

CTumblelog readRecord(const QXmlStreamAttributes &attributes)
{
    CTumblelog record;
    record.Title = attributes.value(QLatin1String("title")).toString();
    record.IsAdmin = attributes.value(QLatin1String("is-admin")) == QLatin1String("1");
    record.Name = attributes.value(QLatin1String("name")).toString();
    record.URL = attributes.value(QLatin1String("url")).toString();
    record.IsPrivate = isPrivateType(attributes.value(QLatin1String("type")));
    record.PrivateID = attributes.value(QLatin1String("private-id")).toString();
    // The old reply marks the account's own blog so.
    record.IsPrimary = attributes.value(QLatin1String("is-primary")) == QLatin1String("yes");
    return record;
}
} // namespace

std::optional<std::vector<CTumblelog>> ReadTumblelogs(const QString &reply,
                                                      const MessageBoxes &boxes)
{
    std::vector<CTumblelog> records;
    // A blog's element takes 200 characters or more; room for them all at once spares the
    // copies of a growing list, about a tenth of the reading time for a large account.
    records.reserve(size_t(reply.size() / kShortestRecordChars));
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
                records.push_back(readRecord(reader.attributes()));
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
    if (invalid || reader.hasError()) {
        boxes.plain(invalidDataMessage(), MsgStyle::Critical);
        return std::nullopt;
    }
    if (records.empty()) {
        // Otherwise the Create would end with no output and no word.
        boxes.plain(noBlogsMessage(), MsgStyle::Information);
        return std::nullopt;
    }
    return records;
}
