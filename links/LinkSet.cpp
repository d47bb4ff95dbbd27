/*
 * Turns the text of a link set into lists of link templates, one list per section, and refuses the
 * text at its first fault with a line number and a message. A choice is either one of two
 * compiled-in sets, parsed once at first use, or an absolute path whose bytes a caller-supplied
 * reader fetches. Both ways end in the same parser, which takes the text line by line and checks
 * each title as a file name and each alternative address in two steps: first cut at its
 * placeholders, then its literal text tested. Results are built aside and handed over at the end,
 * so a refused text changes nothing for the caller.
 */
#include "links/LinkSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringConverter>

namespace {

bool isBlank(QStringView line)
{
    return line.trimmed().isEmpty();
}

bool isComment(QStringView line)
{
    const QStringView text = line.trimmed();
    return text.startsWith(u'#') || text.startsWith(u';');
}

// Returns false so that a caller can refuse and leave in one statement. The detail is emptied
// because it is kept for the system's words about a file that could not be read.
bool fail(LinkSetError &error, int line, const QString &what)
{
    error = {line, what, QString()};
    return false;
}

// What an address may hold as it stands: the unreserved and reserved characters of a URI.
bool isAddressCharacter(char16_t c)
{
    // "%" is left out on purpose: whether it may stand depends on the two characters after it,
    // which the caller looks at.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           QStringView(u"-._~:/?#[]@!$&'()*+,;=").contains(QChar(c));
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The first fault of one alternative's own text, as the words that refuse it; empty when
// there is none. The values of placeholders are the program's to encode.
QString addressFault(const QString &title, const std::vector<TemplatePiece> &pieces)
{
    for (const TemplatePiece &piece : pieces) {
        const QString &text = piece.literal;
        for (qsizetype at = 0; at < text.size(); ++at) {
            const QChar c = text[at];
            // A complete escape such as "%2F" passes here, and its two digits then pass as
            // ordinary characters. A "%4" at the end of the text has no second digit, so the bound
            // fails and the next test refuses it.
            if (c == u'%' && at + 2 < text.size() && isHexDigit(text[at + 1]) &&
                isHexDigit(text[at + 2]))
                continue;
            if (c == u'%' || !isAddressCharacter(c.unicode()))
                return QCoreApplication::translate(
                           "LinkSet",
                           "The address of \"%1\" holds \"%2\" (U+%3), which an address must "
                           "write percent-encoded.")
                    .arg(title, QString(c),
                         QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
        }
    }
    // A scheme written out is the browser's to run: only a web page is a link.
    if (!pieces.empty() && pieces[0].placeholder == Placeholder::None) {
        // Runs when the template opens with literal text; one that opens with a placeholder such
        // as {base} has no scheme written out at its start.
        const QString &text = pieces[0].literal;
        qsizetype at = 0;
        const auto isAlpha = [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        };
        // Follows the URI grammar for a scheme: a letter first, then letters, digits, "+", "-" or
        // ".". For "mailto:x" it stops at 6, on the colon, and the name is compared and refused;
        // for "/path" it stops at 0, so there is no scheme to judge.
        while (at < text.size() &&
               (isAlpha(text[at]) || (at > 0 && (text[at].isDigit() || text[at] == u'+' ||
                                                 text[at] == u'-' || text[at] == u'.'))))
            ++at;
        if (at > 0 && at < text.size() && text[at] == u':') {
            const QStringView scheme = QStringView(text).left(at);
            if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
                scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
                return QCoreApplication::translate(
                           "LinkSet", "The address of \"%1\" is not an http or https address.")
                    .arg(title);
        }
    }
    return QString();
}

// The built-in sets are the example files, compiled in. One that cannot be read is a fault
// of this build, never of the user's: the program stops there (a test reads both).
LinkSet builtInLinkSet(const char *name)
{
    QFile file(QStringLiteral(":/linksets/%1.linkset").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The built-in link set %s is not in the program", name);
    LinkSet set;
    LinkSetError error;
    if (!parseLinkSet(file.readAll(), set, error))
        qFatal("The built-in link set %s is refused at line %d: %s", name, error.line,
               qUtf8Printable(error.what));
    return set;
}

} // namespace

const LinkSet &classicLinkSet()
{
    // A function-local static is initialised once, even when threads race for it, and the
    // reference handed out stays good until the program ends.
    static const LinkSet set = builtInLinkSet(ClassicLinkSetName);
    return set;
}

const LinkSet &currentLinkSet()
{
    static const LinkSet set = builtInLinkSet(CurrentLinkSetName);
    return set;
}

// "{base}/blog/{name}" becomes three pieces: Base, the literal "/blog/" and Name. On failure,
// pieces may already hold those cut before the fault, so a caller must not use them then.
bool splitTemplate(const QString &target, bool blogValues, std::vector<TemplatePiece> &pieces,
                   QString &bad)
{
    // The names include their braces and are compared with case, so "{Base}" is unknown.
    static const struct
    {
        const char *name;
        Placeholder placeholder;
    } known[] = {{"{base}", Placeholder::Base},
                 {"{name}", Placeholder::Name},
                 {"{private-id}", Placeholder::PrivateId},
                 {"{url}", Placeholder::Url}};
    pieces.clear();
    QString literal;
    qsizetype at = 0;
    while (at < target.size()) {
        const QChar c = target[at];
        // A placeholder's own "}" is stepped over together with its name, so one met here has no
        // "{" before it.
        if (c == u'}') {
            bad = QStringLiteral("}");
            return false;
        }
        if (c != u'{') {
            literal += c;
            ++at;
            continue;
        }
        const qsizetype close = target.indexOf(u'}', at);
        const qsizetype nextOpen = target.indexOf(u'{', at + 1);
        // Braces don't nest. "{na{me}" finds the next "{" at 3, before the "}" at 6, and reports
        // "{na"; "{name/x" has neither, and the length -1 makes mid() report all the rest.
        if (close < 0 || (nextOpen >= 0 && nextOpen < close)) {
            bad = target.mid(at, nextOpen < 0 ? -1 : nextOpen - at);
            return false;
        }
        const QStringView name = QStringView(target).mid(at, close - at + 1);
        Placeholder found = Placeholder::None;
        for (const auto &entry : known) {
            if (name == QLatin1String(entry.name))
                found = entry.placeholder;
        }
        if (found == Placeholder::None || (!blogValues && found != Placeholder::Base)) {
            bad = name.toString();
            return false;
        }
        // The text gathered so far goes in ahead of the placeholder to keep the order, and the
        // exchange leaves literal empty for what follows. Adjacent placeholders get no empty piece
        // between them.
        if (!literal.isEmpty())
            pieces.push_back({Placeholder::None, std::exchange(literal, QString())});
        pieces.push_back({found, QString()});
        at = close + 1;
    }
    if (!literal.isEmpty())
        pieces.push_back({Placeholder::None, literal});
    return true;
}

bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isWindowsDeviceName(const QString &name)
{
    // Windows keeps these names for devices, whatever follows the first dot, and takes
    // the superscript digits for digits.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QSet<QString> devices = [] {
        QSet<QString> names{QStringLiteral("CON"),    QStringLiteral("PRN"),
                            QStringLiteral("AUX"),    QStringLiteral("NUL"),
                            QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
        for (QChar digit : QStringView(u"0123456789\u00B9\u00B2\u00B3"))
            names << QLatin1String("COM") + digit << QLatin1String("LPT") + digit;
        return names;
    }();
    return devices.contains(stem);
}

bool isUsableLinkTitle(const QString &title)
{
    // Leading or trailing white space is refused rather than removed, so a caller that wants to be
    // lenient trims first, as the parser does.
    if (title.isEmpty() || title != title.trimmed())
        return false;
    for (QChar c : title) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || isBidiControl(u))
            return false;
        if (QStringView(u"<>:\"/\\|?*").contains(c))
            return false;
    }
    const QString fileName = title + QLatin1String(".URL");
    // Counted in UTF-8 bytes, since many file systems limit a name to 255 of them. ".URL" takes 4,
    // which leaves 251 for the title: 251 ASCII letters, but just 125 letters of two bytes each.
    if (fileName.toUtf8().size() > 255)
        return false;
    return !isWindowsDeviceName(title);
}

bool parseLinkSet(const QByteArray &text, LinkSet &set, LinkSetError &error)
{
    static const struct
    {
        const char *name;
        std::vector<LinkTemplate> LinkSet::*links;
    } sections[] = {{"Account", &LinkSet::Account},
                    {"Administered", &LinkSet::Administered},
                    {"Public", &LinkSet::Public},
                    {"Private", &LinkSet::Private}};

    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    // Filled in place of set, which is assigned after the last line has passed; that is what keeps
    // the caller's set whole on a fault.
    LinkSet parsed;
    std::vector<LinkTemplate> *current = nullptr;
    QString currentName;
    // Each section's titles, case-folded, with the line of each.
    QHash<const std::vector<LinkTemplate> *, QHash<QString, int>> seen;
    int lineNumber = 0;
    std::vector<TemplatePiece> pieces;
    // Splitting before decoding is sound because no multi-byte UTF-8 sequence contains the byte of
    // "\n". Blank and comment lines are counted as well, so the numbers match what an editor
    // shows.
    for (QByteArray rawLine : bytes.split('\n')) {
        ++lineNumber;
        if (rawLine.endsWith('\r'))
            rawLine.chop(1);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding happens on conversion to QString, so this must come before hasError() is
        // asked. A new decoder for each line ties the error to that line.
        const QString line = decoder.decode(rawLine);
        if (decoder.hasError())
            return fail(error, lineNumber,
                        QCoreApplication::translate("LinkSet", "The line is not UTF-8 text."));
        if (isBlank(line) || isComment(line))
            continue;

        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            // Cleared first, so an unknown name or a missing "]" leaves it null and ends in the
            // error below instead of adding links to the previous section.
            current = nullptr;
            if (trimmed.endsWith(u']')) {
                const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
                for (const auto &section : sections) {
                    if (name.compare(QLatin1String(section.name), Qt::CaseInsensitive) == 0) {
                        // Points at the list within parsed, so a repeated header goes on appending
                        // to the same list.
                        current = &(parsed.*section.links);
                        currentName = QLatin1String(section.name);
                    }
                }
            }
            if (!current)
                return fail(error, lineNumber,
                            QCoreApplication::translate(
                                "LinkSet", "Unknown section %1. The sections are [Account], "
                                           "[Administered], [Public] and [Private].")
                                .arg(trimmed));
            continue;
        }

        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return fail(error, lineNumber,
                        QCoreApplication::translate(
                            "LinkSet", "The line has no \"=\": write Title = address."));
        const QString title = line.left(equals).trimmed();
        const QString target = line.mid(equals + 1).trimmed();
        if (title.isEmpty())
            return fail(error, lineNumber,
                        QCoreApplication::translate("LinkSet", "The link has no title."));
        if (!current)
            return fail(error, lineNumber,
                        QCoreApplication::translate("LinkSet",
                                                    "The link stands before the first section."));
        if (!isUsableLinkTitle(title))
            return fail(
                error, lineNumber,
                QCoreApplication::translate("LinkSet", "The title \"%1\" can't be a file name.")
                    .arg(title));
        // Case too: on Windows the two would be one shortcut file.
        const auto earlier = seen[current].constFind(title.toCaseFolded());
        if (earlier != seen[current].cend())
            return fail(error, lineNumber,
                        QCoreApplication::translate(
                            "LinkSet", "The title \"%1\" is in [%2] twice (line %3 too).")
                            .arg(title, currentName)
                            .arg(*earlier));
        seen[current].insert(title.toCaseFolded(), lineNumber);

        LinkTemplate entry{title, {}, lineNumber};
        // The root group's links belong to no blog, so {name}, {private-id} and {url} have no
        // value there and are refused.
        const bool blogValues = current != &parsed.Account;
        // "|" is not an address character, so it is free to separate alternatives; one meant
        // literally is written "%7C". An empty address still yields one empty part, so "Title ="
        // is refused below, as is "a |".
        for (const QString &part : target.split(u'|')) {
            const QString alternative = part.trimmed();
            if (alternative.isEmpty())
                return fail(
                    error, lineNumber,
                    QCoreApplication::translate("LinkSet", "The link \"%1\" has no address.")
                        .arg(title));
            QString bad;
            // The pieces serve the checks here and are overwritten by the next alternative; the
            // entry keeps the alternative as text.
            if (!splitTemplate(alternative, blogValues, pieces, bad))
                return fail(
                    error, lineNumber,
                    blogValues
                        ? QCoreApplication::translate("LinkSet", "Unknown placeholder %1. The "
                                                                 "placeholders are {base}, {name}, "
                                                                 "{private-id} and {url}.")
                              .arg(bad)
                        : QCoreApplication::translate("LinkSet",
                                                      "Unknown placeholder %1. In [Account] "
                                                      "the one placeholder is {base}.")
                              .arg(bad));
            const QString fault = addressFault(title, pieces);
            if (!fault.isEmpty())
                return fail(error, lineNumber, fault);
            entry.Targets << alternative;
        }
        current->push_back(std::move(entry));
    }
    set = std::move(parsed);
    return true;
}

bool loadLinkSet(const QString &choice, const LinkSetFileReader &read, LinkSet &set,
                 LinkSetError &error)
{
    // The built-in names are compared exactly, with case, before the choice is treated as a path;
    // "Classic" is not one of them and falls through to the path test.
    if (choice == QLatin1String(ClassicLinkSetName)) {
        set = classicLinkSet();
        return true;
    }
    if (choice == QLatin1String(CurrentLinkSetName)) {
        set = currentLinkSet();
        return true;
    }
    if (!QDir::isAbsolutePath(choice)) {
        error = {0,
                 QCoreApplication::translate(
                     "LinkSet", "Can't read link set file: the setting names neither "
                                "\"classic\", \"current\" nor a file's absolute path."),
                 QString()};
        return false;
    }
    const std::optional<QByteArray> text = read(choice, error);
    if (!text)
        return false;
    return parseLinkSet(*text, set, error);
}

QString linkSetErrorMessage(const QString &file, const LinkSetError &error)
{
    QString text = QDir::toNativeSeparators(file) + QLatin1String("\r\n\r\n");
    if (error.line > 0)
        text += QCoreApplication::translate("LinkSet", "Line %1: ").arg(error.line);
    return text + error.what;
}
