// Each case runs beside a baseline that does only the unavoidable part of the same work,
// so the ratio of the two says how much the program adds to the floor.

#include "SilentUserInterface.h"
#include "common/IniFile.h"
#include "common/MessageBoxes.h"
#include "links/BuildLinkTree.h"
#include "platform/FolderDecoration.h"
#include "service/ReadTumblelogs.h"
#include "writers/BookmarkWriter.h"
#include "writers/FolderIcon.h"
#include "writers/ShortcutFolderWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringBuilder>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kGroupName = QStringLiteral("Tumblr");
const QString kServiceBase = QStringLiteral("https://www.tumblr.com");
const QString kFolderName = QStringLiteral("Tumblr links");
const int kSizes[] = {10, 1000, 10000, 100000};
const int kShortCaseRounds = 15;

// A reply as the service sends it: a quarter each of administered public, public,
// administered private and private blogs, with escaped and non-ASCII titles.
QByteArray makeAccountXml(int count)
{
    // The final e of the second title is written as \x65 because a plain e after \xA9 would be
    // read as a further hex digit of that escape.
    static const char *const titles[] = {
        "Tom &amp; Jerry&apos;s notes",
        "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 &lt;daily&gt;",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x96\xE3\x83\xAD\xE3\x82\xB0",
        "&quot;Quoted&quot; caf&#233; \xF0\x9F\x8E\xB8",
        "Plain photo blog",
    };
    QByteArray xml;
    // An estimate of 260 bytes a blog, so 10 blogs reserve 3,000 bytes. A longer reply still works
    // and only costs a reallocation.
    xml.reserve(qsizetype(count) * 260 + 400);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tumblr version=\"1.0\">\n"
           "  <user default-post-format=\"html\" can-upload-audio=\"1\" "
           "can-upload-aiff=\"1\" can-ask-question=\"1\" can-upload-video=\"1\" "
           "max-video-bytes-uploaded=\"26214400\" liked-post-count=\"12\"/>\n";
    // One element has to fit here: snprintf would cut a longer one short and leave broken XML.
    // Check this size when adding a longer title or more attributes.
    char line[512];
    for (int i = 0; i < count; ++i) {
        const char *title = titles[i % std::size(titles)];
        // Remainder 0 is administered public, 1 public, 2 administered private and 3 private. The
        // five titles cycle separately, so a pairing of title and kind comes back after 20 blogs.
        const bool admin = i % 4 == 0 || i % 4 == 2;
        const bool isPrivate = i % 4 >= 2;
        if (isPrivate)
            std::snprintf(line, sizeof line,
                          "  <tumblelog title=\"%s #%d\" is-admin=\"%d\" type=\"private\" "
                          "private-id=\"%d\" avatar-url=\"https://assets.example/a_%d.png\" "
                          "backup-post-limit=\"30000\"/>\n",
                          title, i, admin ? 1 : 0, 100000000 + i, i);
        else
            std::snprintf(line, sizeof line,
                          "  <tumblelog title=\"%s #%d\" is-admin=\"%d\" type=\"public\" "
                          "name=\"blog%d\" url=\"https://blog%d.tumblr.com/\" "
                          "avatar-url=\"https://assets.example/a_%d.png\" "
                          "is-primary=\"%s\" backup-post-limit=\"30000\"/>\n",
                          title, i, admin ? 1 : 0, i, i, i, i == 0 ? "yes" : "no");
        xml += line;
    }
    xml += "</tumblr>\n";
    return xml;
}

// Everything one N needs, made once outside the timings.
struct Account
{
    QByteArray bytes;
    std::vector<CTumblelog> records; // the tree looks at them
    CLinkGroup root;
    QByteArray document; // the bookmark file's bytes
};

const Account &account(int count)
{
    static std::map<int, Account> cache;
    auto found = cache.find(count);
    if (found != cache.end())
        return found->second;
    SilentUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    Account a;
    a.bytes = makeAccountXml(count);
    a.records = *ReadTumblelogs(a.bytes, QByteArray(), boxes);
    a.root = BuildLinkTree(a.records, kGroupName, kServiceBase);
    a.document = BuildBookmarkDocument(a.root).toUtf8();
    return cache.emplace(count, std::move(a)).first->second;
}

