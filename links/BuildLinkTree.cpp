#include "links/BuildLinkTree.h"

#include "links/TextArena.h"

#include <QSet>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace {

// A value from the reply as one path segment: "/", "?", "#" and the rest cannot reach
// the structure of the URL. Service names ("demo-blog", "my_blog") come out unchanged.
inline bool isUnreserved(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

// The empty value, for one that gives no address.
const QString &noValue()
{
    static const QString none;
    return none;
}

// The value itself, or its escaped form kept in storage. A name of dots only (".", "..")
// would climb the path rather than name a blog: it is no value, as an empty one is.
const QString *segment(const QString &value, QString &storage)
{
    if (!value.isEmpty() &&
        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c == u'.'; }))
        return &noValue();
    // Almost every name needs no escape: use it as it is rather than encode a copy.
    if (std::all_of(value.cbegin(), value.cend(),
                    [](QChar c) { return isUnreserved(c.unicode()); }))
        return &value;
    storage = QString::fromLatin1(QUrl::toPercentEncoding(value));
    return &storage;
}

// A link's title goes into every group that has the link, hundreds of thousands of times
// for a large account, and each copy of a counted string counts up and, at the release,
// down, atomically. The titles (a set has a handful) are kept once for the process, and
// the tree gets views of them, which copy without a count.
QString keptTitle(const QString &title)
{
    static std::mutex lock;
    // Never destroyed, so a tree that lives until the exit still reads its titles.
    static QSet<QString> &kept = *new QSet<QString>;
    const std::lock_guard<std::mutex> held(lock);
    auto found = kept.constFind(title);
    if (found == kept.cend())
        found = kept.insert(QString(title.constData(), title.size())); // a copy of our own
    return QString::fromRawData(found->constData(), found->size());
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

// One alternative of a template, cut once per tree rather than once per blog.
struct Target
{
    std::vector<TemplatePiece> pieces;
    bool needsName = false;
    bool needsPrivateId = false;
    bool needsUrl = false;
    bool trusted = false; // {base} then a path: a web address whenever the base is one
};

struct Link
{
    QString title;
    std::vector<Target> targets;
};

std::vector<Link> compile(const std::vector<LinkTemplate> &templates, bool baseIsWeb)
{
    std::vector<Link> links;
    links.reserve(templates.size());
    for (const LinkTemplate &entry : templates) {
        Link compiled{keptTitle(entry.Title), {}};
        for (const QString &text : entry.Targets) {
            Target target;
            QString bad;
            // The sets are checked when they are read; a template that still fails gives
            // no address and so no link.
            if (!splitTemplate(text, true, target.pieces, bad))
                continue;
            for (const TemplatePiece &piece : target.pieces) {
                target.needsName |= piece.placeholder == Placeholder::Name;
                target.needsPrivateId |= piece.placeholder == Placeholder::PrivateId;
                target.needsUrl |= piece.placeholder == Placeholder::Url;
            }
            const auto &p = target.pieces;
            target.trusted = baseIsWeb && !p.empty() && p[0].placeholder == Placeholder::Base &&
                             (p.size() == 1 ||
                              (p[1].placeholder == Placeholder::None &&
                               (p[1].literal.startsWith(u'/') || p[1].literal.startsWith(u'?') ||
                                p[1].literal.startsWith(u'#'))));
            compiled.targets.push_back(std::move(target));
        }
        links.push_back(std::move(compiled));
    }
    return links;
}

// A set cut into its pieces, for each kind of entry.
struct CompiledSet
{
    std::vector<Link> account, administered, publicBlog, privateBlog;
};

bool sameTemplates(const std::vector<LinkTemplate> &a, const std::vector<LinkTemplate> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const LinkTemplate &x, const LinkTemplate &y) {
                          return x.Title == y.Title && x.Targets == y.Targets;
                      });
}

// Every Create uses one set, so the last one cut is kept: a small account's tree then costs
// little more than its links. It is compared by its text, so a set changed since is cut anew.
std::shared_ptr<const CompiledSet> compiled(const LinkSet &set, bool baseIsWeb)
{
    struct Last
    {
        LinkSet set;
        bool baseIsWeb = false;
        std::shared_ptr<const CompiledSet> compiled;
    };
    static std::mutex lock;
    static Last &last = *new Last; // never destroyed, as the titles
    {
        const std::lock_guard<std::mutex> held(lock);
        if (last.compiled && last.baseIsWeb == baseIsWeb &&
            sameTemplates(last.set.Account, set.Account) &&
            sameTemplates(last.set.Administered, set.Administered) &&
            sameTemplates(last.set.Public, set.Public) &&
            sameTemplates(last.set.Private, set.Private))
            return last.compiled;
    }
    auto made = std::make_shared<const CompiledSet>(
        CompiledSet{compile(set.Account, baseIsWeb), compile(set.Administered, baseIsWeb),
                    compile(set.Public, baseIsWeb), compile(set.Private, baseIsWeb)});
    const std::lock_guard<std::mutex> held(lock);
    last = Last{set, baseIsWeb, made};
    return made;
}

