#include "FileHelpers.h"
#include "PrivateBus.h"
#include "ScriptedUserInterface.h"
#include "TestMain.h"

#include "common/AppIdentity.h"
#include "common/IniFile.h"
#include "common/MessageBoxes.h"
#include "common/SettingsStore.h"
#include "common/txStrings.h"
#include "writers/DestinationPickers.h"
#include "writers/FolderIcon.h"
#include "writers/ShortcutFolderWriter.h"

#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

// GIO's headers use "signals" as a name, which Qt makes a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Listing = QMap<QString, QByteArray>; // relative path -> bytes, "<dir>" for folders

const QString iconName = QString::fromLatin1(FolderIconFileName);
const QString pngName = QStringLiteral(".folder-icon.png");
// The icon path is relative, so the same bytes are right for a folder of any name in any place.
const QByteArray directoryFile = "[Desktop Entry]\nIcon=./.folder-icon.png\n";
// Compared byte for byte, so the order counts as well as the names. The .hidden file does not list
// itself.
const QByteArray hiddenNames =
    (iconName + "\nDesktop.INI\n.folder-icon.png\n.directory\n").toUtf8();
// The offer after a finished folder; where is "on your desktop" or "in " and the folder.
QString finalText(const QString &where)
{
    // Callers put the folder's path in front, since the program's message starts with it and the
    // blank line follows.
    return "\r\n\r\nFolder with shortcuts created " + where +
           ". Double-click a shortcut to open it in your browser. To get the links into your "
           "browser's bookmarks, use \"Create HTML file\" and import that file.\r\n\r\nOpen "
           "that folder?";
}
const QString incompleteText = QStringLiteral(
    "\r\n\r\nFolder with shortcuts is incomplete. Create it again to get all shortcuts.");
// Compared letter for letter with the prompt the program shows, so a change of wording there has
// to be made here too.
const QString promptText =
    QStringLiteral("Can't create folder with blog's name. Correct it's name and try again.");

Listing listing(const QString &root)
{
    // The map sorts by path, so two listings compare equal whatever order the file system hands
    // out the entries. A root that is missing or empty gives an empty listing.
    Listing result;
    // Hidden is needed for the names that begin with a dot, such as .directory. System adds broken
    // links and special files, which would otherwise go unnoticed. Linked folders are not entered,
    // as FollowSymlinks is not given.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Paths relative to the root let a tree be compared with itself after a move, as
        // existingTop does with the trashed folder.
        const QString relative = QDir(root).relativeFilePath(path);
        result.insert(relative, it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(path));
    }
    return result;
}

// An Internet Shortcut file as the shell reads it, written out here rather than taken from
// the program.
QByteArray urlFile(const QString &url)
{
    // The same address goes into both sections, and each line, the last one too, ends in CR LF.
    const QByteArray u = url.toUtf8();
    return "[Default]\r\nBaseURL=" + u + "\r\n[InternetShortcut]\r\nURL=" + u + "\r\n";
}

// Makes a blog with two links, so on disk a group is three entries: its folder and two shortcuts.
// The sum at the end of takenOverWhileWriting relies on that.
CLinkGroup group(const QString &title, const QString &url)
{
    return {title,
            {{QStringLiteral("Dashboard"), url + QStringLiteral("/dash")},
             {QStringLiteral("Settings"), url + QStringLiteral("/settings")}},
            {}};
}

// Builds the input for most tests: two links at the root, then one group per title. Titles are
// passed on as they are, so duplicates, empty ones and ones that need cleaning can be given.
CLinkGroup tree(const QStringList &blogTitles)
{
    CLinkGroup root{QStringLiteral("Tumblr"),
                    {{QStringLiteral("Log in..."), QStringLiteral("https://t.example/login")},
                     {QStringLiteral("Help"), QStringLiteral("https://t.example/help")}},
                    {}};
    int n = 0;
    // The number goes up with each blog, so two blogs of the same title still have different
    // addresses (b1 and b2). A test can then tell which blog's links landed in which folder.
    for (const QString &title : blogTitles)
        root.SubGroups.push_back(group(title, QStringLiteral("https://t.example/b%1").arg(++n)));
    return root;
}

// The tree as it should be on disk, built from the input groups.
Listing expectedListing(const CLinkGroup &root, const QStringList &folderNames, bool finished)
{
    Listing result;
    for (size_t i = 0; i < size_t(folderNames.size()); ++i) {
        result.insert(folderNames.at(qsizetype(i)), "<dir>");
        for (const CLink &link : root.SubGroups.at(i).Links)
            result.insert(folderNames.at(qsizetype(i)) + '/' + link.Title + ".URL",
                          urlFile(link.URL));
    }
    if (!finished)
        return result;
    for (const CLink &link : root.Links)
        result.insert(link.Title + ".URL", urlFile(link.URL));
    QFile icon(QStringLiteral(LW_SOURCE_DIR "/resources/icons/folder.ico"));
    icon.open(QIODevice::ReadOnly);
    result.insert(iconName, icon.readAll());
    result.insert(QStringLiteral("Desktop.INI"),
                  "[.ShellClassInfo]\r\n"
                  "IconFile={BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}.ICO\r\n"
                  "IconIndex=0\r\n"
                  "ConfirmFileOp=0\r\n");
    result.insert(pngName,
                  readFile(QStringLiteral(LW_SOURCE_DIR "/resources/icons/folder-256.png")));
    result.insert(QStringLiteral(".directory"), directoryFile);
    result.insert(QStringLiteral(".hidden"), hiddenNames);
    return result;
}

// Another local user (uid 65534) who watches the folder the program writes in and, the
// moment the name shows up (made) or goes (trashed), swaps a folder of his into it. That
// folder holds a link from Desktop.INI to a file of the user's.
struct FolderThief
{
    // Stays -1 until a child runs, which the destructor checks before it sends a signal.
    pid_t pid = -1;

