// The account reply from the wire to the bookmark document and the shortcut file bytes.
#include "FuzzSupport.h"

#include "common/IniFile.h"
#include "common/MessageBoxes.h"
#include "common/txStrings.h"
#include "links/BuildLinkTree.h"
#include "platform/ReadFile.h"
#include "platform/txSupport.h"
#include "service/ReadTumblelogs.h"
#include "writers/BookmarkWriter.h"

#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace {

// Covers U+0000 to U+001F and U+007F, so tab, CR and LF count as controls too. Characters from
// U+0080 up pass as ordinary text.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// What a browser shows for a title or a target: controls read as spaces.
QString shown(QString text)
{
    // Each control is swapped one for one, so the text keeps its length and neighbouring controls
    // do not merge into one space.
    for (QChar &c : text)
        if (isControl(c))
            c = QLatin1Char(' ');
    return text;
}

// Undoes the four escapes; any other "&", or a raw markup or control character, is a
// fault of the writer.
QString unescaped(QStringView field)
{
    // No entity here is a prefix of another, so the order of the table has no effect on which one
    // matches.
    static const std::pair<QLatin1String, QChar> escapes[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},
        {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},
        {QLatin1String("&quot;"), QLatin1Char('"')},
    };
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // This runs for every character the loop visits, including the "&" that starts an entity.
        // A "&" passes it and is judged by the table lookup below.
        FUZZ_CHECK(c != QLatin1Char('<') && c != QLatin1Char('>') && c != QLatin1Char('"') &&
                       !isControl(c),
                   "raw markup or control character in a field");
        if (c != QLatin1Char('&')) {
            text.append(c);
            continue;
        }
        bool known = false;
        for (const auto &[entity, plain] : escapes) {
            if (field.mid(i).startsWith(entity)) {
                text.append(plain);
                // The loop's own ++i adds the last step. For "&amp;" at i = 0 the size is 5, so i
                // becomes 4 and then 5. Scanning goes on behind the entity, so each field is
                // decoded just once: "&amp;lt;" gives the text "&lt;" and not "<".
                i += entity.size() - 1;
                known = true;
                break;
            }
        }
        FUZZ_CHECK(known, "an unescaped ampersand");
    }
    return text;
}

// The titles and targets in the order the writer puts them out.
void expectedFields(const CLinkGroup &group, QStringList &out)
{
    // A group with neither links nor subgroups adds nothing, not even its title. Otherwise the
    // order is title, subgroups in depth, then the group's own links, and documentFields() must
    // find the same order.
    if (group.Links.empty() && group.SubGroups.empty())
        return;
    // The "H3:" and "A:" prefixes keep a folder from comparing equal to a link with the same text.
    out << QStringLiteral("H3:") + shown(group.Title);
    for (const CLinkGroup &sub : group.SubGroups)
        expectedFields(sub, out);
    for (const CLink &link : group.Links)
        out << QStringLiteral("A:") + shown(link.URL) + QStringLiteral("|") + shown(link.Title);
}

// Reads the document back line by line into the same prefixed strings that expectedFields()
// builds, so that the two lists can be compared directly. A line that fits none of the known
// shapes aborts the run.
QStringList documentFields(const QString &document)
{
    FUZZ_CHECK(document.endsWith(QLatin1String("\r\n")), "the document ends with a line end");
    QStringList lines = document.split(QLatin1String("\r\n"));
    // Splitting a text that ends with CR LF leaves one empty piece at the end. The check above
    // makes sure that this is the piece removed.
    lines.removeLast();
    QStringList fields;
    int depth = 0;
    int lists = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        // The split used up every CR LF pair, so a CR or LF still in a line stands alone. This
        // comes before the head is skipped, so the first seven lines are checked as well.
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')),
                   "a bare CR or LF in the document");
        if (n < 7)
            continue; // the fixed head
        const QStringView body = QStringView(line).trimmed();
        if (body.isEmpty())
            continue;
        if (body == QLatin1String("<DL><p>")) {
            ++depth;
            ++lists;
        } else if (body == QLatin1String("</DL><p>")) {
            --depth;
            // Testing at each close catches a close that comes before its open, which the final
            // depth of zero would not show.
            FUZZ_CHECK(depth >= 0, "a list closed that was not open");
        } else if (body.startsWith(QLatin1String("<DT><H3>"))) {
            FUZZ_CHECK(body.endsWith(QLatin1String("</H3>")), "a folder line ends with </H3>");
            // The opening tags take 8 characters and "</H3>" takes 5. For "<DT><H3>ab</H3>", 15
            // characters long, that leaves the 2 of "ab".
            fields << QStringLiteral("H3:") + unescaped(body.mid(8, body.size() - 8 - 5));
        } else if (body.startsWith(QLatin1String("<DT><A HREF=\""))) {
            const QStringView rest = body.mid(13);
            // The first quote must be the end of the address, since a quote inside it has to be
            // written as "&quot;".
            const qsizetype quote = rest.indexOf(QLatin1Char('"'));
            FUZZ_CHECK(quote >= 0 && rest.mid(quote).startsWith(QLatin1String("\">")),
                       "the HREF is closed");
            FUZZ_CHECK(rest.endsWith(QLatin1String("</A>")), "a link line ends with </A>");
            // Skips the "\">" behind the address and drops the 4 characters of "</A>". With the
            // rest `u">t</A>` the size is 8 and the quote is at 1, so the title has 8 - 1 - 2 - 4
            // = 1 character.
            const QStringView title = rest.mid(quote + 2, rest.size() - quote - 2 - 4);
            FUZZ_CHECK(title.size() >= 0, "a link title");
            fields << QStringLiteral("A:") + unescaped(rest.left(quote)) + QStringLiteral("|") +
                          unescaped(title);
        } else {
            FUZZ_CHECK(false, "a line of unknown shape");
        }
    }
    FUZZ_CHECK(depth == 0, "balanced <DL><p> and </DL><p>");
    FUZZ_CHECK(lists >= 1, "the top list");
    return fields;
}

