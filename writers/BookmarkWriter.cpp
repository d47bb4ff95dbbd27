#include "writers/BookmarkWriter.h"

#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/TextFile.h"
#include "platform/UserInterface.h"
#include "platform/txSupport.h"

namespace {

const QLatin1String crlf("\r\n");
const QLatin1String folderStart("<DT><H3>");
const QLatin1String folderEnd("</H3>");
const QLatin1String listStart("<DL><p>");
const QLatin1String listEnd("</DL><p>");
const QLatin1String linkStart("<DT><A HREF=\"");
const QLatin1String linkMiddle("\">");
const QLatin1String linkEnd("</A>");

// Control characters would break the line-by-line readers of browsers, so they become
// spaces along with the four HTML escapes.
inline bool needsChange(char16_t c)
{
    return c < 0x20 || c == 0x7F || c == u'&' || c == u'<' || c == u'>' || c == u'"';
}

void appendEscaped(QString &out, const QString &text)
{
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = begin + text.size();
    const char16_t *plain = begin; // start of the run not yet copied
    for (const char16_t *p = begin; p != end; ++p) {
        if (!needsChange(*p))
            continue;
        out.append(QStringView(plain, p));
        switch (*p) {
        case u'&':
            out.append(QLatin1String("&amp;"));
            break;
        case u'<':
            out.append(QLatin1String("&lt;"));
            break;
        case u'>':
            out.append(QLatin1String("&gt;"));
            break;
        case u'"':
            out.append(QLatin1String("&quot;"));
            break;
        default:
            out.append(QLatin1Char(' '));
            break;
        }
        plain = p + 1;
    }
    out.append(QStringView(plain, end));
}

void appendIndent(QString &out, int count)
{
    static const QString spaces(64, QLatin1Char(' '));
    for (; count > 0; count -= int(spaces.size()))
        out.append(QStringView(spaces).left(count));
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
    for (const CLink &link : group.Links)
        size += indent + link.Title.size() + link.URL.size() + 25;
    return size;
}

// Room for a few escapes on top.
qsizetype withMargin(qsizetype size)
{
    return size + size / 16;
}

void appendGroup(QString &out, const CLinkGroup &group, int depth)
{
    if (group.Links.empty() && group.SubGroups.empty())
        return;
    const int indent = 4 * depth;

    appendIndent(out, indent);
    out.append(folderStart);
    appendEscaped(out, group.Title);
    out.append(folderEnd);
    out.append(crlf);
    appendIndent(out, indent);
    out.append(listStart);
    out.append(crlf);

    // The parent's line end follows even an empty sub-group.
    for (const CLinkGroup &sub : group.SubGroups) {
        appendGroup(out, sub, depth + 1);
        out.append(crlf);
    }
    for (const CLink &link : group.Links) {
        appendIndent(out, indent + 4);
        out.append(linkStart);
        appendEscaped(out, link.URL);
        out.append(linkMiddle);
        appendEscaped(out, link.Title);
        out.append(linkEnd);
        out.append(crlf);
    }

    appendIndent(out, indent);
    out.append(listEnd);
}

void appendHeader(QString &out)
{
    out.append(QLatin1String("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                             "<!-- This is an automatically generated file.\r\n"
                             "     It will be read and overwritten.\r\n"
                             "     DO NOT EDIT! -->\r\n"
                             "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                             "charset=UTF-8\">\r\n"
                             "<TITLE>Bookmarks</TITLE>\r\n"
                             "<H1>Bookmarks</H1>\r\n"));
}

} // namespace

QString BuildBookmarkHeader()
{
    QString out;
    appendHeader(out);
    return out;
}

QString BuildBookmarkGroup(const CLinkGroup &group, int depth)
{
    QString out;
    out.reserve(withMargin(estimateSize(group, depth)));
    appendGroup(out, group, depth);
    return out;
}

QString BuildBookmarkDocument(const CLinkGroup &root)
{
    QString out;
    out.reserve(withMargin(estimateSize(root, 1) + 300));
    appendHeader(out);
    out.append(crlf);
    out.append(listStart);
    out.append(crlf);
    appendGroup(out, root, 1);
    out.append(crlf);
    out.append(listEnd);
    out.append(crlf);
    return out;
}

void WriteBookmarkFile(const CLinkGroup &root, const std::function<QString()> &readPath,
                       const MessageBoxes &boxes)
{
    const QString document = BuildBookmarkDocument(root);

    QString path;
    for (;;) {
        path = readPath();
        try {
            TextFile::writeAll(path, txUNICODEToUTF8(document));
            break;
        } catch (const PlatformError &error) {
            const int answer =
                boxes.error(pathMessage(path, QStringLiteral("Can't save HTML file.")),
                            error.detail(), MsgStyle::Critical + MsgStyle::RetryCancel);
            if (answer != MsgResult::Retry)
                return;
        }
    }

    const QString created = pathMessage(
        path, QStringLiteral("HTML file with links was created. Now you can import ") +
                  QStringLiteral("in in your browser favorites. Check browser's help ") +
                  QStringLiteral("to know how to do it.") + QStringLiteral("\r\n\r\n") +
                  QStringLiteral("Open this file?"));
    if (boxes.plain(created, MsgStyle::Information + MsgStyle::OkCancel) != MsgResult::Ok)
        return;

    path = readPath();
    bool opened = false;
    try {
        opened = boxes.ui().openInShell(boxes.owner(), path);
    } catch (const PlatformError &) {
        // Counts as not opened: the user still learns where the file is.
    }
    if (!opened)
        boxes.plain(pathMessage(path, QStringLiteral("Can't open file. Find it and ") +
                                          QStringLiteral("open manually.")),
                    MsgStyle::Critical + MsgStyle::OkOnly);
}