    // renameOursAway: on the top folder's creation, ours goes to NAME.stolen and his is
    // made in its place. Otherwise his ready folder is renamed into the name the moment the
    // old top folder leaves it.
    bool start(const QString &parent, const QString &name, const QString &victim,
               bool renameOursAway)
    {
        // The child sends one byte through this pipe once he is ready, and start waits for it.
        // Without that the program could finish its folder before he has begun to watch.
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        // The child works with system calls, and inotify reports names as raw bytes, so the paths
        // are turned into the file system's encoding first.
        const QByteArray dir = QFile::encodeName(parent);
        const QByteArray top = QFile::encodeName(parent + '/' + name);
        const QByteArray stolen = top + ".stolen";
        const QByteArray his = QFile::encodeName(parent + "/his");
        const QByteArray target = QFile::encodeName(victim);
        // An inotify event on a folder carries the entry's bare name, so this is compared without
        // the path.
        const QByteArray watched = QFile::encodeName(name);
        pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            ::close(ready[0]);
            // The group is changed before the user, because once root's uid is gone the group
            // change would be refused. Setting the real, effective and saved ids together leaves
            // no way back to root.
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(2);
            // The umask cuts the mode given to mkdir, for example 0777 to 0755 with 022, so chmod
            // sets it again. An open folder lets the program write there if it fails to notice
            // whose it is. A link can be made to a file its maker can't read.
            const auto plant = [&](const QByteArray &folder) {
                return ::mkdir(folder.constData(), 0777) == 0 &&
                       ::chmod(folder.constData(), 0777) == 0 &&
                       ::symlink(target.constData(), (folder + "/Desktop.INI").constData()) == 0;
            };
            if (!renameOursAway) {
                // Tries all along, so his folder is in the name the moment it is free.
                if (!plant(his) || ::write(ready[1], "r", 1) != 1)
                    ::_exit(3);
                // The rename fails while the old top folder has the name, since a folder can't
                // replace one that isn't empty. If the name never becomes free, the loop runs
                // until the destructor kills the child.
                for (;;) {
                    if (::rename(his.constData(), top.constData()) == 0)
                        ::_exit(0);
                }
            }
            // IN_CREATE reports the top folder when it is made by mkdir. A folder moved into the
            // name would be another event, which this watch doesn't ask for.
            const int watch = ::inotify_init1(IN_CLOEXEC);
            if (watch < 0 || ::inotify_add_watch(watch, dir.constData(), IN_CREATE) < 0)
                ::_exit(4);
            // Sent only now that the watch is in place, so the top folder can't be made unseen.
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(8);
            // Events are read in place as inotify_event, so the buffer needs that type's
            // alignment.
            alignas(inotify_event) char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(watch, buffer, sizeof buffer);
                if (n <= 0)
                    ::_exit(5);
                // One read can return several events of different sizes. Each is the fixed header
                // plus len bytes of name and padding, so the step to the next one takes both.
                for (char *at = buffer; at < buffer + n;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(at);
                    at += sizeof(inotify_event) + event->len;
                    // An event without a name has len 0 and no text to compare. The comparison
                    // stops at the first null byte, so the padding after the name doesn't matter.
                    if (event->len == 0 || watched != event->name)
                        continue;
                    // He acts once and exits: his own new folder has the same name and raises the
                    // same event, which must not set him off again. The rename has to come first,
                    // as mkdir needs the name free.
                    if (renameOursAway && (event->mask & IN_CREATE)) {
                        ::_exit(::rename(top.constData(), stolen.constData()) == 0 && plant(top)
                                    ? 0
                                    : 6);
                    }
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // This process has closed its writing end, so if the child exits before he is ready, read
        // returns 0 instead of waiting for ever, and start reports false.
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        return started;
    }

    ~FolderThief()
    {
        // A pid of -1 passed to kill would mean every process this user may signal, and 0 the
        // test's own process group. A child that has already exited remains until waitpid collects
        // him, so his pid can't belong to another process yet.
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

QString trashFolder()
{
    // Read anew at each call, because trashFailure points the variable elsewhere for a while.
    // Below this folder, files holds the trashed items and info a description of each.
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
}

// GNOME's custom icon of a folder as GIO reads it back; empty when none is set.
QUrl customIcon(const QString &path)
{
    GFile *file = g_file_new_for_path(QFile::encodeName(path).constData());
    GFileInfo *info =
        g_file_query_info(file, "metadata::custom-icon", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    // Stays empty both when the folder has no icon and when the query fails, so a comparison with
    // QUrl() can't tell the two apart. The tests therefore check for a set icon first.
    QUrl url;
    if (info) {
        // The string belongs to info, so it is turned into a QUrl before info is released. Strict
        // mode makes a badly escaped value an invalid URL rather than repairing it.
        if (const char *value = g_file_info_get_attribute_string(info, "metadata::custom-icon"))
            url = QUrl::fromEncoded(value, QUrl::StrictMode);
        g_object_unref(info);
    }
    g_object_unref(file);
    return url;
}

bool clearCustomIcon(const QString &path)
{
    GFile *file = g_file_new_for_path(QFile::encodeName(path).constData());
    // The invalid type together with a null value is GIO's way to remove an attribute, as opposed
    // to setting an empty one.
    const gboolean cleared =
        g_file_set_attribute(file, "metadata::custom-icon", G_FILE_ATTRIBUTE_TYPE_INVALID, nullptr,
                             G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    g_object_unref(file);
    return cleared;
}

// True when GIO keeps metadata here, which takes gvfs's module and its daemon.
bool gioKeepsMetadata(const QString &path)
{
    GFile *file = g_file_new_for_path(QFile::encodeName(path).constData());
    // Asks which attribute groups can be written at this path. The result may be null, hence the
    // checks in the loop and before the release.
    GFileAttributeInfoList *spaces = g_file_query_writable_namespaces(file, nullptr, nullptr);
    bool found = false;
    for (int i = 0; spaces && i < spaces->n_infos; ++i)
        found = found || qstrcmp(spaces->infos[i].name, "metadata") == 0;
    if (spaces)
        g_file_attribute_info_list_unref(spaces);
    g_object_unref(file);
    return found;
}

} // namespace

class tst_folderwriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void targetMovedAwayMeanwhile();
    void longestFolderNameStillSwapsIn();
    void writesTreeAndOffersToOpen_data();
    void writesTreeAndOffersToOpen();
    void existingTop_data();
    void existingTop();
    void trashFailure_data();
    void trashFailure();
    void topFolderFailure();
    void takenOverWhileWriting_data();
    void takenOverWhileWriting();
    void topMustLieInsideDestination_data();
    void topMustLieInsideDestination();
    void liesStrictlyInside_data();
    void liesStrictlyInside();
    void finalMessageNamesThePlace_data();
    void finalMessageNamesThePlace();
    void cleaningRule_data();
    void cleaningRule();
    void duplicateTitleTakesTypedName();
    void groupFolderPrompt_data();
    void groupFolderPrompt();
    void longTitleLeadsToPrompt();
    void sameLinkTitleTwice();

    void iconAsset();
    void folderIconFiles();
    void folderIconPicture();
    void folderIconFailureOrder_data();
    void folderIconFailureOrder();
    // Has to stay before trashTakesTheIconAlong. Its first row needs a process in which GIO has
    // met no bus, and that test brings one in.
    void folderCustomIcon_data();
    void folderCustomIcon();
    void trashTakesTheIconAlong();

    void folderPicker();
    void filePicker();
    void fileFilterMatchesAnyCase();

    void cleanupTestCase();

private:
    QString privateBus();
    // Points this process at a private bus whose metadata daemon keeps GNOME's icons; empty
    // when it does, else why the test cannot run here.
    QString useMetadataBus();

    std::unique_ptr<PrivateBus> m_bus; // started when a test needs one
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedUserInterface m_ui;
    // Declared after m_ui because it is built from it. The tests call the program with m_boxes and
    // read the outcome from m_ui.
    MessageBoxes m_boxes{m_ui, nullptr};
};

void tst_folderwriter::init()
{
    // The assignment destroys the previous QTemporaryDir, which removes the last test's folder
    // with all that is in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The object is overwritten in place, so m_boxes goes on talking to the same interface, now
    // with no answers and no records.
    m_ui = ScriptedUserInterface();
}

void tst_folderwriter::cleanupTestCase()
{
    m_bus.reset(); // the metadata daemon leaves with its bus
}

QString tst_folderwriter::privateBus()
{
    // It inherits this process's folders, so the metadata daemon keeps its store in ours.
    if (!m_bus)
        m_bus = std::make_unique<PrivateBus>();
    // Empty when the bus could not be started. The object is kept all the same, so a failed start
    // is not tried again by the next test.
    return m_bus->address;
}

// The checks go from cheap to costly: the service file, then the bus, then GIO itself. The bus
// address may stay set in the environment even when a reason is returned, so callers set up their
// guard that removes it before they call this.
QString tst_folderwriter::useMetadataBus()
{
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               "dbus-1/services/org.gtk.vfs.Metadata.service")
            .isEmpty())
        return QStringLiteral("gvfs's metadata daemon is not installed (Debian package gvfs)");
    const QString address = privateBus();
    if (address.isEmpty())
        return QStringLiteral("no session bus could be started (Debian package dbus-daemon)");
    // Must be set before GIO is asked below, since that is where it learns which bus to use.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    if (!gioKeepsMetadata(m_dir->path()))
        return QStringLiteral(
            "GIO keeps no metadata here: its gvfs module is missing (Debian package gvfs)");
    return QString();
}

void tst_folderwriter::writesTreeAndOffersToOpen_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("openSucceeds");
    QTest::addColumn<QStringList>("kinds"); // what the user saw, in order
    QTest::newRow("open") << MsgResult::Ok << true << QStringList{"message", "open"};
    QTest::newRow("cancel") << MsgResult::Cancel << true << QStringList{"message"};
    // A failed open adds a third record, the box that tells the user to find the folder himself.
    QTest::newRow("open fails") << MsgResult::Ok << false
                                << QStringList{"message", "open", "message"};
}