// Builds the expected file from the address alone: two sections that carry the same value. Only
// CR, LF and NUL turn into spaces here, while shown() replaces every control, so a tab stays in a
// shortcut.
void checkShortcut(const QString &url)
{
    const QByteArray bytes = shortcutFileBytes(url);
    QByteArray value = url.toUtf8();
    // Working on bytes is sound after toUtf8(), because every byte of a multi-byte UTF-8 character
    // is 0x80 or above and cannot be mistaken for one of these three.
    for (char &c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    FUZZ_CHECK(bytes == "[Default]\r\nBaseURL=" + value + "\r\n[InternetShortcut]\r\nURL=" + value +
                            "\r\n",
               "the four shortcut lines");
    FUZZ_CHECK(bytes.count('\n') == 4 && bytes.count('\r') == 4 && !bytes.contains('\0'),
               "no forged shortcut line");
}

// Takes the links at every level of the tree, the root's own included.
void checkTree(const CLinkGroup &group)
{
    for (const CLink &link : group.Links)
        checkShortcut(link.URL);
    for (const CLinkGroup &sub : group.SubGroups)
        checkTree(sub);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new object for each input, so messages from an earlier input cannot reach the counts
    // below.
    SilentUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    // The reply as the product reads it: from its bytes, in UTF-8.
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto records = ReadTumblelogs(body, QByteArray(), boxes);
    FUZZ_CHECK(!records || !records->empty(), "a list is never empty");
    // Together with the next check this allows three outcomes: a list without a message, no list
    // with one message, and no list without any.
    FUZZ_CHECK(!records || ui.messages == 0, "no message beside a list");
    FUZZ_CHECK(ui.messages <= 1, "at most one message");
    // The same reply decoded first, as it was once read, gives the same blogs.
    SilentUserInterface textUi;
    const MessageBoxes textBoxes(textUi, nullptr);
    // The decoder keeps state between calls, so each input gets its own. Invalid bytes become
    // replacement characters instead of stopping the decoding.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const auto fromText = ReadTumblelogs(QString(decoder.decode(body)), textBoxes);
    // This also guards the code below: once records is known to hold a list, fromText holds one
    // too and may be dereferenced.
    FUZZ_CHECK(fromText.has_value() == records.has_value(), "the bytes and the text agree");
    if (!records)
        return 0;
    // Must come before the loop, which uses one index for both lists.
    FUZZ_CHECK(records->size() == fromText->size(), "as many blogs from the bytes as the text");
    for (size_t i = 0; i < records->size(); ++i) {
        const CTumblelog &a = records->at(i);
        const CTumblelog &b = fromText->at(i);
        FUZZ_CHECK(a.Title == b.Title && a.Name == b.Name && a.URL == b.URL &&
                       a.PrivateID == b.PrivateID && a.IsAdmin == b.IsAdmin &&
                       a.IsPrivate == b.IsPrivate,
                   "the same blog from the bytes and from the text");
    }

    qsizetype leftOut = 0;
    // The root title holds markup characters, quotes and a tab, so escaping and control
    // replacement are exercised even when the blogs have plain names. The tab is expected back as
    // a space.
    const CLinkGroup root = BuildLinkTree(*records, QStringLiteral("Tumblr <&> \"q\"\t"),
                                          QStringLiteral("https://x/"), classicLinkSet(), &leftOut);
    // A blog without any link of the set is left out, and counted.
    FUZZ_CHECK(qsizetype(root.SubGroups.size()) + leftOut == qsizetype(records->size()),
               "one group per blog that has a link, the others counted");
    for (const CLinkGroup &group : root.SubGroups)
        FUZZ_CHECK(!group.Links.empty(), "no empty group");
    const QString document = BuildBookmarkDocument(root);
    QStringList expected;
    expectedFields(root, expected);
    // Comparing whole lists covers order and number as well as text, so a dropped, doubled or
    // moved entry fails here.
    FUZZ_CHECK(documentFields(document) == expected, "the fields read back as written");
    checkTree(root);

    // The file holds the document's UTF-8 bytes, whichever way the writer builds them.
    static QTemporaryDir folder;
    // The folder lives as long as the process and the name is fixed, so each input that gets this
    // far writes to the same path as the one before. Content left over from a longer document
    // would fail the comparison.
    const QString path = folder.filePath(QStringLiteral("bookmarks.html"));
    WriteBookmarkFile(
        root, [&path] { return path; }, boxes);
    FUZZ_CHECK(readFile(path, qint64(1) << 30) == txUNICODEToUTF8(document),
               "the file is the document");
    return 0;
}