// The blog's own values are looked at, not copied.
struct Values
{
    QString base;
    const QString *name = &empty;
    const QString *privateId = &empty;
    const QString *url = &empty;

    static inline const QString empty;

    const QString &of(Placeholder placeholder) const
    {
        switch (placeholder) {
        case Placeholder::Base:
            return base;
        case Placeholder::Name:
            return *name;
        case Placeholder::PrivateId:
            return *privateId;
        case Placeholder::Url:
            return *url;
        case Placeholder::None:
            break;
        }
        Q_UNREACHABLE();
    }
};

// The first alternative that has all its values and makes a web address, written into
// text; null when none.
QString fill(const Link &link, const Values &values, TextArena &text)
{
    for (const Target &target : link.targets) {
        if ((target.needsName && values.name->isEmpty()) ||
            (target.needsPrivateId && values.privateId->isEmpty()) ||
            (target.needsUrl && values.url->isEmpty()))
            continue;
        // A lone value ("{url}") is shared with the record rather than copied.
        if (target.pieces.size() == 1 && target.pieces[0].placeholder != Placeholder::None) {
            const QString &whole = values.of(target.pieces[0].placeholder);
            if (target.trusted || isWebAddress(whole))
                return whole;
            continue;
        }
        // Filled in place in the tree's block: a large account has millions.
        qsizetype size = 0;
        for (const TemplatePiece &piece : target.pieces)
            size += piece.placeholder == Placeholder::None ? piece.literal.size()
                                                           : values.of(piece.placeholder).size();
        QChar *const begin = text.room(size);
        QChar *out = begin;
        for (const TemplatePiece &piece : target.pieces) {
            const QString &part = piece.placeholder == Placeholder::None
                                      ? piece.literal
                                      : values.of(piece.placeholder);
            std::copy(part.cbegin(), part.cend(), out);
            out += part.size();
        }
        if (target.trusted || isWebAddress(QString::fromRawData(begin, size)))
            return text.keep(size);
    }
    return QString();
}

void appendLinks(std::vector<CLink> &out, const std::vector<Link> &links, const Values &values,
                 TextArena &text)
{
    out.reserve(out.size() + links.size());
    for (const Link &link : links) {
        QString address = fill(link, values, text);
        if (!address.isNull())
            out.push_back({link.title, std::move(address)});
    }
}

} // namespace

CLinkGroup BuildLinkTree(const std::vector<CTumblelog> &records, const QString &groupName,
                         const QString &serviceBase, const LinkSet &set, qsizetype *leftOut)
{
    Values values;
    values.base = serviceBase;
    if (values.base.endsWith(QLatin1Char('/')))
        values.base.chop(1);
    const bool baseIsWeb = isWebAddress(values.base);
    const std::shared_ptr<const CompiledSet> cut = compiled(set, baseIsWeb);
    const std::vector<Link> &administered = cut->administered;
    const std::vector<Link> &publicBlog = cut->publicBlog;
    const std::vector<Link> &privateBlog = cut->privateBlog;

    CLinkGroup root;
    root.Title = groupName;
    root.SubGroups.reserve(records.size());
    const auto text = std::make_shared<TextArena>();
    root.Text = text;
    QString escapedName;
    QString escapedPrivateId;
    qsizetype dropped = 0;
    for (const CTumblelog &blog : records) {
        CLinkGroup group;
        group.Title = blog.Title;
        group.Blog = &blog;
        group.Text = text;
        values.name = segment(blog.Name, escapedName);
        values.privateId = segment(blog.PrivateID, escapedPrivateId);
        values.url = &blog.URL;
        const std::vector<Link> &links =
            blog.IsPrivate ? privateBlog : (blog.IsAdmin ? administered : publicBlog);
        appendLinks(group.Links, links, values, *text);
        if (group.Links.empty())
            ++dropped;
        else
            root.SubGroups.push_back(std::move(group));
    }
    if (leftOut)
        *leftOut = dropped;

    values.name = &Values::empty;
    values.privateId = &Values::empty;
    values.url = &Values::empty;
    appendLinks(root.Links, cut->account, values, *text);
    return root;
}