void tst_folderwriter::writesTreeAndOffersToOpen()
{
    QFETCH(int, answer);
    QFETCH(bool, openSucceeds);
    QFETCH(QStringList, kinds);

    const CLinkGroup root = tree({QStringLiteral("Cats: a/b"), QStringLiteral("Блог ?")});
    m_ui.messageAnswers = {answer};
    m_ui.openSucceeds = openSucceeds;
    // A trailing separator on the parent must not show up in the messages.
    QVERIFY(
        WriteShortcutFolder(root, m_dir->path() + '/', QStringLiteral("Tumblr links"), m_boxes));

    const QString top = m_dir->filePath(QStringLiteral("Tumblr links"));
    QCOMPARE(listing(top),
             expectedListing(root, {QStringLiteral("Cats- a-b"), QStringLiteral("Блог -")}, true));

    QStringList seen;
    for (const auto &record : m_ui.records)
        seen << record.kind;
    QCOMPARE(seen, kinds);
    const auto &offer = m_ui.records.at(0);
    QCOMPARE(offer.caption, appIdentity().Title);
    QCOMPARE(offer.style, 65);
    QCOMPARE(offer.text, top + finalText("in " + m_dir->path()));
    if (kinds.size() > 1)
        QCOMPARE(m_ui.records.at(1).extra, top);
    if (kinds.size() > 2) {
        QCOMPARE(m_ui.records.at(2).style, 16);
        QCOMPARE(m_ui.records.at(2).text,
                 top + "\r\n\r\nCan't open folder. Find it and open manually.");
    }
}

void tst_folderwriter::existingTop_data()
{
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<int>("answer");
    QTest::newRow("folder, cancel") << true << MsgResult::Cancel;
    QTest::newRow("folder, ok") << true << MsgResult::Ok;
    QTest::newRow("file, cancel") << false << MsgResult::Cancel;
    QTest::newRow("file, ok") << false << MsgResult::Ok;
}

void tst_folderwriter::existingTop()
{
    QFETCH(bool, isFolder);
    QFETCH(int, answer);

    // A name of its own per row, so the trash holds exactly this row's item.
    const QString name = QStringLiteral("Links %1").arg(QTest::currentDataTag());
    const QString top = m_dir->filePath(name);
    if (isFolder) {
        QVERIFY(QDir().mkpath(top + "/old blog"));
        writeFile(top + "/old blog/keep.URL", "old");
    } else {
        writeFile(top, "a file in the way");
    }
    auto contents = [isFolder](const QString &path) {
        return isFolder ? listing(path) : Listing{{QString(), readFile(path)}};
    };
    const Listing before = contents(top);

    const CLinkGroup root = tree({QStringLiteral("Blog")});
    m_ui.messageAnswers = {answer, MsgResult::Cancel};
    QCOMPARE(WriteShortcutFolder(root, m_dir->path(), name, m_boxes), answer == MsgResult::Ok);

    QVERIFY(!m_ui.records.isEmpty());
    QCOMPARE(m_ui.records.at(0).style, 33);
    QCOMPARE(m_ui.records.at(0).text, top + "\r\n\r\nFolder already exist. Delete it?");
    const QString trashed = trashFolder() + "/files/" + name;
    if (answer == MsgResult::Cancel) {
        QCOMPARE(m_ui.records.size(), 1);
        QCOMPARE(contents(top), before);
        QVERIFY(!QFileInfo::exists(trashed));
        return;
    }
    QCOMPARE(contents(trashed), before);
    const QByteArray info = readFile(trashFolder() + "/info/" + name + ".trashinfo");
    QVERIFY2(info.startsWith("[Trash Info]\nPath="), info.constData());
    // Qt 6.4 writes the path without percent-encoding; later versions encode it.
    QVERIFY2(info.contains("\nPath=" + top.toUtf8() + '\n') ||
                 info.contains("\nPath=" + QUrl::toPercentEncoding(top, "/") + '\n'),
             info.constData());
    QVERIFY(info.contains("DeletionDate="));
    QCOMPARE(listing(top), expectedListing(root, {QStringLiteral("Blog")}, true));
    QCOMPARE(m_ui.records.size(), 2);
    QCOMPARE(m_ui.records.at(1).text, top + finalText("in " + m_dir->path()));
}

void tst_folderwriter::trashFailure_data()
{
    QTest::addColumn<QString>("blocker"); // a file where the trash needs a folder
    // This row has a data folder with a file named Trash in it. In the next one the empty blocker
    // makes the data folder itself a file.
    QTest::newRow("trash folder is a file") << "Trash";
    QTest::newRow("data folder is a file") << "";
}

void tst_folderwriter::trashFailure()
{
    QFETCH(QString, blocker);

    // A data folder of its own, made unusable in a way that stops root as well; the
    // working folder is where Qt 6.4 would drop the item instead.
    const QString data = m_dir->filePath(QStringLiteral("data"));
    const QString work = m_dir->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    if (blocker.isEmpty()) {
        writeFile(data, "");
    } else {
        QVERIFY(QDir().mkpath(data));
        writeFile(data + '/' + blocker, "");
    }
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QString savedWork = QDir::currentPath();
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QDir::setCurrent(work);
    auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", savedData);
        QDir::setCurrent(savedWork);
    });

    const QString top = m_dir->filePath(QStringLiteral("Links"));
    QVERIFY(QDir().mkpath(top + "/old"));
    const Listing before = listing(top);
    m_ui.messageAnswers = {MsgResult::Ok, MsgResult::Retry, MsgResult::Cancel};
    if (!blocker.isEmpty()) { // Qt's own complaint, once per try; it then drops the item here
        for (int attempt = 0; attempt < 2; ++attempt)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("trash"));
    }
    // Cancel after the failed retry: not written.
    QVERIFY(!WriteShortcutFolder(tree({QStringLiteral("Blog")}), m_dir->path(),
                                 QStringLiteral("Links"), m_boxes));

    QCOMPARE(m_ui.records.size(), 3); // the question, then the error box twice
    for (int i : {1, 2}) {
        QCOMPARE(m_ui.records.at(i).style, 21);
        QCOMPARE(m_ui.records.at(i).text, top + "\r\n\r\nCan't clear temp folder.");
        QVERIFY(!m_ui.records.at(i).detail.isEmpty());
    }
    QCOMPARE(listing(top), before);
    QCOMPARE(listing(work), Listing());
}

