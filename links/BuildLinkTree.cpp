#include "links/BuildLinkTree.h"

#include <QStringBuilder>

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
        const QString blogPath =
            blog.IsPrivate ? QString() : QString(base % QLatin1String("/tumblelog/") % blog.Name);

        if (managed)
            group.Links.push_back(
                {QStringLiteral("Customize"), base % QLatin1String("/customize/") % blog.Name});
        if (blog.IsPrivate)
            group.Links.push_back({QStringLiteral("Dashboard"),
                                   base % QLatin1String("/tumblelog/private_") % blog.PrivateID});
        else
            group.Links.push_back({QStringLiteral("Dashboard"), blogPath});
        if (managed) {
            group.Links.push_back(
                {QStringLiteral("Settings"), blogPath % QLatin1String("/settings")});
            group.Links.push_back(
                {QStringLiteral("Submissions"), blogPath % QLatin1String("/messages")});
        }
        if (!blog.IsPrivate)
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
