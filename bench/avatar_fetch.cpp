// The avatars of N blogs from the service stand-in, each answered after a delay: the time
// of the fetch, cold and again (every picture kept, so only conditional requests), and the
// growth of the peak memory over the fetch and the bookmark file's bytes.
//   linkwright-avatar-fetch BLOGS DELAY_SECONDS [photo]
#include "ServiceStandIn.h"

#include "common/ServiceRequest.h"
#include "common/UserInterface.h"
#include "links/CTumblelog.h"
#include "service/Avatars.h"
#include "writers/AvatarImage.h"
#include "writers/BookmarkWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// In KiB, from /proc/self/status.
long statusKiB(const char *field)
{
    // The field must include its colon, as lines are matched by their beginning. From "VmRSS:
    // 51234 kB" the six characters of the name are cut, the rest is trimmed to "51234 kB", and the
    // part before the space gives 51234. The result is -1 when the file cannot be opened or has no
    // such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Writing 5 to clear_refs makes Linux set the peak (VmHWM) back to the present resident size.
// Without it the peak would still include whatever the warm-up fetch needed.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Each group keeps a pointer to its blog, so the vector must outlive the tree and must not be
// resized while the tree is in use.
CLinkGroup treeOf(const std::vector<CTumblelog> &blogs)
{
    CLinkGroup root;
    root.Title = QStringLiteral("Tumblr");
    for (const CTumblelog &blog : blogs) {
        CLinkGroup group;
        group.Title = blog.Title;
        group.Blog = &blog;
        group.Links.push_back({QStringLiteral("Dashboard"),
                               QStringLiteral("https://www.tumblr.com/blog/") + blog.Name});
        group.Links.push_back({QStringLiteral("Web"), blog.URL});
        root.SubGroups.push_back(std::move(group));
    }
    return root;
}

// Only the fetch is timed; the caller builds the tree beforehand. The failed count is replaced on
// each call, not added to.
double fetchSeconds(CLinkGroup &root, int &failed)
{
    QElapsedTimer clock;
    clock.start();
    const Avatars::Outcome outcome = Avatars::fetchInto(root, avatarIcon, noRunFeedback(), {});
    failed = outcome.failed;
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before anything asks for these folders, so the run begins with empty ones and leaves the
    // user's own settings and cache alone. The folder is removed when main() returns.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 60;
    const QString delay = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("0.1");

    ServiceStandIn service(
        QStringLiteral("ok"), QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"),
        QStringList{QStringLiteral("--avatar-delay"), delay}
            << (argc > 3 ? QStringList{QStringLiteral("--avatar-photo")} : QStringList()));
    if (service.port() <= 0) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    service.serveAvatars();

    // Sized once and never grown, since both trees below point into it.
    std::vector<CTumblelog> blogs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        blogs[size_t(i)].Name = QStringLiteral("blog%1").arg(i);
        blogs[size_t(i)].Title = QStringLiteral("Blog %1").arg(i);
        blogs[size_t(i)].URL = QStringLiteral("https://blog%1.tumblr.com/").arg(i);
    }

    // The network library, TLS and the image readers are loaded by one fetch first, so the
    // figure below is what the blogs add.
    {
        // The name differs from blog0, blog1 and so on, so this fetch keeps no picture that the
        // cold run would then find.
        std::vector<CTumblelog> one(1);
        one[0].Name = QStringLiteral("warm-up");
        CLinkGroup warm = treeOf(one);
        int failed = 0;
        fetchSeconds(warm, failed);
    }

    CLinkGroup root = treeOf(blogs);
    // The order matters: the tree exists already, so its memory is part of the starting figure and
    // not of the growth. With 40960 KiB before and a peak of 46080 KiB, the growth is 5120 / 1024
    // = 5.00 MiB.
    resetPeak();
    const long before = statusKiB("VmRSS:");
    int failed = 0;
    const double cold = fetchSeconds(root, failed);
    qint64 written = 0;
    // The bytes are counted and dropped, so the bench holds no copy of the file. This runs before
    // the peak is read, so the writer's own memory is included.
    BookmarkFileBytes(root, {})([&written](const char *, qsizetype size) { written += size; });
    const long peak = statusKiB("VmHWM:");
    std::printf("avatars %d blogs, %s s each: cold %.3f s (%d failed), bookmark bytes %lld, "
                "peak memory growth %.2f MiB\n",
                count, qPrintable(delay), cold, failed, qlonglong(written),
                double(peak - before) / 1024.0);

    // Requests so far, the warm-up's included. Those from this index on belong to the second
    // fetch.
    const int asked = int(service.requests().size());
    // A new tree, so the second fetch cannot profit from pictures placed in the first one.
    CLinkGroup again = treeOf(blogs);
    const double warm = fetchSeconds(again, failed);
    int conditional = 0;
    const auto requests = service.requests();
    for (qsizetype i = asked; i < requests.size(); ++i)
        if (!ServiceStandIn::header(requests[i], QStringLiteral("If-None-Match")).isEmpty())
            ++conditional;
    std::printf("avatars %d blogs again: %.3f s (%d failed), %d of %d requests conditional\n",
                count, warm, failed, conditional, int(requests.size() - asked));
    return 0;
}