void tst_folderwriter::topFolderFailure()
{
    // Below a file no folder can be made, not even by root.
    writeFile(m_dir->filePath(QStringLiteral("plain file")), "");
    const QString top = m_dir->filePath(QStringLiteral("plain file/Links"));
    m_ui.messageAnswers = {MsgResult::Retry, MsgResult::Cancel};
    QVERIFY(!WriteShortcutFolder(tree({QStringLiteral("Blog")}), m_dir->filePath("plain file"),
                                 QStringLiteral("Links"), m_boxes));
    QCOMPARE(m_ui.records.size(), 2);
    for (const auto &record : m_ui.records) {
        QCOMPARE(record.style, 37);
        QCOMPARE(record.text, top + "\r\n\r\nCan't create folder.");
    }
}

void tst_folderwriter::takenOverWhileWriting_data()
{
    QTest::addColumn<bool>("renameOursAway");
    QTest::addColumn<int>("mode"); // of the folder the program writes in
    // Without the sticky bit anyone who can write in the folder may rename entries that belong to
    // others, so he can move ours away.
    QTest::newRow("ours renamed away in a 0777 folder") << true << 0777;
    // With the sticky bit he can't rename what root owns, but he may still put his folder into a
    // name that has become free.
    QTest::newRow("his renamed into the freed name in /tmp-like folder") << false << 01777;
}

void tst_folderwriter::takenOverWhileWriting()
{
    QFETCH(bool, renameOursAway);
    QFETCH(int, mode);
    if (::geteuid() != 0)
        QSKIP("the other user needs a uid of his own: run as root to switch to uid 65534");

    // He may pass through to the shared folder; the home stays the user's alone.
    for (QString folder = m_dir->path(); folder.size() > 1; folder = QFileInfo(folder).path()) {
        if (!(QFileInfo(folder).permissions() & QFileDevice::ExeOther))
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0711) == 0);
    }
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(::chmod(QFile::encodeName(home).constData(), 0700) == 0);
    const QString victim = home + QStringLiteral("/.bashrc");
    writeFile(victim, "alias ls='ls --color'\n");
    const QString shared = m_dir->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), mode_t(mode)) == 0);
    const QString name = QStringLiteral("Links");
    const QString top = shared + '/' + name;
    if (!renameOursAway)
        QVERIFY(QDir().mkpath(top + QStringLiteral("/old blog")));

    FolderThief thief;
    QVERIFY(thief.start(shared, name, victim, renameOursAway));
    QStringList titles;
    for (int i = 0; i < 40; ++i)
        titles << QStringLiteral("Blog %1").arg(i);
    m_ui.messageAnswers = {MsgResult::Ok, MsgResult::Cancel, MsgResult::Cancel};
    const bool written = WriteShortcutFolder(tree(titles), shared, name, m_boxes);
    // Written exactly when the offer to open came (he may come too late).
    QCOMPARE(written, std::any_of(m_ui.records.cbegin(), m_ui.records.cend(),
                                  [](const auto &record) { return record.style == 65; }));

    // Nothing went through his link, and nothing of ours into his folder.
    QCOMPARE(readFile(victim), QByteArray("alias ls='ls --color'\n"));
    for (const QString &his : {top, shared + QStringLiteral("/his")}) {
        const QFileInfo desktopIni(his + QStringLiteral("/Desktop.INI"));
        if (QFileInfo(his).isDir() && QFileInfo(his).ownerId() == 65534)
            QCOMPARE(QDir(his).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("Desktop.INI")});
        if (desktopIni.exists() || desktopIni.isSymLink())
            QVERIFY(desktopIni.isSymLink() || QFileInfo(his).ownerId() != 65534);
    }
    if (renameOursAway) {
        // He may swap the folders before ours is opened: his is then refused, and nothing is
        // written. Otherwise our own folder, wherever it went, is whole; he may also have
        // come too late.
        const bool refused =
            std::any_of(m_ui.records.cbegin(), m_ui.records.cend(), [](const auto &record) {
                return record.text.endsWith(QLatin1String("Can't create folder."));
            });
        const QString stolen = top + QStringLiteral(".stolen");
        const QString ours = QFileInfo::exists(stolen) ? stolen : top;
        QCOMPARE(listing(ours).size(), refused ? 0 : qsizetype(titles.size() * 3 + 2 + 5));
        QCOMPARE(written, !refused);
    }
}

void tst_folderwriter::topMustLieInsideDestination_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("made"); // below the destination; empty when refused
    QTest::newRow("root") << "/"
                          << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("in and out again") << "x/.."
                                      << "";
    QTest::newRow("beside it") << "../y"
                               << "";
    QTest::newRow("two levels up") << "x/../.."
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
    // A name with a separator is fine as long as it ends below the destination. The folder in
    // between is made as well.
    QTest::newRow("nested folders") << "Links/Tumblr"
                                    << "Links/Tumblr";
}

void tst_folderwriter::topMustLieInsideDestination()
{
    QFETCH(QString, name);
    QFETCH(QString, made);

    // Two levels down, so that even a wrong top stays inside the test's folder.
    const QString destination = m_dir->filePath(QStringLiteral("a/dest"));
    QVERIFY(QDir().mkpath(destination + "/old"));
    writeFile(destination + "/old/keep.URL", "old");
    const Listing before = listing(m_dir->path());

    // OK to everything: "Folder already exist. Delete it?" would take the destination away.
    m_ui.messageAnswers = {MsgResult::Ok, MsgResult::Ok, MsgResult::Ok};
    QCOMPARE(WriteShortcutFolder(tree({QStringLiteral("Blog")}), destination, name, m_boxes),
             !made.isEmpty());

    if (made.isEmpty()) {
        QCOMPARE(m_ui.records.size(), 1);
        QCOMPARE(m_ui.records.at(0).style, 16);
        QCOMPARE(m_ui.records.at(0).text,
                 "Folder name \"" + name + "\" is not a folder inside destination folder.");
        QCOMPARE(listing(m_dir->path()), before);
        return;
    }
    const QString top = destination + '/' + made;
    QCOMPARE(listing(top), expectedListing(tree({QStringLiteral("Blog")}), {"Blog"}, true));
    QCOMPARE(m_ui.records.at(0).text, top + finalText("in " + destination));
}

