/*
 * Turns the link tree into JSON text as a stream of byte pieces. JsonFileBytes returns a function
 * that does nothing until it is called with a receiver; it then walks the root's links and its
 * groups, and the JsonSink collects the text and passes it on. Fixed syntax goes through raw(),
 * while titles, names and addresses go through string(), which escapes them. The walk must end
 * with finish(), or the tail still in the buffer is never handed on.
 */
#include "writers/JsonWriter.h"

#include "links/CTumblelog.h"

#include <cstring>

namespace {

// Writes into pieces of 256 KiB and hands each on when it is full, so an account of a
// hundred thousand blogs never has its document in memory.
class JsonSink
{
public:
    using Put = std::function<void(const char *, qsizetype)>;
    // A threshold, not a ceiling: the size is looked at only after a whole append, so a long title
    // or picture makes a larger piece.
    static constexpr qsizetype kPiece = 256 * 1024;

    explicit JsonSink(const Put &put) : m_put(put) { m_out.reserve(kPiece + 1024); }

    // Nothing is escaped here, so the text must already be valid JSON syntax. It must also be
    // plain ASCII, since Latin-1 bytes above 0x7F would not be UTF-8.
    void raw(QLatin1String text)
    {
        m_out.append(text.data(), text.size());
        spill();
    }
    void raw(const QByteArray &text)
    {
        m_out.append(text);
        spill();
    }
    // A JSON string (RFC 8259): the quote, the backslash and every control character
    // escaped, the rest as UTF-8; a lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
    void string(const QString &text)
    {
        static const char hex[] = "0123456789abcdef";
        m_out.append('"');
        const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
        const char16_t *end = p + text.size();
        while (p != end) {
            const char16_t c = *p++;
            if (c == u'"' || c == u'\\') {
                m_out.append('\\');
                m_out.append(char(c));
            } else if (c < 0x20) {
                switch (c) {
                case u'\b':
                    m_out.append("\\b");
                    break;
                case u'\f':
                    m_out.append("\\f");
                    break;
                case u'\n':
                    m_out.append("\\n");
                    break;
                case u'\r':
                    m_out.append("\\r");
                    break;
                case u'\t':
                    m_out.append("\\t");
                    break;
                default: {
                    const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                    m_out.append(escape, sizeof escape);
                }
                }
            } else if (c < 0x80) {
                m_out.append(char(c));
            } else if (c < 0x800) {
                // Two bytes: U+00E9 becomes C3 A9.
                m_out.append(char(0xC0 | (c >> 6)));
                m_out.append(char(0x80 | (c & 0x3F)));
            } else if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p)) {
                // The pair is read as one code point and p moves past its low half: D83D DE00 is
                // U+1F600, written F0 9F 98 80. The test of p against end comes first, so a high
                // half at the very end is not read past.
                const char32_t u = QChar::surrogateToUcs4(c, *p++);
                m_out.append(char(0xF0 | (u >> 18)));
                m_out.append(char(0x80 | ((u >> 12) & 0x3F)));
                m_out.append(char(0x80 | ((u >> 6) & 0x3F)));
                m_out.append(char(0x80 | (u & 0x3F)));
            } else {
                // Three bytes, for the rest of the 16-bit range and for unpaired halves: U+20AC
                // becomes E2 82 AC, U+FFFD becomes EF BF BD.
                const char32_t u = QChar::isSurrogate(c) ? 0xFFFD : c;
                m_out.append(char(0xE0 | (u >> 12)));
                m_out.append(char(0x80 | ((u >> 6) & 0x3F)));
                m_out.append(char(0x80 | (u & 0x3F)));
            }
        }
        m_out.append('"');
        // Looked at only after the closing quote, so a piece never ends inside a character or an
        // escape.
        spill();
    }
    void boolean(bool value) { raw(value ? QLatin1String("true") : QLatin1String("false")); }
    void finish()
    {
        // Serves both a full buffer and the end of the document; when the last spill left nothing
        // over, the receiver gets no empty piece.
        if (!m_out.isEmpty())
            m_put(m_out.constData(), m_out.size());
        m_out.clear();
    }

private:
    void spill()
    {
        if (m_out.size() >= kPiece)
            finish();
    }

    // Held by reference: the receiver must outlive the sink.
    const Put &m_put;
    QByteArray m_out;
};

void writeLinks(JsonSink &out, const std::vector<CLink> &links)
{
    out.raw(QLatin1String("["));
    bool first = true;
    for (const CLink &link : links) {
        // The comma goes before an item, not after it, so the last one needs no special case.
        out.raw(first ? QLatin1String("\n    {\"title\": ") : QLatin1String(",\n    {\"title\": "));
        first = false;
        out.string(link.Title);
        out.raw(QLatin1String(", \"url\": "));
        out.string(link.URL);
        out.raw(QLatin1String("}"));
    }
    // first is still true when there were no links, which gives a plain [].
    out.raw(first ? QLatin1String("]") : QLatin1String("\n  ]"));
}

void writeBlog(JsonSink &out, const CLinkGroup &group)
{
    // A group without a Blog still gets the same keys, filled from a default CTumblelog, so
    // readers find one shape throughout.
    static const CTumblelog none;
    const CTumblelog &blog = group.Blog ? *group.Blog : none;
    out.raw(QLatin1String("{\"title\": "));
    out.string(group.Title);
    out.raw(QLatin1String(", \"name\": "));
    out.string(blog.Name);
    out.raw(QLatin1String(", \"url\": "));
    out.string(blog.URL);
    out.raw(QLatin1String(", \"admin\": "));
    out.boolean(blog.IsAdmin);
    out.raw(QLatin1String(", \"private\": "));
    out.boolean(blog.IsPrivate);
    out.raw(QLatin1String(", \"primary\": "));
    out.boolean(blog.IsPrimary);
    out.raw(QLatin1String(", \"uuid\": "));
    out.string(blog.Uuid);
    if (const QByteArray png = group.iconPng(); !png.isEmpty()) {
        out.raw(QLatin1String(",\n  \"avatar\": \"data:image/png;base64,"));
        // Base64 has no character that JSON must escape, so it can skip string().
        out.raw(png.toBase64());
        out.raw(QLatin1String("\""));
    }
    out.raw(QLatin1String(",\n  \"links\": "));
    writeLinks(out, group.Links);
    out.raw(QLatin1String("}"));
}

void buildDocument(JsonSink &out, const CLinkGroup &root)
{
    out.raw(QLatin1String("{\"account\": "));
    writeLinks(out, root.Links);
    out.raw(QLatin1String(",\n\"blogs\": ["));
    bool first = true;
    for (const CLinkGroup &group : root.SubGroups) {
        // The bookmark file passes over an empty group too.
        if (group.Links.empty() && group.SubGroups.empty())
            continue;
        // Reached only by groups that are written, so a skipped one leaves no stray comma. A group
        // with subgroups but no links of its own does get an entry, with empty links.
        out.raw(first ? QLatin1String("\n") : QLatin1String(",\n"));
        first = false;
        writeBlog(out, group);
    }
    out.raw(QLatin1String("\n]}\n"));
}

} // namespace

FileBytes JsonFileBytes(const CLinkGroup &root, const ShouldStop &)
{
    // Each call starts a new sink and walks the tree again, so a repeated write begins at the
    // first byte. The stop check is left out because writeFileOutput polls between the pieces.
    return [&root](const JsonSink::Put &put) {
        JsonSink out(put);
        buildDocument(out, root);
        out.finish();
    };
}
