// Both outputs of each built-in link set, and of the example files shipped with the
// package, read back by independent readers (Python's html.parser and configparser).
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "TestMain.h"

#include "common/MessageBoxes.h"
#include "links/BuildLinkTree.h"
#include "links/LinkSet.h"
#include "writers/BookmarkWriter.h"
#include "writers/ShortcutFolderWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// One group: its title, then "link title=target" lines.
using GroupLines = QStringList;

// Used both to build the tree and to spell the expected targets. It ends without a slash because
// every path appended to it below starts with one.
const QString base = QStringLiteral("https://www.tumblr.com");

// One blog of each kind, and a private blog from the v2 list, which has no private id.
std::vector<CTumblelog> blogs()
{
    // The order counts, since the expected groups list the blogs in the same order. "Notes" and
    // "Listed" are both private but differ in the id, "845" against empty, so the two ways of
    // addressing a private blog are both covered.
    return {{"Ferns & Fronds", true, "ferns", "http://ferns.example/", false, "", true},
            {"Guest", false, "guest", "https://guest.example/", false, "", true},
            {"Notes", true, "notes", "http://notes.example/", true, "845", true},
            {"Listed", true, "listed", "https://listed.example/", true, "", false}};
}

// A built-in name, or the name of an example file in the package's folder.
bool setNamed(const QString &name, LinkSet &set)
{
    // Only the suffix decides: "classic" is passed on unchanged, while "classic.linkset" becomes a
    // path under packaging/linksets in the source tree.
    const QString choice = name.endsWith(QLatin1String(".linkset"))
                               ? QStringLiteral(LW_SOURCE_DIR "/packaging/linksets/") + name
                               : name;
    LinkSetError error;
    // Always returns a filled optional and leaves the error untouched, so whatever readFile yields
    // is handed to the loader as the file's content.
    const auto fromDisk = [](const QString &path, LinkSetError &) {
        return std::optional<QByteArray>(readFile(path));
    };
    if (loadLinkSet(choice, fromDisk, set, error))
        return true;
    qWarning() << name << error.line << error.what << error.detail;
    return false;
}

// Returns the JSON object the script prints. A failed start, a run over 30 seconds, a non-zero
// exit code or output that is not a JSON object gives an empty object, which fails the comparison
// because every expected object here has entries.
QJsonObject runPython(const QStringList &arguments)
{
    QProcess python;
    python.start(QStringLiteral(LW_PYTHON), arguments);
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The folder as the Windows shell would read it: each .URL file's target by its path.
const char *readFolderScript = R"(
import configparser, json, os, sys
top = sys.argv[1]
found = {}
for folder, _, files in os.walk(top):
    for name in files:
        if name.endswith('.URL'):
            ini = configparser.ConfigParser(interpolation=None)
            ini.optionxform = str
            path = os.path.join(folder, name)
            ini.read(path, encoding='utf-8')
            found[os.path.relpath(path, top)] = ini['InternetShortcut']['URL']
print(json.dumps(found))
)";

} // namespace

// Each data row names a link set, from which one tree is built and sent through both writers, so
// the HTML and the folder are checked against the same expected groups.
class tst_linksets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with bothOutputs by the _data suffix and runs that test once per row.
    void bothOutputs_data();
    void bothOutputs();
};