// The test makes no folders for these rows, so the answers have to come from the text of the
// paths.
void tst_folderwriter::liesStrictlyInside_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("inside");
    QTest::newRow("child") << "/d/a"
                           << "/d" << true;
    QTest::newRow("trailing slashes") << "/d/a/"
                                      << "/d//" << true;
    QTest::newRow("through a dot dot") << "/d/x/../a"
                                       << "/d" << true;
    QTest::newRow("the folder itself") << "/d/"
                                       << "/d" << false;
    QTest::newRow("the folder by dot") << "/d/."
                                       << "/d/" << false;
    QTest::newRow("back to the folder") << "/d/x/.."
                                        << "/d" << false;
    QTest::newRow("beside it") << "/d/../e"
                               << "/d" << false;
    // As text "/dx/a" begins with "/d", so comparing the starts alone would give the wrong answer.
    // The match has to end at a separator.
    QTest::newRow("same start, other folder") << "/dx/a"
                                              << "/d" << false;
    // The root already ends in a separator. Adding another would look for "//" at the start of
    // "/a" and miss it.
    QTest::newRow("below the root") << "/a"
                                    << "/" << true;
    QTest::newRow("the root") << "//"
                              << "/" << false;
    QTest::newRow("relative") << "d/a"
                              << "d" << true;
    QTest::newRow("empty path") << ""
                                << "/d" << false;
    QTest::newRow("empty folder") << "/d/a"
                                  << "" << false;
}

void tst_folderwriter::liesStrictlyInside()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, inside);
    // The leading :: is needed because the test function of the same name hides the program's
    // function inside this class.
    QCOMPARE(::liesStrictlyInside(path, folder), inside);
}

void tst_folderwriter::finalMessageNamesThePlace_data()
{
    QTest::addColumn<QString>("destination"); // {desktop} and {here} stand for the folders
    QTest::addColumn<bool>("onDesktop");
    QTest::newRow("desktop") << "{desktop}" << true;
    QTest::newRow("desktop, trailing slash") << "{desktop}/" << true;
    // Names the desktop by going up and down again, so the program has to compare places and not
    // strings. The row counts on the desktop folder being called Desktop.
    QTest::newRow("desktop by another path") << "{desktop}/../Desktop" << true;
    QTest::newRow("elsewhere") << "{here}" << false;
    QTest::newRow("elsewhere, trailing slash") << "{here}/" << false;
}

void tst_folderwriter::finalMessageNamesThePlace()
{
    QFETCH(QString, destination);
    QFETCH(bool, onDesktop);
    destination.replace("{desktop}",
                        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    destination.replace("{here}", m_dir->path());
    const QString name = QStringLiteral("Links %1").arg(QTest::currentDataTag());
    const QString top = txBuildFileName(destination, name);
    auto cleanUp = qScopeGuard([top] { QDir(top).removeRecursively(); });

    QVERIFY(WriteShortcutFolder(tree({}), destination, name, m_boxes));
    QCOMPARE(m_ui.records.size(), 1);
    QCOMPARE(m_ui.records.at(0).text,
             top + finalText(onDesktop ? "on your desktop" : "in " + m_dir->path()));
}

void tst_folderwriter::cleaningRule_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");
    QTest::newRow("all eight") << "a<b>c:d\"e/f\\g|h*i"
                               << "a-b-c-d-e-f-g-h-i";
    QTest::newRow("runs are not collapsed") << "Cats :: a//b"
                                            << "Cats -- a--b";
    // Nothing Windows refuses or a file manager shows as another name.
    QTest::newRow("question mark, leading blank stays") << " Why? "
                                                        << " Why-";
    QTest::newRow("tab and line breaks") << "a\tb\r\nc"
                                         << "a-b--c";
    QTest::newRow("text-direction controls")
        << QString::fromUtf16(u"\u2066x\u2069 cat\u202Etxt.exe\u202A\u202B\u202C\u202D\u2067\u2068")
        << "-x- cat-txt.exe------";
    QTest::newRow("trailing dots and blanks") << "Notes. . "
                                              << "Notes";
    QTest::newRow("dots only") << ".."
                               << "-";
    QTest::newRow("device name") << "CON"
                                 << "CON-";
    QTest::newRow("device name before a dot") << "lpt0.blog"
                                              << "lpt0-.blog";
    QTest::newRow("device name with a superscript")
        << QString::fromUtf16(u"COM\u00B9") << QString::fromUtf16(u"COM\u00B9-");
    QTest::newRow("console device") << "conout$"
                                    << "conout$-";
    QTest::newRow("other characters stay") << "Блог 日本 #1 & 'x' ~"
                                           << "Блог 日本 #1 & 'x' ~";
}

void tst_folderwriter::cleaningRule()
{
    QFETCH(QString, title);
    QFETCH(QString, folder);
    // The rule is checked on its own first, then through CreateGroupFolder, which has to make a
    // folder of just that name without asking the user.
    QCOMPARE(groupFolderName(title), folder);
    QVERIFY(CreateGroupFolder(group(title, "https://b.example"), FolderHandle::open(m_dir->path()),
                              m_boxes));
    QVERIFY(QFileInfo(m_dir->filePath(folder + "/Dashboard.URL")).isFile());
    QVERIFY(m_ui.records.isEmpty());
}

void tst_folderwriter::duplicateTitleTakesTypedName()
{
    const CLinkGroup root = tree({QStringLiteral("Same: blog"), QStringLiteral("Same: blog")});
    m_ui.textAnswers = {QStringLiteral("Same: blog 2")}; // typed names are not cleaned
    m_ui.messageAnswers = {MsgResult::Cancel};
    QVERIFY(WriteShortcutFolder(root, m_dir->path(), QStringLiteral("Links"), m_boxes));

    QCOMPARE(listing(m_dir->filePath("Links")),
             expectedListing(root, {"Same- blog", "Same: blog 2"}, true));
    QCOMPARE(m_ui.records.size(), 2);
    const auto &ask = m_ui.records.at(0);
    QCOMPARE(ask.kind, QStringLiteral("ask"));
    QCOMPARE(ask.text, promptText);
    QCOMPARE(ask.caption, appIdentity().Title);
    QCOMPARE(ask.extra, QStringLiteral("Same- blog"));
}