// One temporary folder serves all cases and is removed when the static object is destroyed at
// exit. File and folder names carry the count so that the sizes do not collide.
QString &scratchFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/linkwright-bench-XXXXXX"));
    static QString path = dir.path();
    return path;
}

// The floor of reading: expat over the same bytes in the same pieces the product hands
// it, with the same namespace processing, and handlers that do nothing.
qsizetype scanBytes(const QByteArray &bytes)
{
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    XML_SetElementHandler(
        parser, [](void *, const XML_Char *, const XML_Char **) {},
        [](void *, const XML_Char *) {});
    XML_Status status = XML_STATUS_OK;
    qsizetype fed = 0;
    do {
        const qsizetype n = std::min(ReplyPieceBytes, bytes.size() - fed);
        status = XML_Parse(parser, bytes.constData() + fed, int(n), fed + n == bytes.size());
        fed += n;
    } while (status == XML_STATUS_OK && fed < bytes.size());
    const qsizetype lines = qsizetype(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return status == XML_STATUS_OK ? lines : -1;
}

// The least a durable replacement of a file needs, as the product must do it: the bytes
// into a new file beside the target, on the disk, then renamed over the target.
void durableWrite(const std::string &path, const QByteArray &data)
{
    // Beside the target means on the same file system, which rename needs in order to replace the
    // target in one step.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // The sync stands between write and rename, so that the new name does not reach the disk ahead
    // of the bytes it stands for.
    [[maybe_unused]] auto written = ::write(fd, data.constData(), size_t(data.size()));
    ::fdatasync(fd);
    ::close(fd);
    ::rename(temporary.c_str(), path.c_str());
}

// Called after the loop, when the iteration count is final. 50 iterations over 1,000 blogs count
// as 50,000 items, from which the library derives blogs per second.
void finish(benchmark::State &state, int count)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["blogs"] = count;
}

void HtmlOutput(benchmark::State &state)
{
    const int count = int(state.range(0));
    const Account &a = account(count);
    const QString path = scratchFolder() + QStringLiteral("/bookmarks-%1.html").arg(count);
    SilentUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    for (auto _ : state) {
        const auto records = ReadTumblelogs(a.bytes, QByteArray(), boxes);
        const CLinkGroup root = BuildLinkTree(*records, kGroupName, kServiceBase);
        WriteBookmarkFile(
            root, [&path] { return path; }, boxes);
    }
    // The only box is the offer to open the finished file.
    if (ui.messages != int(state.iterations()) || QFile(path).size() != a.document.size())
        state.SkipWithError("the bookmark file was not written as expected");
    finish(state, count);
}

void HtmlFloor(benchmark::State &state)
{
    const int count = int(state.range(0));
    const Account &a = account(count);
    const std::string path =
        (scratchFolder() + QStringLiteral("/floor-%1.html").arg(count)).toStdString();
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanBytes(a.bytes));
        durableWrite(path, a.document);
    }
    finish(state, count);
}

void ReadTumblelogsCase(benchmark::State &state)
{
    const int count = int(state.range(0));
    const Account &a = account(count);
    SilentUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    for (auto _ : state) {
        auto records = ReadTumblelogs(a.bytes, QByteArray(), boxes);
        benchmark::DoNotOptimize(records);
    }
    finish(state, count);
}

void XmlScan(benchmark::State &state)
{
    const int count = int(state.range(0));
    const Account &a = account(count);
    for (auto _ : state)
        benchmark::DoNotOptimize(scanBytes(a.bytes));
    finish(state, count);
}

// A fresh, empty folder per iteration, made and removed outside the timing. The sync
// keeps the write-back of the previous iteration's files out of this one's timing.
QString freshFolder(int count, int serial)
{
    // The third folder for 1,000 blogs is out-1000-3. The serial starts again at each call of a
    // case, which works because every iteration removes its folder.
    const QString path = scratchFolder() + QStringLiteral("/out-%1-%2").arg(count).arg(serial);
    QDir().mkpath(path);
    ::sync();
    return path;
}

void removeFolder(const QString &path)
{
    QDir(path).removeRecursively();
}