void tst_linksets::bothOutputs_data()
{
    QTest::addColumn<QString>("set");
    // The account's group must stay last, because bothOutputs splits it off by position.
    QTest::addColumn<QList<GroupLines>>("groups"); // the blogs' groups, then the account's

    const QString b = base;
    // Here a private blog is addressed by its id where it has one, giving private_845 for "Notes",
    // and by its name otherwise, as for "Listed". Neither gets a Web link, although both have a
    // URL.
    const QList<GroupLines> classic{
        {"Ferns & Fronds", "Customize=" + b + "/customize/ferns",
         "Dashboard=" + b + "/tumblelog/ferns", "Settings=" + b + "/tumblelog/ferns/settings",
         "Submissions=" + b + "/tumblelog/ferns/messages", "Web=http://ferns.example/"},
        {"Guest", "Dashboard=" + b + "/tumblelog/guest", "Web=https://guest.example/"},
        {"Notes", "Dashboard=" + b + "/tumblelog/private_845"},
        {"Listed", "Dashboard=" + b + "/tumblelog/listed"},
        {"Tumblr", "Dashboard=" + b + "/dashboard", "Goodies=" + b + "/goodies",
         "Inbox=" + b + "/inbox", "Log in...=" + b + "/login", "Preferences=" + b + "/preferences",
         "Tumblr API=" + b + "/docs/en/api"}};
    // In this set private blogs go by name even when an id is known: "Notes" is /blog/notes, and
    // 845 appears nowhere.
    const QList<GroupLines> current{
        {"Ferns & Fronds", "Activity=" + b + "/blog/ferns/activity",
         "Customize=" + b + "/customize/ferns", "Dashboard=" + b + "/blog/ferns",
         "Drafts=" + b + "/blog/ferns/drafts", "Followers=" + b + "/blog/ferns/followers",
         "Mass Post Editor=" + b + "/mega-editor/published/ferns",
         "Messages=" + b + "/blog/ferns/messages", "Queue=" + b + "/blog/ferns/queue",
         "Settings=" + b + "/settings/blog/ferns", "Web=http://ferns.example/"},
        {"Guest", "Dashboard=" + b + "/blog/guest", "Web=https://guest.example/"},
        {"Notes", "Dashboard=" + b + "/blog/notes"},
        {"Listed", "Dashboard=" + b + "/blog/listed"},
        {"Tumblr", "Dashboard=" + b + "/dashboard", "Following=" + b + "/following",
         "Inbox=" + b + "/inbox", "Likes=" + b + "/likes", "Log in...=" + b + "/login",
         "New post=" + b + "/new", "Settings=" + b + "/settings/account",
         "Tumblr API=" + b + "/docs/en/api/v2"}};

    QTest::newRow("classic") << "classic" << classic;
    QTest::newRow("current") << "current" << current;
    // The example files say what the built-in sets say.
    QTest::newRow("classic.linkset") << "classic.linkset" << classic;
    QTest::newRow("current.linkset") << "current.linkset" << current;
}

void tst_linksets::bothOutputs()
{
    QFETCH(QString, set);
    QFETCH(QList<GroupLines>, groups);
    LinkSet links;
    QVERIFY(setNamed(set, links));
    const CLinkGroup root = BuildLinkTree(blogs(), QStringLiteral("Tumblr"), base, links);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScriptedUserInterface ui; // Cancel to every offer to open
    const MessageBoxes boxes{ui, nullptr};

    // The bookmark file: one folder per blog, then the account's links.
    const QString html = dir.filePath(QStringLiteral("links.html"));
    // The path comes through a callback, and the result tells whether the file was written, so
    // declining to open it still counts as success.
    QVERIFY(WriteBookmarkFile(
        root, [&html] { return html; }, boxes));
    QJsonArray folders;
    for (const GroupLines &group : groups.mid(0, groups.size() - 1)) {
        QJsonArray links;
        // The split is at the first '=' only, so a target that contains '=' itself would stay
        // whole.
        for (const QString &line : group.mid(1))
            links.append(
                QJsonObject{{"title", line.section('=', 0, 0)}, {"href", line.section('=', 1)}});
        folders.append(
            QJsonObject{{"title", group.first()}, {"folders", QJsonArray{}}, {"links", links}});
    }
    QJsonArray accountLinks;
    for (const QString &line : groups.last().mid(1))
        accountLinks.append(
            QJsonObject{{"title", line.section('=', 0, 0)}, {"href", line.section('=', 1)}});
    // The outer object stands for the document itself, with the root group as its single folder.
    // Arrays compare in order, so the order of folders and links is checked too.
    const QJsonObject expectedHtml{
        {"folders", QJsonArray{QJsonObject{
                        {"title", "Tumblr"}, {"folders", folders}, {"links", accountLinks}}}},
        {"links", QJsonArray{}}};
    QCOMPARE(runPython({QStringLiteral(LW_SOURCE_DIR "/tests/writers/read_bookmarks.py"), html}),
             expectedHtml);

    // The folder: a folder per blog with its shortcuts, the account's in the top folder.
    QVERIFY(WriteShortcutFolder(root, dir.path(), QStringLiteral("Links"), boxes));
    // Keyed by path relative to the top folder, so unlike the HTML check this one ignores order.
    QJsonObject expectedFolder;
    for (const GroupLines &group : groups) {
        // "Web" of the first blog becomes "Ferns & Fronds/Web.URL", while the account's "Inbox" is
        // plain "Inbox.URL".
        const QString folder = group == groups.last() ? QString() : group.first() + '/';
        for (const QString &line : group.mid(1))
            expectedFolder.insert(folder + line.section('=', 0, 0) + ".URL", line.section('=', 1));
    }
    // With -c the script is passed as text, and the folder after it arrives as sys.argv[1].
    QCOMPARE(runPython({QStringLiteral("-c"), QString::fromLatin1(readFolderScript),
                        dir.filePath(QStringLiteral("Links"))}),
             expectedFolder);
}

LW_TEST_MAIN(tst_linksets)
#include "tst_linksets.moc"