void tst_folderwriter::groupFolderPrompt_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("typed"); // the prompt's answers; cancel after the last
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("offered"); // the prompt's default texts, in order
    QTest::addColumn<bool>("finished");

    // The root of tree() holds "Log in..." and "Help": "Help.URL" is a file of the top folder.
    QTest::newRow("title of a root shortcut file")
        << QStringList{"Help.URL"} << QStringList{"Help"} << QStringList{"Help"}
        << QStringList{"Help.URL"} << true;
    QTest::newRow("the same in another case")
        << QStringList{"help.url"} << QStringList{"Help"} << QStringList{"Help"}
        << QStringList{"help.url"} << true;
    const QStringList iconFiles{iconName, "Desktop.INI", pngName, ".directory", ".hidden"};
    const QStringList typedForIconFiles{"Icon", "Ini", "Png", "Directory", "Hidden"};
    QTest::newRow("titles of the icon files")
        << iconFiles << typedForIconFiles << typedForIconFiles << iconFiles << true;
    QTest::newRow("typed name of a top folder file")
        << QStringList{"Same", "Same"} << QStringList{"LOG IN....url", "Same 2"}
        << QStringList{"Same", "Same 2"} << QStringList{"Same", "LOG IN....url"} << true;
    QTest::newRow("typed name climbs out")
        << QStringList{"Same", "Same"} << QStringList{"../Outside", "Same 2"}
        << QStringList{"Same", "Same 2"} << QStringList{"Same", "../Outside"} << true;
    QTest::newRow("typed names Windows cannot use")
        << QStringList{"Same", "Same"} << QStringList{"CON", "Why?", "Dot.", "Same 2"}
        << QStringList{"Same", "Same 2"} << QStringList{"Same", "CON", "Why?", "Dot."} << true;
    QTest::newRow("typed name goes a level down")
        << QStringList{"Same", "Same"} << QStringList{"Same/b", "Same 2"}
        << QStringList{"Same", "Same 2"} << QStringList{"Same", "Same/b"} << true;
    // Cancel for the second of three: the user is told, and no half folder is left.
    QTest::newRow("cancel leaves no incomplete folder")
        << QStringList{"One", "One", "Three"} << QStringList{} << QStringList{"One"}
        << QStringList{"One"} << false;
}

void tst_folderwriter::groupFolderPrompt()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, offered);
    QFETCH(bool, finished);

    const CLinkGroup root = tree(titles);
    m_ui.textAnswers.assign(typed.begin(), typed.end());
    QCOMPARE(WriteShortcutFolder(root, m_dir->path(), QStringLiteral("Links"), m_boxes), finished);

    const QString top = m_dir->filePath(QStringLiteral("Links"));
    FolderHandle::waitForRemovals(); // of a partial folder given up
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             finished ? QStringList{"Links"} : QStringList());
    if (finished)
        QCOMPARE(listing(top), expectedListing(root, folders, finished));
    QStringList asked;
    for (const auto &record : m_ui.records) {
        if (record.kind == QLatin1String("ask"))
            asked << record.extra;
    }
    QCOMPARE(asked, offered);
    const auto &last = m_ui.records.last();
    QCOMPARE(last.kind, QStringLiteral("message"));
    QCOMPARE(last.caption, appIdentity().Title);
    QCOMPARE(last.text, top + (finished ? finalText("in " + m_dir->path()) : incompleteText));
    QCOMPARE(last.style, finished ? 65 : 16);
}

void tst_folderwriter::longTitleLeadsToPrompt()
{
    // 130 characters, but 260 bytes: file names are limited in bytes.
    const QString title(130, QChar(0x00E4));
    // The letter takes two bytes in UTF-8 and the usual limit for a name is 255 bytes, so making
    // the folder fails. The program then asks, with the full title as the offered text, and takes
    // this answer.
    m_ui.textAnswers = {QStringLiteral("Short")};
    QVERIFY(CreateGroupFolder(group(title, "https://b.example"), FolderHandle::open(m_dir->path()),
                              m_boxes));
    QCOMPARE(m_ui.records.size(), 1);
    QCOMPARE(m_ui.records.at(0).extra, title);
    QVERIFY(QFileInfo(m_dir->filePath("Short/Settings.URL")).isFile());
}

void tst_folderwriter::sameLinkTitleTwice()
{
    const CLinkGroup twice{
        QString(), {{"Web", "https://first.example/"}, {"Web", "https://second.example/"}}, {}};
    WriteShortcutFiles(twice, FolderHandle::open(m_dir->path()));
    // The second file replaces the first without a prompt, unlike two blogs of one title. The
    // files go straight into the given folder, so the group's empty title is no problem.
    QCOMPARE(listing(m_dir->path()), (Listing{{"Web.URL", urlFile("https://second.example/")}}));
}

void tst_folderwriter::iconAsset()
{
    const QByteArray icon = readFile(QStringLiteral(":/icons/folder.ico"));
    QCOMPARE(icon, readFile(QStringLiteral(LW_SOURCE_DIR "/resources/icons/folder.ico")));
    // The size adds up from the checks below: 22 bytes of directory, 40 of bitmap header, 16 * 16
    // * 3 = 768 of pixels and 16 * 4 = 64 of mask. That puts the pixels at 62 and the mask at 830.
    QCOMPARE(icon.size(), 894);
    const auto *d = reinterpret_cast<const uchar *>(icon.constData());
    auto u16 = [d](int at) { return qFromLittleEndian<quint16>(d + at); };
    auto u32 = [d](int at) { return qFromLittleEndian<quint32>(d + at); };
    // Directory header and its one entry.
    QCOMPARE(u16(0), 0);
    // Type 1 is an icon, and the next field says that it holds one picture. Its size follows in
    // single bytes.
    QCOMPARE(u16(2), 1);
    QCOMPARE(u16(4), 1);
    QCOMPARE(d[6], 16);
    QCOMPARE(d[7], 16);
    QCOMPARE(d[8], 0);
    QCOMPARE(d[9], 0);
    QCOMPARE(u16(10), 1);
    QCOMPARE(u16(12), 24);
    // The picture's length is 40 + 832 = 872, and it starts at 22, right after the 6 byte header
    // and the 16 byte entry.
    QCOMPARE(u32(14), 872u);
    QCOMPARE(u32(18), 22u);
    // Bitmap header: twice the height for image and mask, uncompressed.
    QCOMPARE(u32(22), 40u);
    QCOMPARE(u32(26), 16u);
    QCOMPARE(u32(30), 32u);
    QCOMPARE(u16(34), 1);
    QCOMPARE(u16(36), 24);
    QCOMPARE(u32(38), 0u);
    QCOMPARE(u32(42), 832u);

    // The mask: exactly the four corners transparent, rows padded to four bytes.
    int transparent = 0;
    // The picture is stored from the bottom row up, but the corners are the same from either end,
    // so rows 0 and 15 need no swap.
    for (int row = 0; row < 16; ++row) {
        // The leftmost pixel is the highest bit of the first byte, so the two bytes are read
        // big-endian. 0x8001 is then the leftmost and the rightmost pixel. The other two bytes of
        // a row are padding.
        const quint16 bits = qFromBigEndian<quint16>(d + 830 + row * 4);
        QCOMPARE(u16(830 + row * 4 + 2), 0);
        const quint16 corners = (row == 0 || row == 15) ? 0x8001 : 0;
        QCOMPARE(bits, corners);
        transparent += qPopulationCount(bits);
    }
    QCOMPARE(transparent, 4);

    // Mostly dark blue with some white: the letter on its square.
    int blue = 0;
    int white = 0;
    // Three bytes per pixel in the order blue, green, red. A row is 48 bytes, already a multiple
    // of four, so there is no padding to step over.
    for (int i = 62; i < 830; i += 3) {
        const int b = d[i], g = d[i + 1], r = d[i + 2];
        // Blue means clearly more blue than red and hardly any red. White needs all three above
        // 0xF0. Pixels in between, such as smoothed edges, count as neither.
        blue += (b > 0x50 && b > r + 0x30 && r < 0x40);
        white += (r > 0xF0 && g > 0xF0 && b > 0xF0);
    }
    QVERIFY2(blue > 120, qPrintable(QString::number(blue)));
    QVERIFY2(white > 15, qPrintable(QString::number(white)));
}

