#include "links/BuildLinkTree.h"

CLinkGroup BuildLinkTree(const std::vector<CTumblelog> &records, const QString &groupName,
                         const QString &serviceBase)
{
    QString base = serviceBase;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);

    CLinkGroup root;
    root.Title = groupName;
    root.SubGroups.reserve(records.size());

    for (const CTumblelog &blog : records) {
        CLinkGroup group;
        group.Title = blog.Title;
        const bool managed = blog.IsAdmin && !blog.IsPrivate;
        const QString blogPath = base + QStringLiteral("/tumblelog/") + blog.Name;

        if (managed)
            group.Links.push_back(
                {QStringLiteral("Customize"), base + QStringLiteral("/customize/") + blog.Name});
        if (blog.IsPrivate)
            group.Links.push_back({QStringLiteral("Dashboard"),
                                   base + QStringLiteral("/tumblelog/private_") + blog.PrivateID});
        else
            group.Links.push_back({QStringLiteral("Dashboard"), blogPath});
        if (managed) {
            group.Links.push_back(
                {QStringLiteral("Settings"), blogPath + QStringLiteral("/settings")});
            group.Links.push_back(
                {QStringLiteral("Submissions"), blogPath + QStringLiteral("/messages")});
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
