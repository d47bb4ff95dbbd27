/*
 * Fetches one picture for each distinct blog name in a tree of link groups, makes an icon of it
 * and gives the groups of that name a function that yields the icon's bytes. fetchInto collects
 * the groups into a Fetcher; its run() reads what is kept on disk, then lets sendBatch pull
 * requests and deliver replies. answered() ends a fetch through finish() or queues a redirect's
 * next hop. All groups must be added before run(), and the tree must stay unchanged until it
 * returns, because groups are held by pointer.
 */
#include "service/Avatars.h"

#include "common/ServiceRequest.h"
#include "common/UserInterface.h"
#include "links/CTumblelog.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformError.h"
#include "platform/PrivateFolder.h"
#include "platform/ReadFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QStandardPaths>

#include <deque>
#include <vector>

namespace Avatars {

namespace {

// A kept picture: the icon made from it and what the reply said to ask again with.
struct Kept
{
    // This and lastModified are single lines, possibly empty: parseKept finds their ends by the
    // line feed.
    QByteArray etag;
    QByteArray lastModified;
    QByteArray png;
};

// A file that starts with anything else counts as not kept, so a change of the layout needs a new
// text here to keep old files from being misread.
constexpr char kKeptMagic[] = "linkwright avatar 1\n";
constexpr qint64 kMaxKeptBytes = 64 * 1024;
constexpr qsizetype kMaxValidator = 512;

// The picture goes last because its bytes may contain line feeds; validator() keeps them out of
// the two lines before it.
QByteArray keptBytes(const Kept &kept)
{
    return QByteArray(kKeptMagic) + kept.etag + '\n' + kept.lastModified + '\n' + kept.png;
}

std::optional<Kept> parseKept(const QByteArray &data)
{
    const QByteArray magic(kKeptMagic);
    if (!data.startsWith(magic))
        return std::nullopt;
    const qsizetype etagEnd = data.indexOf('\n', magic.size());
    if (etagEnd < 0)
        return std::nullopt;
    const qsizetype modifiedEnd = data.indexOf('\n', etagEnd + 1);
    if (modifiedEnd < 0)
        return std::nullopt;
    // The magic is 20 bytes long. With a 4 byte etag and an empty second line, etagEnd is 24 and
    // modifiedEnd 25, so the picture starts at 26.
    Kept kept{data.mid(magic.size(), etagEnd - magic.size()),
              data.mid(etagEnd + 1, modifiedEnd - etagEnd - 1), data.mid(modifiedEnd + 1)};
    if (kept.png.isEmpty())
        return std::nullopt;
    return kept;
}

// A header value fit to be sent back: one line, of a sane length.
QByteArray validator(const QByteArray &value)
{
    // Such a value becomes empty, which request() leaves out of its headers; a line feed would
    // also shift the fields of the kept file.
    if (value.size() > kMaxValidator || value.contains('\n') || value.contains('\r'))
        return QByteArray();
    return value;
}

std::optional<Kept> readKept(const QString &path)
{
    try {
        // A file that cannot be read is treated like one never kept: the picture is then asked for
        // in full.
        return parseKept(readOwnFile(path, kMaxKeptBytes));
    } catch (const PlatformError &) {
        return std::nullopt;
    }
}

bool keep(const QString &path, const Kept &kept)
{
    try {
        writeFileAtomically(path, keptBytes(kept), true);
        return true;
    } catch (const PlatformError &) {
        return false; // only the next run's saving is lost
    }
}

// The writers read a kept picture when they reach its blog: a run holds one at a time.
std::function<QByteArray()> readerOf(const QString &path)
{
    // The file is read on each call, not now. If it is gone or damaged by then, the caller gets
    // empty bytes.
    return [path] {
        const std::optional<Kept> kept = readKept(path);
        return kept ? kept->png : QByteArray();
    };
}

std::function<QByteArray()> holderOf(const QByteArray &png)
{
    return [png] { return png; };
}

// One blog's fetch, through its redirects.
struct Fetch
{
    QString name;
    // Never empty, since add() puts the first group in; run() relies on that when it looks at
    // front().
    std::vector<CLinkGroup *> groups;
    // Empty when the cache folder cannot be used.
    QString keptPath;
    // What the kept picture's reply said to ask again with; the picture stays on the disk.
    std::optional<Kept> kept;
    QUrl url; // of the request now on its way
    // Counted over the whole fetch, so a chain of hops cannot go on without end.
    int redirects = 0;
};

class Fetcher
{
public:
    // One set-up for them all: the settings and the proxy are read once.
    Fetcher(IRunFeedback &feedback, const MakeIcon &makeIcon)
        : m_feedback(feedback), m_makeIcon(makeIcon),
          m_template(makeServiceRequest(ServiceBase::Api, QString()))
    {
    }