void tst_folderwriter::folderIconFiles()
{
    const QString folder = m_dir->path();
    // The writer has to add the missing line end before its own names, or the first would join up
    // as "keep.txt" and the icon's name in one line.
    writeFile(folder + "/.hidden", "keep.txt"); // no line end after the last name
    // This is 0740, not a usual default, so a writer that set the folder's mode to some fixed
    // value would be noticed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup);
    const int folderMode = unixMode(folder);

    WriteFolderIcon(folder);
    QCOMPARE(readFile(folder + '/' + iconName).size(), 894);
    QCOMPARE(readFile(folder + "/Desktop.INI"),
             QByteArray("[.ShellClassInfo]\r\n"
                        "IconFile={BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}.ICO\r\n"
                        "IconIndex=0\r\n"
                        "ConfirmFileOp=0\r\n"));
    QCOMPARE(readFile(folder + "/.directory"), directoryFile);
    // These four are left read-only. The .hidden file is not in the list, as the second call below
    // goes through it again.
    for (const QString &name :
         {iconName, QStringLiteral("Desktop.INI"), pngName, QStringLiteral(".directory")})
        QCOMPARE(unixMode(folder + '/' + name), 0444);
    QCOMPARE(unixMode(folder), folderMode);
    QCOMPARE(readFile(folder + "/.hidden"), "keep.txt\n" + hiddenNames);

    // Again into the same folder: the read-only files stay, the list gets no duplicates.
    WriteFolderIcon(folder);
    QCOMPARE(readFile(folder + "/.hidden"), "keep.txt\n" + hiddenNames);
}

void tst_folderwriter::folderIconPicture()
{
    const QByteArray png = readFile(QStringLiteral(":/icons/folder-256.png"));
    QCOMPARE(png, readFile(QStringLiteral(LW_SOURCE_DIR "/resources/icons/folder-256.png")));
    const QImage large = QImage::fromData(png, "PNG");
    QVERIFY(!large.isNull());
    // File managers draw folder icons up to 256 px: a smaller picture comes out blurred.
    QCOMPARE(large.size(), QSize(256, 256));

    // The icon file's picture: the PNG brought down to 16 x 16 and laid on white, as the
    // icon's rim is, matches it but for the smoothing.
    const QImage icon = QImage::fromData(readFile(QStringLiteral(":/icons/folder.ico")), "ICO");
    QCOMPARE(icon.size(), QSize(16, 16));
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::white);
    QPainter(&small).drawImage(
        QRect(0, 0, 16, 16), large.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    int far = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (qAlpha(icon.pixel(x, y)) < 255)
                continue; // the corners
            const QRgb a = icon.pixel(x, y), b = small.pixel(x, y);
            far +=
                qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) >
                120;
        }
    }
    QVERIFY2(far <= 12, qPrintable(QString::number(far)));
}

void tst_folderwriter::folderIconFailureOrder_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("inTheWay"); // a folder where a file should go
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("hidden");
    // Without the icon's bytes nothing at all is written, not even the files that don't depend on
    // them.
    QTest::newRow("missing resource") << ":/icons/none.ico"
                                      << "" << QStringList() << "";
    // The icon comes first and the rest depends on it. The one entry left is the folder standing
    // in its way.
    QTest::newRow("icon cannot be written")
        << ":/icons/folder.ico" << iconName << QStringList{iconName} << "";
    // A failed Desktop.INI doesn't stop the files after it. It is missing from the .hidden list,
    // since only files that were written are named there. The Desktop.INI in the list of entries
    // is the folder in the way.
    QTest::newRow("Desktop.INI cannot be written")
        << ":/icons/folder.ico"
        << "Desktop.INI" << QStringList{".directory", pngName, ".hidden", "Desktop.INI", iconName}
        << iconName + "\n.folder-icon.png\n.directory\n";
    // Without its picture a .directory would name nothing: neither is written.
    QTest::newRow("PNG cannot be written")
        << ":/icons/folder.ico" << pngName
        << QStringList{pngName, ".hidden", "Desktop.INI", iconName} << iconName + "\nDesktop.INI\n";
}

void tst_folderwriter::folderIconFailureOrder()
{
    QFETCH(QString, resource);
    QFETCH(QString, inTheWay);
    QFETCH(QStringList, files);
    QFETCH(QString, hidden);

    const QString folder = m_dir->path();
    // A folder can't be opened for writing as a file, which stops root as well, unlike a mode
    // without write permission.
    if (!inTheWay.isEmpty())
        QVERIFY(QDir(folder).mkdir(inTheWay));
    writeFolderIconFrom(folder, resource);
    QCOMPARE(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        files);
    QCOMPARE(QString::fromUtf8(readFile(folder + "/.hidden")), hidden);
    // In the row where the icon's name belongs to the blocking folder there is no icon file whose
    // mode could be checked.
    if (files.contains(iconName) && inTheWay != iconName)
        QCOMPARE(unixMode(folder + '/' + iconName), 0444);
}

void tst_folderwriter::folderCustomIcon_data()
{
    QTest::addColumn<bool>("bus");
    // First: once GIO has met a bus it keeps it for the process.
    QTest::newRow("no session bus") << false;
    QTest::newRow("session bus with the metadata daemon") << true;
}

void tst_folderwriter::folderCustomIcon()
{
    QFETCH(bool, bus);
    auto noBus = qScopeGuard([] { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); });
    if (bus) {
        if (const QString why = useMetadataBus(); !why.isEmpty())
            QSKIP(qPrintable(why));
    } else {
        QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        QVERIFY(!QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/bus"));
    }

    // A name that a URI has to escape.
    const QString name = QStringLiteral("Links Ü #%1").arg(QTest::currentDataTag());
    const QString top = m_dir->filePath(name);
    const CLinkGroup root = tree({QStringLiteral("Blog")});
    // The second Create replaces the folder and has to mark it all again.
    for (int round = 0; round < 2; ++round) {
        m_ui = ScriptedUserInterface();
        m_ui.messageAnswers = round == 0 ? std::deque<int>{MsgResult::Cancel}
                                         : std::deque<int>{MsgResult::Ok, MsgResult::Cancel};
        QVERIFY(WriteShortcutFolder(root, m_dir->path(), name, m_boxes));

        QCOMPARE(listing(top), expectedListing(root, {QStringLiteral("Blog")}, true));
        for (const QString &file : {pngName, QStringLiteral(".directory")})
            QCOMPARE(unixMode(top + '/' + file), 0444);
        // Nothing said about the icon either way: the question, then the final message.
        QCOMPARE(m_ui.records.size(), round + 1);
        QCOMPARE(m_ui.records.last().text, top + finalText("in " + m_dir->path()));
        if (!bus)
            continue;
        QCOMPARE(customIcon(top), QUrl::fromLocalFile(top + '/' + pngName));
        QVERIFY(clearCustomIcon(top));
        QCOMPARE(customIcon(top), QUrl());
    }
}