// Only the call of WriteShortcutFolder is timed. The link tree comes ready from account, and
// making, checking and removing the folder happen while the clock is paused.
void FolderOutput(benchmark::State &state)
{
    const int count = int(state.range(0));
    const Account &a = account(count);
    SilentUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    int serial = 0;
    bool complete = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QString parent = freshFolder(count, ++serial);
        state.ResumeTiming();

        WriteShortcutFolder(a.root, parent, kFolderName, boxes);

        state.PauseTiming();
        const QString top = parent + QLatin1Char('/') + kFolderName;
        // One failed iteration keeps this false for the rest of the run. The folder count can
        // equal the blog count only if every blog got a folder of its own; the generated titles
        // differ by their number.
        complete = complete &&
                   QFile::exists(top + QLatin1Char('/') + QLatin1String(DesktopIniFileName)) &&
                   QDir(top).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == count;
        removeFolder(parent);
        state.ResumeTiming();
    }
    // The only box is the offer to open the finished folder.
    if (!complete || ui.messages != int(state.iterations()) || ui.prompts != 0)
        state.SkipWithError("the folder was not written as expected");
    finish(state, count);
}

// The folder output as a list of plain file system steps, relative to the parent.
struct FolderStep
{
    // Begins with a slash, so appending it to the parent's path gives the full path.
    std::string path; // empty data and isFolder: mkdir
    bool isFolder = false;
    QByteArray data;
};

std::vector<FolderStep> folderSteps(const CLinkGroup &root)
{
    std::vector<FolderStep> steps;
    const std::string top = '/' + kFolderName.toStdString();
    steps.push_back({top, true, {}});
    auto addLinks = [&steps](const CLinkGroup &group, const std::string &folder) {
        for (const CLink &link : group.Links)
            steps.push_back({folder + '/' + (link.Title + QStringLiteral(".URL")).toStdString(),
                             false, shortcutFileBytes(link.URL)});
    };
    for (const CLinkGroup &group : root.SubGroups) {
        const std::string folder = top + '/' + groupFolderName(group.Title).toStdString();
        steps.push_back({folder, true, {}});
        addLinks(group, folder);
    }
    addLinks(root, top);

    QFile icon(QStringLiteral(":/icons/folder.ico"));
    icon.open(QIODevice::ReadOnly);
    steps.push_back({top + '/' + FolderIconFileName, false, icon.readAll()});
    steps.push_back({top + '/' + DesktopIniFileName, false, desktopIniBytes()});
    QFile png(QStringLiteral(":/icons/folder-256.png"));
    png.open(QIODevice::ReadOnly);
    steps.push_back({top + '/' + FolderPngFileName, false, png.readAll()});
    steps.push_back({top + '/' + DirectoryFileName, false, directoryFileBytes()});
    steps.push_back({top + "/.hidden", false,
                     QByteArray(FolderIconFileName) + '\n' + DesktopIniFileName + '\n' +
                         FolderPngFileName + '\n' + DirectoryFileName + '\n'});
    return steps;
}

// Replays the prepared steps with bare system calls. Nothing is synced in the timed part, so it
// measures creating and filling the files, not waiting for the disk.
void FolderFloor(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::vector<FolderStep> steps = folderSteps(account(count).root);
    int serial = 0;
    // Lives outside the loop so that its buffer is reused and a step does not normally allocate
    // memory for its path.
    std::string path;
    for (auto _ : state) {
        state.PauseTiming();
        const QString parent = freshFolder(count, ++serial);
        const std::string base = parent.toStdString();
        state.ResumeTiming();

        for (const FolderStep &step : steps) {
            path.assign(base).append(step.path);
            if (step.isFolder) {
                ::mkdir(path.c_str(), 0777);
                continue;
            }
            // O_EXCL refuses a file that already exists, so each iteration needs the empty folder
            // made above.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            [[maybe_unused]] auto written =
                ::write(fd, step.data.constData(), size_t(step.data.size()));
            ::close(fd);
        }

        state.PauseTiming();
        removeFolder(parent);
        state.ResumeTiming();
    }
    finish(state, count);
}