    void add(CLinkGroup &group)
    {
        const QString name = group.Blog->Name;
        if (name.isEmpty())
            return;
        const auto known = m_byName.constFind(name);
        if (known != m_byName.cend()) {
            m_fetches[size_t(*known)].groups.push_back(&group);
            return;
        }
        // The index is stored, not a pointer, because m_fetches moves its elements as it grows.
        // Three groups of one blog share one entry and cost one fetch.
        m_byName.insert(name, int(m_fetches.size()));
        Fetch fetch;
        fetch.name = name;
        fetch.groups.push_back(&group);
        m_fetches.push_back(std::move(fetch));
    }

    Outcome run(const ShouldStop &shouldStop)
    {
        Outcome outcome;
        outcome.blogs = int(m_fetches.size());
        if (m_fetches.empty())
            return outcome;
        const QString folder = cacheFolder();
        // Without a usable folder each keptPath stays empty: nothing is read or written, and the
        // icons are held in memory.
        const bool canKeep = !folder.isEmpty() && makePrivateFolder(folder);
        for (Fetch &fetch : m_fetches) {
            if (!canKeep)
                continue;
            fetch.keptPath = folder + QLatin1Char('/') + cacheFileName(fetch.name);
            fetch.kept = readKept(fetch.keptPath);
            // From here on kept serves for its validators and as the sign that a 304 can be
            // answered from disk.
            if (fetch.kept)
                fetch.kept->png = QByteArray();
        }
        m_nextFirst = 0;
        tell();
        const bool whole = HttpRequest::sendBatch(
            kAtOnce,
            [this]() -> std::optional<std::pair<int, HttpRequest>> {
                // A redirect's next hop first, then the next blog's first request, each
                // made only as it goes out.
                if (!m_redirects.empty()) {
                    std::pair<int, HttpRequest> next = std::move(m_redirects.front());
                    m_redirects.pop_front();
                    return next;
                }
                if (m_nextFirst >= m_fetches.size())
                    return std::nullopt;
                // The id is the fetch's position in m_fetches. It comes back with the reply, and a
                // redirect's next request carries the same one.
                const int id = int(m_nextFirst++);
                return std::pair<int, HttpRequest>{id, firstRequest(m_fetches[size_t(id)])};
            },
            [this](int id, HttpResult result) { answered(m_fetches[size_t(id)], id, result); },
            shouldStop);
        // The first group speaks for its fetch, as finish() gives all of them the same icon. Blogs
        // that a cancel left without an icon count as failed too.
        outcome.cancelled = !whole;
        for (const Fetch &fetch : m_fetches)
            if (!fetch.groups.front()->hasIcon())
                ++outcome.failed;
        return outcome;
    }

private:
    HttpRequest firstRequest(Fetch &fetch) const
    {
        const QString path = QStringLiteral("/v2/blog/%1/avatar/%2")
                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(fetch.name)))
                                 .arg(kSourceSize);
        return request(fetch, QUrl(serviceAddress(m_template.url().toString(), path)));
    }

    // Every hop asks conditionally: the service sends its avatar on to a file server,
    // whose validators these are.
    HttpRequest request(Fetch &fetch, const QUrl &url) const
    {
        // Remembered so that a relative Location is resolved against the hop that sent it, not
        // against the first address.
        fetch.url = url;
        HttpRequest request = m_template.withUrl(url);
        request.setMaxReplyBytes(kMaxReplyBytes);
        // Both headers go out when both values are known. With neither, the request is a plain one
        // and brings the full picture.
        if (fetch.kept) {
            if (!fetch.kept->etag.isEmpty())
                request.setHeader("If-None-Match", fetch.kept->etag);
            if (!fetch.kept->lastModified.isEmpty())
                request.setHeader("If-Modified-Since", fetch.kept->lastModified);
        }
        return request;
    }