void tst_folderwriter::targetMovedAwayMeanwhile()
{
    // Another program takes the folder that is being written (by its name in the
    // destination, whatever that is) and puts it elsewhere.
    QStringList titles;
    for (int i = 0; i < 3000; ++i)
        titles << QStringLiteral("Blog %1").arg(i);
    const QString moved = m_dir->filePath(QStringLiteral("moved"));
    std::atomic<bool> done{false};
    std::atomic<bool> taken{false};
    std::thread mover([&] {
        while (!done && !taken) {
            for (const QString &name :
                 QDir(m_dir->path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
                const QString path = m_dir->filePath(name);
                if (QFileInfo::exists(path + QStringLiteral("/Blog 10")) &&
                    ::rename(QFile::encodeName(path).constData(),
                             QFile::encodeName(moved).constData()) == 0)
                    taken = true;
            }
        }
    });
    const bool written =
        WriteShortcutFolder(tree(titles), m_dir->path(), QStringLiteral("Links"), m_boxes);
    done = true;
    mover.join();
    QVERIFY(taken);

    const QString top = m_dir->filePath(QStringLiteral("Links"));
    QVERIFY(!written);
    QVERIFY(!QFileInfo::exists(top));
    QCOMPARE(m_ui.records.size(), 1);
    QCOMPARE(m_ui.records.last().text, top + QStringLiteral("\r\n\r\nCan't create folder."));
    QVERIFY2(m_ui.records.last().detail.contains(QLatin1String("moved it away")),
             qPrintable(m_ui.records.last().detail));
}

void tst_folderwriter::longestFolderNameStillSwapsIn()
{
    // 255 bytes, the most a name may have: its hidden partial name is shortened to fit.
    const QString name = QString(127, QChar(0x00E4)) + QLatin1Char('x');
    QCOMPARE(QFile::encodeName(name).size(), 255);
    m_ui.messageAnswers = {MsgResult::Cancel};
    QVERIFY(WriteShortcutFolder(tree({QStringLiteral("Blog")}), m_dir->path(), name, m_boxes));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{name});
    QVERIFY(QFileInfo(m_dir->filePath(name + QStringLiteral("/Blog"))).isDir());
}

void tst_folderwriter::trashTakesTheIconAlong()
{
    auto noBus = qScopeGuard([] { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); });
    if (const QString why = useMetadataBus(); !why.isEmpty())
        QSKIP(qPrintable(why));

    const QString name = QStringLiteral("Links to trash");
    const QString top = m_dir->filePath(name);
    m_ui.messageAnswers = {MsgResult::Cancel};
    QVERIFY(WriteShortcutFolder(tree({QStringLiteral("Blog")}), m_dir->path(), name, m_boxes));
    QCOMPARE(customIcon(top), QUrl::fromLocalFile(top + '/' + pngName));

    // Given up at the first blog, the old folder stays where it was, icon and all.
    m_ui = ScriptedUserInterface();
    m_ui.messageAnswers = {MsgResult::Ok};
    QVERIFY(!WriteShortcutFolder(tree({QString()}), m_dir->path(), name, m_boxes));
    QCOMPARE(m_ui.records.last().text, top + incompleteText);
    const QString trashed = trashFolder() + "/files/" + name;
    QVERIFY(!QFileInfo::exists(trashed));
    QCOMPARE(customIcon(top), QUrl::fromLocalFile(top + '/' + pngName));

    // Again, whole: the old folder takes its icon into the trash, the new one in its place
    // gets one of its own, set after the swap at its final path.
    m_ui = ScriptedUserInterface();
    m_ui.messageAnswers = {MsgResult::Ok, MsgResult::Cancel};
    WriteShortcutFolder(tree({QStringLiteral("Other")}), m_dir->path(), name, m_boxes);
    QVERIFY(QFileInfo(trashed + '/' + pngName).isFile());
    QVERIFY(QFileInfo(top + QStringLiteral("/Other")).isDir());
    QCOMPARE(customIcon(top), QUrl::fromLocalFile(top + '/' + pngName));
    QCOMPARE(customIcon(trashed), QUrl::fromLocalFile(trashed + '/' + pngName));
}

void tst_folderwriter::folderPicker()
{
    const QString prompt =
        QStringLiteral("Choose folder where program will create folder with folders with "
                       "shortcuts ^^");
    // The null string is how the script says that the dialog was cancelled, which the picker
    // returns as nullopt.
    m_ui.folderAnswers = {m_dir->path(), QString()};
    QCOMPARE(BrowseForFolder(m_boxes, "/start/here"), std::optional<QString>(m_dir->path()));
    QCOMPARE(BrowseForFolder(m_boxes, "/start/here"), std::nullopt);
    QCOMPARE(m_ui.records.size(), 2);
    for (const auto &record : m_ui.records) {
        QCOMPARE(record.kind, QStringLiteral("folder"));
        QCOMPARE(record.text, prompt);
        QCOMPARE(record.extra, QStringLiteral("/start/here"));
    }
}

void tst_folderwriter::filePicker()
{
    const QString key = QStringLiteral("Last HTML File Directory");
    {
        SettingsStore store;
        store.write(QString(), key, QStringLiteral("/remembered"));

        // Cancel: nothing changes, the typed name goes to the dialog unchanged.
        QCOMPARE(BrowseForFile(m_boxes, "typed.htm", store), std::nullopt);
        QCOMPARE(store.read(QString(), key).toString(), QStringLiteral("/remembered"));

        const QString chosen = m_dir->filePath("sub/Bookmarks.HTML");
        m_ui.fileAnswers = {chosen};
        QCOMPARE(BrowseForFile(m_boxes, "typed.htm", store), std::optional<QString>(chosen));
    }
    QCOMPARE(SettingsStore().read(QString(), key).toString(), m_dir->filePath("sub"));

    QCOMPARE(m_ui.records.size(), 2);
    for (const auto &record : m_ui.records) {
        QCOMPARE(record.kind, QStringLiteral("file"));
        QCOMPARE(record.text, QStringLiteral("typed.htm"));
        QCOMPARE(record.extra, QStringLiteral("/remembered"));
        QCOMPARE(record.detail,
                 QStringLiteral("HTML files (*.html *.htm);;JSON (*.json);;All files (*)"));
    }
}

void tst_folderwriter::fileFilterMatchesAnyCase()
{
    // The filter reads as users write the names; Qt's own dialog takes every case of them.
    const QString filter = qtFileFilter("HTML files|*.html;*.htm|All files|*.*");
    QCOMPARE(filter, QStringLiteral("HTML files (*.html *.htm);;All files (*)"));
    const QTemporaryDir dir(m_dir->filePath("filter-XXXXXX"));
    for (const char *name : {"a.htm", "b.HTML", "c.Htm", "d.hTmL", "e.txt", "f.htmx", "g"})
        writeFile(dir.filePath(name), "");

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(filter);
    dialog.setDirectory(dir.path());
    auto *model = dialog.findChild<QFileSystemModel *>();
    QVERIFY(model);
    const auto shown = [&] {
        QStringList names;
        const QModelIndex root = model->index(dir.path());
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
        names.sort();
        return names;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), (QStringList{"a.htm", "b.HTML", "c.Htm", "d.hTmL"}), 10000);
}

LW_TEST_MAIN(tst_folderwriter)
#include "tst_folderwriter.moc"