// The link tree of today's pages from the link set, against the same tree made by
// hard-wired concatenations: what reading the links as data costs.
void LinkTreeCase(benchmark::State &state)
{
    const int count = int(state.range(0));
    SilentUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    const auto records = ReadTumblelogs(account(count).bytes, QByteArray(), boxes);
    for (auto _ : state) {
        const CLinkGroup root = BuildLinkTree(*records, kGroupName, kServiceBase, currentLinkSet());
        benchmark::DoNotOptimize(root.SubGroups.data());
    }
    finish(state, count);
}

void LinkTreeFloor(benchmark::State &state)
{
    const int count = int(state.range(0));
    SilentUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    const auto records = ReadTumblelogs(account(count).bytes, QByteArray(), boxes);
    const QString &b = kServiceBase;
    for (auto _ : state) {
        CLinkGroup root;
        root.Title = kGroupName;
        root.SubGroups.reserve(records->size());
        for (const CTumblelog &blog : *records) {
            CLinkGroup group;
            group.Title = blog.Title;
            const QString &n = blog.Name; // the generated names need no escape
            if (blog.IsPrivate) {
                // Without a name the product makes no Dashboard link, and neither does this.
                if (!n.isEmpty())
                    group.Links.push_back({QStringLiteral("Dashboard"), b % u"/blog/" % n});
            } else if (blog.IsAdmin) {
                group.Links.reserve(6);
                group.Links.push_back({QStringLiteral("Customize"), b % u"/customize/" % n});
                group.Links.push_back({QStringLiteral("Dashboard"), b % u"/blog/" % n});
                group.Links.push_back({QStringLiteral("Drafts"), b % u"/blog/" % n % u"/drafts"});
                group.Links.push_back({QStringLiteral("Queue"), b % u"/blog/" % n % u"/queue"});
                group.Links.push_back({QStringLiteral("Settings"), b % u"/settings/blog/" % n});
                group.Links.push_back({QStringLiteral("Web"), blog.URL});
            } else {
                group.Links.push_back({QStringLiteral("Dashboard"), b % u"/blog/" % n});
                group.Links.push_back({QStringLiteral("Web"), blog.URL});
            }
            root.SubGroups.push_back(std::move(group));
        }
        for (const char16_t *path :
             {u"/dashboard", u"/inbox", u"/login", u"/settings/account", u"/docs/en/api/v2"})
            root.Links.push_back({QStringLiteral("Link"), b % QStringView(path)});
        benchmark::DoNotOptimize(root.SubGroups.data());
    }
    finish(state, count);
}

void registerAll()
{
    using Case = void (*)(benchmark::State &);
    // Each row holds a case first and its baseline second. Four rows at four sizes make 32
    // registered benchmarks.
    const struct
    {
        const char *name;
        Case run;
    } pairs[][2] = {
        {{"HtmlOutput", HtmlOutput}, {"HtmlFloor", HtmlFloor}},
        {{"FolderOutput", FolderOutput}, {"FolderFloor", FolderFloor}},
        {{"ReadTumblelogs", ReadTumblelogsCase}, {"XmlScan", XmlScan}},
        {{"LinkTree", LinkTreeCase}, {"LinkTreeFloor", LinkTreeFloor}},
    };
    // Case and baseline side by side for each N, so both see the same machine state. The
    // cases below 100,000 blogs take milliseconds, and a round's ratio of them swings with
    // whatever else the machine does in that moment: they run 15 rounds (a few seconds
    // more), the large ones the rounds the command line asks for.
    for (const auto &pair : pairs)
        for (int count : kSizes)
            for (const auto &bench : pair) {
                // The count comes back in the case as state.range(0). Real time is used because
                // CPU time would leave out the waiting for the disk in the output cases.
                auto *registered = benchmark::RegisterBenchmark(bench.name, bench.run)
                                       ->Arg(count)
                                       ->UseRealTime()
                                       ->Unit(benchmark::kMicrosecond);
                if (count < 100000)
                    registered->Repetitions(kShortCaseRounds);
            }
}

} // namespace

// Initialize takes the library's own options out of the arguments, so whatever remains is unknown
// and ends the program with 1. The cases have to be registered before the run starts, or there
// would be nothing to select from.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
