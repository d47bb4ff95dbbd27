#include "links/BuildLinkTree.h"

#include <QStringBuilder>
#include <QUrl>

#include <algorithm>

namespace {

// A value from the reply as one path segment: "/", "?", "#" and the rest cannot reach
// the structure of the URL. Service names ("demo-blog", "my_blog") come out unchanged.
inline bool isUnreserved(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

QString segment(const QString &value)
{
    // Almost every name needs no escape: keep it shared rather than encode a copy.
    if (std::all_of(value.cbegin(), value.cend(),
                    [](QChar c) { return isUnreserved(c.unicode()); }))
        return value;
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// "http://" or "https://", in any case, then a host of plain DNS labels up to the path:
// the usual blog address, which QUrl would take as it stands.
bool isPlainWebAddress(QStringView text)
{
    qsizetype at = 0;
    for (QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive)) {
            at = scheme.size();
            break;
        }
    }
    if (at == 0)
        return false;
    qsizetype label = 0; // length of the current label
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u'.') {
            if (label == 0)
                return false;
            label = 0;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'-') {
            ++label;
        } else {
            return false;
        }
    }
    return label > 0;
}

// Only a web address may become a "Web" link: javascript:, data: or file: targets would
// run in the browser.
bool isWebAddress(const QString &text)
{
    if (isPlainWebAddress(text))
        return true;
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace

CLinkGroup BuildLinkTree(const std::vector<CTumblelog> &records, const QString &groupName,
                         const QString &serviceBase)
{
    QString base = serviceBase;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);

    CLinkGroup root;
    root.Title = groupName;
    root.SubGroups.reserve(records.size());

    // Each target is built with one allocation (operator%), as there are millions of them
    // for a large account.
    for (const CTumblelog &blog : records) {
        CLinkGroup group;
        group.Title = blog.Title;
        const bool managed = blog.IsAdmin && !blog.IsPrivate;
        group.Links.reserve(managed ? 5 : 2);
        const QString name = blog.IsPrivate ? QString() : segment(blog.Name);
        const QString blogPath =
            blog.IsPrivate ? QString() : QString(base % QLatin1String("/tumblelog/") % name);

        if (managed)
            group.Links.push_back(
                {QStringLiteral("Customize"), base % QLatin1String("/customize/") % name});
        if (blog.IsPrivate && blog.HasPrivateID)
            group.Links.push_back(
                {QStringLiteral("Dashboard"),
                 base % QLatin1String("/tumblelog/private_") % segment(blog.PrivateID)});
        else if (blog.IsPrivate)
            group.Links.push_back({QStringLiteral("Dashboard"),
                                   base % QLatin1String("/tumblelog/") % segment(blog.Name)});
        else
            group.Links.push_back({QStringLiteral("Dashboard"), blogPath});
        if (managed) {
            group.Links.push_back(
                {QStringLiteral("Settings"), blogPath % QLatin1String("/settings")});
            group.Links.push_back(
                {QStringLiteral("Submissions"), blogPath % QLatin1String("/messages")});
        }
        if (!blog.IsPrivate && isWebAddress(blog.URL))
            group.Links.push_back({QStringLiteral("Web"), blog.URL});

        root.SubGroups.push_back(std::move(group));
    }

    static const struct
    {
        const char *title;
        const char *path;
    } accountLinks[] = {
        {"Dashboard", "/dashboard"},
        {"Goodies", "/goodies"},
        {"Inbox", "/inbox"},
        {"Log in...", "/login"},
        {"Preferences", "/preferences"},
        {"Tumblr API", "/docs/en/api"},
    };
    root.Links.reserve(std::size(accountLinks));
    for (const auto &link : accountLinks)
        root.Links.push_back({QString::fromLatin1(link.title), base + QLatin1String(link.path)});

    return root;
}