    void answered(Fetch &fetch, int id, const HttpResult &result)
    {
        // Each way out of here except a followed redirect calls finish(), so the progress counts
        // blogs and not hops.
        if (result.outcome != HttpResult::Outcome::Replied)
            return finish(fetch, {});
        const int status = result.status;
        // A 304 with nothing kept has no picture to stand for; it falls through to the status
        // check below and ends without an icon.
        if (status == 304 && fetch.kept)
            return finish(fetch, readerOf(fetch.keptPath));
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            // The target is worked out before request() overwrites fetch.url. Exactly
            // kMaxRedirects hops are followed; one more ends the fetch.
            const std::optional<QUrl> target = redirectTarget(fetch.url, result.header("Location"));
            if (!target || ++fetch.redirects > kMaxRedirects)
                return finish(fetch, {});
            m_redirects.push_back({id, request(fetch, *target)});
            return;
        }
        if (status != 200)
            return finish(fetch, {});
        // What gets kept is the finished icon, not the service's bytes, so a later 304 needs no
        // conversion.
        const QByteArray icon = m_makeIcon(result.body);
        if (icon.isEmpty())
            return finish(fetch, {});
        // Kept, the picture is read again when it is written; else it is held till then.
        if (!fetch.keptPath.isEmpty() &&
            keep(fetch.keptPath, {validator(result.header("ETag")),
                                  validator(result.header("Last-Modified")), icon}))
            return finish(fetch, readerOf(fetch.keptPath));
        // Reached when there is no keptPath or the write failed.
        finish(fetch, holderOf(icon));
    }

    void finish(Fetch &fetch, const std::function<QByteArray()> &icon)
    {
        // An empty function also replaces any icon the group had before.
        for (CLinkGroup *group : fetch.groups)
            group->IconPng = icon;
        ++m_finished;
        tell();
    }

    void tell()
    {
        m_feedback.reportProgress(
            QCoreApplication::translate("Avatars", "Fetching avatars %1 of %2")
                .arg(m_finished)
                .arg(m_fetches.size()));
    }

    // This and m_makeIcon are references, so the caller's objects must outlive the fetcher.
    IRunFeedback &m_feedback;
    const MakeIcon &m_makeIcon;
    const HttpRequest m_template;
    std::vector<Fetch> m_fetches;
    QHash<QString, int> m_byName;
    // A redirect's next request, ahead of the blogs not asked yet.
    std::deque<std::pair<int, HttpRequest>> m_redirects;
    size_t m_nextFirst = 0;
    int m_finished = 0;
};

// Visits a group before its subgroups, and goes on down through groups that have no blog.
void collect(CLinkGroup &group, Fetcher &fetcher)
{
    if (group.Blog)
        fetcher.add(group);
    for (CLinkGroup &sub : group.SubGroups)
        collect(sub, fetcher);
}

} // namespace

std::optional<QUrl> redirectTarget(const QUrl &from, const QByteArray &location)
{
    if (location.isEmpty())
        return std::nullopt;
    // The checks apply to the resolved address, since a relative location takes its scheme and
    // host from the previous hop: "/pic/a.png" passes when from is https. A step down to http is
    // refused, as is an address carrying a user name or password.
    const QUrl target = from.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
    if (!target.isValid() ||
        target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        target.host().isEmpty() || !target.userInfo().isEmpty())
        return std::nullopt;
    return target;
}

QString failedNote(int failed)
{
    if (failed <= 0)
        return QString();
    return failed == 1
               ? QCoreApplication::translate("Avatars", "No avatar for 1 blog.")
               : QCoreApplication::translate("Avatars", "No avatar for %1 blogs.").arg(failed);
}

QString cacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/linkwright/avatars");
}

QString cacheFileName(const QString &blogName)
{
    // Hashing gives a name of fixed length, 64 hex digits and the ending, whatever characters the
    // blog's name holds. Names that differ only in case get separate files.
    return QString::fromLatin1(
               QCryptographicHash::hash(blogName.toUtf8(), QCryptographicHash::Sha256).toHex()) +
           QStringLiteral(".avatar");
}

Outcome fetchInto(CLinkGroup &root, const MakeIcon &makeIcon, IRunFeedback &feedback,
                  const ShouldStop &shouldStop)
{
    Fetcher fetcher(feedback, makeIcon);
    collect(root, fetcher);
    // Icons handed out before a cancel stay in their groups.
    return fetcher.run(shouldStop);
}

} // namespace Avatars
