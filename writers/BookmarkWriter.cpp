#include "writers/BookmarkWriter.h"

#include "writers/FileOutput.h"
#include "writers/Outputs.h"

#include <cstring>
#include <functional>

namespace {

// Control characters would break the line-by-line readers of browsers, so they become
// spaces along with the four HTML escapes.
inline bool needsChange(char16_t c)
{
    return c < 0x20 || c == 0x7F || c == u'&' || c == u'<' || c == u'>' || c == u'"';
}

// The escape for a character that needsChange.
inline QLatin1String replacement(char16_t c)
{
    switch (c) {
    case u'&':
        return QLatin1String("&amp;");
    case u'<':
        return QLatin1String("&lt;");
    case u'>':
        return QLatin1String("&gt;");
    case u'"':
        return QLatin1String("&quot;");
    default:
        return QLatin1String(" ");
    }
}

// Builds the document as UTF-16 text.
class TextSink
{
public:
    explicit TextSink(qsizetype sizeHint) { m_out.reserve(sizeHint); }

    void ascii(QLatin1String text) { m_out.append(text); }
    void spaces(int count)
    {
        static const QString blanks(64, QLatin1Char(' '));
        for (; count > 0; count -= int(blanks.size()))
            m_out.append(QStringView(blanks).left(count));
    }
    void escaped(const QString &text)
    {
        const char16_t *begin = reinterpret_cast<const char16_t *>(text.constData());
        const char16_t *end = begin + text.size();
        const char16_t *plain = begin; // start of the run not yet copied
        for (const char16_t *p = begin; p != end; ++p) {
            if (!needsChange(*p))
                continue;
            m_out.append(QStringView(plain, p));
            m_out.append(replacement(*p));
            plain = p + 1;
        }
        m_out.append(QStringView(plain, end));
    }
    void link(int indent, QLatin1String start, const QString &url, QLatin1String middle,
              const QString &title, QLatin1String end)
    {
        spaces(indent);
        ascii(start);
        escaped(url);
        ascii(middle);
        escaped(title);
        ascii(end);
        ascii(QLatin1String("\r\n"));
    }
    QString take() { return std::move(m_out); }

private:
    QString m_out;
};

inline char *put(char *out, QLatin1String text)
{
    std::memcpy(out, text.data(), size_t(text.size()));
    return out + text.size();
}

// The text's escaped UTF-8 form at out, which has room for six bytes per unit; returns its
// end.
char *writeEscaped(char *out, const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = p + text.size();
    while (p != end) {
        // Addresses are mostly plain ASCII: copy such a run in a tight loop.
        while (p != end && *p < 0x80 && !needsChange(*p))
            *out++ = char(*p++);
        if (p == end)
            break;
        const char16_t c = *p++;
        if (c < 0x80) {
            if (needsChange(c))
                out = put(out, replacement(c));
            else
                *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p)) {
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    return out;
}

// Makes the file's bytes straight away, as the text's toUtf8() would give them (a lone
// surrogate becomes "?"), and hands them on a piece at a time: neither the UTF-16 text nor
// the UTF-8 bytes of the whole document are ever held, and the piece stays in the cache.
class Utf8Sink
{
public:
    using Put = std::function<void(const char *, qsizetype)>;
    static constexpr qsizetype kPiece = 256 * 1024;

    explicit Utf8Sink(const Put &put) : m_put(put)
    {
        m_out.resize(kPiece);
        m_pos = m_out.data();
        m_end = m_pos + m_out.size();
    }

    void ascii(QLatin1String text)
    {
        room(text.size());
        std::memcpy(m_pos, text.data(), size_t(text.size()));
        m_pos += text.size();
    }
    void spaces(int count)
    {
        room(count);
        std::memset(m_pos, ' ', size_t(count));
        m_pos += count;
    }
    void escaped(const QString &text)
    {
        // Six bytes cover the longest escape and every UTF-8 form of one UTF-16 unit.
        room(6 * text.size());
        m_pos = writeEscaped(m_pos, text);
    }
    // One link line, with one check for room rather than one per piece: a large account
    // has millions of lines.
    void link(int indent, QLatin1String start, const QString &url, QLatin1String middle,
              const QString &title, QLatin1String end)
    {
        room(indent + start.size() + middle.size() + end.size() + 2 +
             6 * (url.size() + title.size()));
        char *out = m_pos;
        std::memset(out, ' ', size_t(indent));
        out += indent;
        out = put(out, start);
        out = writeEscaped(out, url);
        out = put(out, middle);
        out = writeEscaped(out, title);
        out = put(out, end);
        *out++ = '\r';
        *out++ = '\n';
        m_pos = out;
    }
    void finish() { flush(); }

private:
    void flush()
    {
        if (m_pos != m_out.constData())
            m_put(m_out.constData(), m_pos - m_out.constData());
        m_pos = m_out.data();
    }
    void room(qsizetype needed)
    {
        if (m_end - m_pos >= needed)
            return;
        flush();
        if (m_end - m_pos >= needed)
            return;
        // A line longer than a piece (a title of megabytes) gets a piece of its own size.
        m_out.resize(needed);
        m_pos = m_out.data();
        m_end = m_pos + m_out.size();
    }

    const Put &m_put;
    QByteArray m_out;
    char *m_pos = nullptr;
    char *m_end = nullptr;
};

const QLatin1String crlf("\r\n");
const QLatin1String folderStart("<DT><H3>");
const QLatin1String folderEnd("</H3>");
const QLatin1String listStart("<DL><p>");
const QLatin1String listEnd("</DL><p>");
const QLatin1String linkStart("<DT><A HREF=\"");
const QLatin1String linkMiddle("\">");
const QLatin1String linkEnd("</A>");
const QLatin1String header("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                           "<!-- This is an automatically generated file.\r\n"
                           "     It will be read and overwritten.\r\n"
                           "     DO NOT EDIT! -->\r\n"
                           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                           "charset=UTF-8\">\r\n"
                           "<TITLE>Bookmarks</TITLE>\r\n"
                           "<H1>Bookmarks</H1>\r\n");

// What goes between a link's address and its title: its group's icon where it has one.
QByteArray linkMiddleFor(const CLinkGroup &group)
{
    const QByteArray png = group.iconPng();
    if (png.isEmpty())
        return QByteArray();
    return QByteArrayLiteral("\" ICON=\"data:image/png;base64,") + png.toBase64() +
           QByteArrayLiteral("\">");
}

// The text's exact length before escapes, so the buffer is allocated once.
qsizetype estimateSize(const CLinkGroup &group, int depth)
{
    if (group.Links.empty() && group.SubGroups.empty())
        return 0;
    const qsizetype indent = 4 * qsizetype(depth);
    qsizetype size = 3 * indent + group.Title.size() + 32;
    for (const CLinkGroup &sub : group.SubGroups)
        size += estimateSize(sub, depth + 1) + 2;
    // A guess at a picture's size, which is read only when its lines are written.
    const qsizetype icon = group.hasIcon() ? 4096 : 0;
    for (const CLink &link : group.Links)
        size += indent + link.Title.size() + link.URL.size() + 25 + icon;
    return size;
}

// Room for a few escapes on top.
qsizetype withMargin(qsizetype size)
{
    return size + size / 16;
}

template <typename Sink> void appendGroup(Sink &out, const CLinkGroup &group, int depth)
{
    if (group.Links.empty() && group.SubGroups.empty())
        return;
    const int indent = 4 * depth;

    out.spaces(indent);
    out.ascii(folderStart);
    out.escaped(group.Title);
    out.ascii(folderEnd);
    out.ascii(crlf);
    out.spaces(indent);
    out.ascii(listStart);
    out.ascii(crlf);

    // The parent's line end follows even an empty sub-group.
    for (const CLinkGroup &sub : group.SubGroups) {
        appendGroup(out, sub, depth + 1);
        out.ascii(crlf);
    }
    // A blog's picture goes on every line of its links, made once for the group: browsers
    // import an icon only from a data: address, and read the file line by line.
    const QByteArray middle = linkMiddleFor(group);
    const QLatin1String linkMiddleHere =
        middle.isEmpty() ? linkMiddle : QLatin1String(middle.constData(), middle.size());
    for (const CLink &link : group.Links)
        out.link(indent + 4, linkStart, link.URL, linkMiddleHere, link.Title, linkEnd);

    out.spaces(indent);
    out.ascii(listEnd);
}

template <typename Sink> void buildDocument(Sink &out, const CLinkGroup &root)
{
    out.ascii(header);
    out.ascii(crlf);
    out.ascii(listStart);
    out.ascii(crlf);
    appendGroup(out, root, 1);
    out.ascii(crlf);
    out.ascii(listEnd);
    out.ascii(crlf);
}

} // namespace

QString BuildBookmarkHeader()
{
    return QString(header);
}

QString BuildBookmarkGroup(const CLinkGroup &group, int depth)
{
    TextSink out(withMargin(estimateSize(group, depth)));
    appendGroup(out, group, depth);
    return out.take();
}

QString BuildBookmarkDocument(const CLinkGroup &root)
{
    TextSink out(withMargin(estimateSize(root, 1) + 300));
    buildDocument(out, root);
    return out.take();
}

FileBytes BookmarkFileBytes(const CLinkGroup &root, const ShouldStop &)
{
    // The same bytes as txUNICODEToUTF8(BuildBookmarkDocument(root)), made while they are
    // written; a Retry makes them again.
    return [&root](const Utf8Sink::Put &put) {
        Utf8Sink out(put);
        buildDocument(out, root);
        out.finish();
    };
}

bool WriteBookmarkFile(const CLinkGroup &root, const std::function<QString()> &readPath,
                       const MessageBoxes &boxes, const ShouldStop &shouldStop)
{
    return writeFileOutput(outputInfo(OutputKind::BookmarkFile), root, readPath, boxes, shouldStop);
}
