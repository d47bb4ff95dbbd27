/*
 * Runs the platform helpers against real files, links, pipes, processes and a private D-Bus
 * daemon, and compares results, error texts and what is left on disk. Most cases are tables: a
 * function ending in _data fills the rows, and QtTest calls the function of the same name once for
 * each row. Tests that touch files build their own temporary folder, so rows do not see each
 * other's files. The process environment is shared by all of them, so the tests that change PATH,
 * the display variables or the bus address put them back through scope guards, which also run when
 * a check fails and returns early.
 */
#include "FileHelpers.h"
#include "LateProbe.h"
#include "TestMain.h"

#include "common/txStrings.h"
#include "platform/Activation.h"
#include "platform/AtomicFile.h"
#include "platform/DisplayPlatforms.h"
#include "platform/FolderHandle.h"
#include "platform/PlatformError.h"
#include "platform/ReadFile.h"
#include "platform/Shell.h"
#include "platform/StartupGuard.h"
#include "platform/VolumeTrash.h"
#include "platform/txSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The desktop's file manager as org.freedesktop.FileManager1 has it: records what it shows.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Kept apart from the selected items, so that a test can tell opening a folder from pointing
    // at it inside its parent.
    QStringList shown;    // folders opened
    QStringList selected; // items shown selected in their parent

public slots:
    // QtDBus derives the D-Bus method name and signature from the slot, so the name and the two
    // parameters (a string list and a string) must stay as the interface has them. A changed
    // parameter would make the caller's method unknown on the bus.
    void ShowFolders(const QStringList &uris, const QString &) { shown << uris; }
    void ShowItems(const QStringList &uris, const QString &) { selected << uris; }
};

// QtTest finds the tests through the private slots and runs them in the order declared here. A
// slot missing from this section would compile but not run.
class tst_platform : public QObject
{
    Q_OBJECT

private slots:
    void staleCopiesOfOursOnly();
    void openInDesktop_data();
    void openInDesktop();
    void buildFileName_data();
    void buildFileName();
    void removeBackslashAndFilePath_data();
    void removeBackslashAndFilePath();
    void existence();
    void readFileBounded_data();
    void readFileBounded();
    void volumeTrash_data();
    void volumeTrash();
    void specialFolders();
    void hexAndRandom();
    void trim();
    void startupGuard();
    void bringForward_data();
    void bringForward();
    void displayPlatforms_data();
    void displayPlatforms();
    void lateLibrary_data();
    void lateLibrary();
};

void tst_platform::buildFileName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/a/b"
                           << "c.URL"
                           << "/a/b/c.URL";
    QTest::newRow("trailing separator") << "/a/b/"
                                        << "c"
                                        << "/a/b/c";
    // However many separators meet at the joint, one remains: two from the folder and two from the
    // name still give "/a/b/c.URL" without its extension, that is "/a/b/c".
    QTest::newRow("many separators") << "/a/b//"
                                     << "//c"
                                     << "/a/b/c";
    QTest::newRow("root") << "/"
                          << "c"
                          << "/c";
    // An empty folder must add no separator, because "/c" would turn a relative name into one at
    // the root.
    QTest::newRow("empty folder") << ""
                                  << "c"
                                  << "c";
    // Dots before the extension belong to the name and stay as they are; the join does not tidy
    // the name.
    QTest::newRow("name with dots") << "/a"
                                    << "Log in....URL"
                                    << "/a/Log in....URL";
    // Separators are dropped at the joint, not inside the name, so a name may carry subfolders.
    QTest::newRow("nested name") << "/a"
                                 << "x/y"
                                 << "/a/x/y";
}

void tst_platform::buildFileName()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(txBuildFileName(folder, name), expected);
}

void tst_platform::removeBackslashAndFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("withoutSeparator");
    QTest::addColumn<QString>("folderPart");
    QTest::newRow("file") << "/a/b.html"
                          << "/a/b.html"
                          << "/a";
    // The folder part is what stands before the last separator, so a path ending in one gives the
    // folder itself, "/a/b", and not its parent "/a".
    QTest::newRow("folder with separator") << "/a/b/"
                                           << "/a/b"
                                           << "/a/b";
    // Cutting at the last separator would leave nothing here; the root has to come back as "/" so
    // that it is not taken for a bare name, whose folder part is empty.
    QTest::newRow("root file") << "/b.html"
                               << "/b.html"
                               << "/";
    // The root's separator is the whole path, so it is kept although it trails.
    QTest::newRow("root") << "/"
                          << "/"
                          << "/";
    QTest::newRow("bare name") << "b.html"
                               << "b.html"
                               << "";
}

void tst_platform::removeBackslashAndFilePath()
{
    QFETCH(QString, path);
    QFETCH(QString, withoutSeparator);
    QFETCH(QString, folderPart);
    QCOMPARE(txRemoveBackslash(path), withoutSeparator);
    QCOMPARE(txGetFilePath(path), folderPart);
}

void tst_platform::existence()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    // The temporary QFile creates the file and closes it at the end of this statement, which
    // leaves an empty file for the checks below.
    QFile(file).open(QIODevice::WriteOnly);
    const QString deep = dir.filePath(QStringLiteral("x/y/z"));

    QVERIFY(txIsDirectoryExist(dir.path()));
    QVERIFY(!txIsDirectoryExist(file));
    QVERIFY(!txIsDirectoryExist(QString()));
    QVERIFY(txIsFileOrDirectoryExist(file));
    QVERIFY(txIsFileOrDirectoryExist(dir.path()));
    // Neither the last folder nor its parents x and x/y are there yet, so the creation below has
    // three levels to make.
    QVERIFY(!txIsFileOrDirectoryExist(deep));

    QVERIFY(txCreateComplexDirectory(deep));
    QVERIFY(txIsDirectoryExist(deep));
    QVERIFY(txCreateComplexDirectory(deep)); // existing counts as success
    // A parent that is a regular file makes this fail for root too, where a test by permissions
    // would not.
    QVERIFY(!txCreateComplexDirectory(file + QStringLiteral("/sub")));
    QVERIFY(!txCreateComplexDirectory(QString()));
}

void tst_platform::readFileBounded_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the path
    QTest::addColumn<qint64>("maxBytes");
    // An int and not the Kind itself, so that -1 can stand for a read without an error.
    QTest::addColumn<int>("fault"); // -1: read whole
    QTest::addColumn<QString>("why");
    using Kind = ReadFileError::Kind;
    // The bound is inclusive: the 8 bytes of the test content pass with a bound of 8 and are
    // refused with 7.
    QTest::newRow("at the bound") << "file" << qint64(8) << -1 << "";
    QTest::newRow("empty") << "empty" << qint64(8) << -1 << "";
    QTest::newRow("one byte over")
        << "file" << qint64(7) << int(Kind::TooLarge) << "the file is larger than 7 bytes";
    // The file has 64 * 1024 + 1 = 65537 bytes, one too many. The row also fixes the wording: a
    // bound of 65536 is told as 64 KiB, one of 7 in bytes.
    QTest::newRow("over 64 KiB") << "big" << qint64(64 * 1024) << int(Kind::TooLarge)
                                 << "the file is larger than 64 KiB";
    QTest::newRow("missing") << "missing" << qint64(8) << int(Kind::Missing) << "no such file";
    // The link itself exists but its target does not, and that must read as a missing file and not
    // as some other failure.
    QTest::newRow("dangling link")
        << "dangling" << qint64(8) << int(Kind::Missing) << "no such file";
    QTest::newRow("folder") << "folder" << qint64(8) << int(Kind::Folder) << "it is a folder";
    // A plain blocking open of a pipe for reading waits until a writer comes, so an error in this
    // case would show as a test that hangs and not as one that fails.
    QTest::newRow("pipe without a writer")
        << "fifo" << qint64(8) << int(Kind::NotRegular) << "it is not a regular file";
    // /dev/zero has no end of file, so it must be refused for what it is before its content is
    // read.
    QTest::newRow("device") << "device" << qint64(8) << int(Kind::NotRegular)
                            << "it is not a regular file";
    // Root reads files whatever their mode, so as root the read would succeed and the row is left
    // out. The expected text is the system's English wording of the error.
    if (::geteuid() != 0)
        QTest::newRow("unreadable")
            << "unreadable" << qint64(8) << int(Kind::Failed) << "Permission denied";
}

void tst_platform::readFileBounded()
{
    QFETCH(QString, kind);
    QFETCH(qint64, maxBytes);
    QFETCH(int, fault);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("f"));
    // The length is given because of the zero byte: without it the array would end after "a". The
    // zero, the CR LF pair and the 0xff byte show any text conversion on the way.
    const QByteArray content("a\0b\r\nc\xff\n", 8);
    if (kind == QLatin1String("file") || kind == QLatin1String("unreadable"))
        writeFile(path, content);
    else if (kind == QLatin1String("empty"))
        writeFile(path, QByteArray());
    else if (kind == QLatin1String("big"))
        writeFile(path, QByteArray(64 * 1024 + 1, 'x'));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("f")));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("device"))
        path = QStringLiteral("/dev/zero");
    // The mode is taken away after the writing above, and leaves the owner write access but no
    // read access.
    if (kind == QLatin1String("unreadable"))
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));

    // Two kinds of row have no fault, "file" and "empty", so whatever is not "file" is expected to
    // be empty here.
    if (fault < 0) {
        QCOMPARE(readFile(path, maxBytes), kind == QLatin1String("file") ? content : QByteArray());
        return;
    }
    try {
        readFile(path, maxBytes);
        QFAIL("no error");
    } catch (const ReadFileError &error) {
        QCOMPARE(int(error.kind()), fault);
        // The whole text is compared, so the path has to appear in quotes as it was passed in,
        // followed by the reason.
        QCOMPARE(error.detail(), QStringLiteral("Cannot read \"%1\": %2").arg(path, why));
    }
}

void tst_platform::volumeTrash_data()
{
    // What stands at the volume's top before the move: a list of "name kind" entries, kind
    // one of own0700, own0755, his0700, sticky (a 01777 folder), plain (0777), link (to a
    // folder of the user's that would pass). $uid stands for the user's number.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("trash");  // where the item goes; empty: refused
    QTest::addColumn<QString>("reason"); // why it is refused
    QTest::newRow("nothing yet: .Trash-$uid made") << QStringList() << ".Trash-$uid"
                                                   << "";
    QTest::newRow("the user's own 0700 .Trash-$uid")
        << QStringList{".Trash-$uid own0700"} << ".Trash-$uid"
        << "";
    QTest::newRow("his .Trash-$uid") << QStringList{".Trash-$uid his0700"} << ""
                                     << "it belongs to another user";
    // The folder directly at the volume's top must have exactly the mode 0700; being the user's
    // own is not enough.
    QTest::newRow("a 0755 .Trash-$uid") << QStringList{".Trash-$uid own0755"} << ""
                                        << "its mode is 0755, not 0700";
    QTest::newRow(".Trash-$uid a link to a 0700 folder") << QStringList{".Trash-$uid link"} << ""
                                                         << "it is a symbolic link";
    QTest::newRow("sticky .Trash: $uid made in it") << QStringList{".Trash sticky"} << ".Trash/$uid"
                                                    << "";
    // Inside a sticky .Trash the same 0755 mode is accepted, unlike for .Trash-$uid above.
    QTest::newRow("sticky .Trash with the user's $uid")
        << QStringList{".Trash sticky", ".Trash/$uid own0755"} << ".Trash/$uid"
        << "";
    // A bad folder inside .Trash is not an error yet: the search goes on to .Trash-$uid, which is
    // then made.
    QTest::newRow("sticky .Trash with his $uid: .Trash-$uid instead")
        << QStringList{".Trash sticky", ".Trash/$uid his0700"} << ".Trash-$uid"
        << "";
    QTest::newRow(".Trash not sticky: .Trash-$uid instead")
        << QStringList{".Trash plain"} << ".Trash-$uid"
        << "";
    QTest::newRow(".Trash a link: .Trash-$uid instead")
        << QStringList{".Trash link"} << ".Trash-$uid"
        << "";
    // When both places fail, the reason given is that of the last one tried, .Trash-$uid, and not
    // that of .Trash.
    QTest::newRow("no usable trash at all")
        << QStringList{".Trash plain", ".Trash-$uid his0700"} << ""
        << "it belongs to another user";
}

// A volume's trash is the user's alone: another user's folder, a link or one that others
// can open is never used, and the item then stays where it was.
void tst_platform::volumeTrash()
{
    QFETCH(QStringList, before);
    QFETCH(QString, trash);
    QFETCH(QString, reason);
    const QString uid = QString::number(::geteuid());
    trash.replace(QStringLiteral("$uid"), uid);
    QTemporaryDir top;
    QTemporaryDir elsewhere;
    // Each entry is a copy, because $uid is replaced in it while the row's own list stays as it
    // was.
    for (QString entry : before) {
        entry.replace(QStringLiteral("$uid"), uid);
        const QString name = entry.section(QLatin1Char(' '), 0, 0);
        const QString kind = entry.section(QLatin1Char(' '), 1);
        const QString path = top.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        if (kind == QLatin1String("link")) {
            // Behind the link, a folder that would pass as the real one.
            const QString target = elsewhere.filePath(name);
            QVERIFY(QDir().mkpath(target));
            // The target gets the mode the real folder would need, 01777 for .Trash and 0700 for
            // .Trash-$uid, so that being a link is the one thing wrong with it.
            QVERIFY(::chmod(QFile::encodeName(target).constData(),
                            name == QLatin1String(".Trash") ? 01777 : 0700) == 0);
            QVERIFY(QFile::link(target, path));
            continue;
        }
        QVERIFY(QDir().mkpath(path));
        const int mode = kind == QLatin1String("sticky")        ? 01777
                         : kind == QLatin1String("plain")       ? 0777
                         : kind.endsWith(QLatin1String("0755")) ? 0755
                                                                : 0700;
        // The mode is set by a separate chmod because the one mkpath gives is cut by the umask:
        // with 022 a folder meant to be 0777 would become 0755.
        QVERIFY(::chmod(encoded.constData(), mode_t(mode)) == 0);
        // 65534 serves as the other user; it has to differ from the number of the user who runs
        // the test, and that is root here. Without root the whole row is skipped.
        if (kind.startsWith(QLatin1String("his"))) {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user here");
            QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
        }
    }
    const QString item = top.filePath(QStringLiteral("Links"));
    QVERIFY(QDir().mkpath(item + QStringLiteral("/blog")));
    // A file two levels down shows that the move takes the whole tree and not just the top folder.
    writeFile(item + QStringLiteral("/blog/a.URL"), "old");
    // The top folder as the other user could find it: his folders inside are not touched.
    auto entries = [&] {
        QStringList all;
        // Hidden is needed because the trash folders begin with a dot. Links are listed but not
        // entered, as FollowSymlinks is not given, so the folder behind a link stays out of the
        // list.
        QDirIterator it(top.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << QDir(top.path()).relativeFilePath(it.next());
        all.sort();
        return all;
    };
    const QStringList atFirst = entries();

    if (trash.isEmpty()) {
        try {
            moveToVolumeTrash(item, top.path());
            QFAIL("moved");
        } catch (const PlatformError &error) {
            QCOMPARE(error.detail(),
                     QStringLiteral("the trash folder \"%1\" of its volume cannot be used: %2")
                         .arg(top.filePath(QStringLiteral(".Trash-") + uid), reason));
        }
        // A refused move must leave no trace: a trash folder or an info file made before the
        // refusal would show as an extra entry.
        QCOMPARE(entries(), atFirst);
        QCOMPARE(readFile(item + QStringLiteral("/blog/a.URL")), QByteArray("old"));
        return;
    }
    // Asked first on its own: the folder named here must be the one the move below really uses.
    QCOMPARE(volumeTrashFolder(top.path()), top.filePath(trash));
    const QString landed = moveToVolumeTrash(item, top.path());
    QCOMPARE(landed, top.filePath(trash + QStringLiteral("/files/Links")));
    QVERIFY(!QFileInfo::exists(item));
    // What is new must lie in the chosen trash. With .Trash not sticky and .Trash-1000 chosen, for
    // example, a new .Trash/1000 would fail here, so a rejected folder gains nothing.
    for (const QString &entry : entries()) {
        if (!atFirst.contains(entry))
            QVERIFY2(entry.startsWith(trash + QLatin1Char('/')) || entry == trash ||
                         (trash.startsWith(QLatin1String(".Trash/")) && entry == ".Trash"),
                     qPrintable(entry));
    }
    // The other way round: of what stood there before, nothing but the moved item and its content
    // may be gone.
    for (const QString &entry : atFirst) {
        if (!entries().contains(entry))
            QVERIFY2(entry.startsWith(QLatin1String("Links")), qPrintable(entry));
    }
    QCOMPARE(readFile(landed + QStringLiteral("/blog/a.URL")), QByteArray("old"));
    const QByteArray info = readFile(top.filePath(trash + QStringLiteral("/info/Links.trashinfo")));
    // The path is written relative to the volume's top, "Links" and not the full path, so it still
    // holds when the volume is mounted elsewhere. The date changes with each run, so the check
    // stops before its value.
    QVERIFY2(info.startsWith("[Trash Info]\nPath=Links\nDeletionDate="), info.constData());
    struct stat folder = {};
    // lstat and not stat, so that a link to a folder would fail the S_ISDIR check instead of being
    // followed.
    QVERIFY(::lstat(QFile::encodeName(top.filePath(trash)).constData(), &folder) == 0);
    QVERIFY(S_ISDIR(folder.st_mode));
    QCOMPARE(folder.st_uid, ::geteuid());
    // The mask 07777 takes in the sticky and set-id bits, so the mode must be 0700 and nothing
    // more. A folder inside .Trash is not checked, since a 0755 one is accepted there.
    if (trash.startsWith(QLatin1String(".Trash-")))
        QCOMPARE(int(folder.st_mode & 07777), 0700);
    // A second item of that name goes beside the first.
    QVERIFY(QDir().mkpath(item));
    // The item was moved away, so an empty one is made anew. The first "Links" still lies in the
    // trash, and the second must get a new name and not replace it or merge into it.
    QCOMPARE(moveToVolumeTrash(item, top.path()),
             top.filePath(trash + QStringLiteral("/files/Links.1")));
}

void tst_platform::specialFolders()
{
    // The expected paths come from the environment of this run, so the test needs HOME and
    // XDG_DATA_HOME set to say something.
    const QString home = qEnvironmentVariable("HOME");
    QCOMPARE(txGetSpecialFolder(CSIDL_DESKTOP), home + QStringLiteral("/Desktop"));
    QCOMPARE(txGetSpecialFolder(CSIDL_APPDATA), qEnvironmentVariable("XDG_DATA_HOME"));
    // A number without a folder must throw; an empty path would be joined with a file name and end
    // up relative to the current folder.
    QVERIFY_THROWS_EXCEPTION(PlatformError, txGetSpecialFolder(5));
}

void tst_platform::hexAndRandom()
{
    // Two digits in upper case, with a leading zero for values below 16.
    QCOMPARE(txHex1(0), QStringLiteral("00"));
    QCOMPARE(txHex1(10), QStringLiteral("0A"));
    QCOMPARE(txHex1(255), QStringLiteral("FF"));
    bool sawLow = false, sawHigh = false;
    // With even odds, a given value out of 256 is missed in 5000 draws with a chance of
    // (255/256)^5000, about 3 in a billion, so the check of both bounds below does not fail by
    // chance in practice.
    for (int i = 0; i < 5000; ++i) {
        const int value = txGetRnd(0, 255);
        QVERIFY(value >= 0 && value <= 255);
        sawLow |= value == 0;
        sawHigh |= value == 255;
    }
    QVERIFY(sawLow && sawHigh); // both bounds are reachable
}

void tst_platform::trim()
{
    QCOMPARE(txTrimEx(QStringLiteral("  a b \t\r\n")), QStringLiteral("a b"));
    // Qt compares a null and an empty string as equal, so either result passes.
    QCOMPARE(txTrimEx(QStringLiteral("   ")), QString());
}

void tst_platform::startupGuard()
{
    const QString guid = QStringLiteral("{TEST-GUARD}");
    {
        StartupGuard first;
        QVERIFY(first.startCheck(guid));
        StartupGuard second;
        // Both guards live in one process, so the lock must keep out a second object and not just
        // a second process. The record locks of fcntl would let this one through.
        QVERIFY(!second.startCheck(guid));
    }
    StartupGuard again; // the first one's lock went with it
    QVERIFY(again.startCheck(guid));
    // The lock file belongs in the user's runtime folder, so that two users with the same guid do
    // not shut each other out.
    QVERIFY(StartupGuard::lockFilePath(guid).startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
}

void tst_platform::bringForward_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("hidden") << "hidden";
    QTest::newRow("minimized") << "minimized";
    QTest::newRow("behind another") << "behind";
}

void tst_platform::bringForward()
{
    QFETCH(QString, state);
    QWidget window;
    QWidget other;
    // The hidden state has no branch: a widget that was not shown is hidden already.
    if (state == QLatin1String("minimized")) {
        window.showMinimized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    } else if (state == QLatin1String("behind")) {
        window.show();
        other.show();
        other.activateWindow();
        // Without this wait the other window could still become active later, after BringForward,
        // and take the focus back.
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

    BringForward(&window, {{QStringLiteral("activation-token"), QStringLiteral("token-1")}});
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    // The window system grants activation later, through events, so this waits while the two
    // states above are checked at once.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // A token used up here must not reach a browser that we start later.
    QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
}

// X11 first where both are there: Qt's xcb platform is the one this program is tried on.
void tst_platform::displayPlatforms_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platforms");
    QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray();
    // Each platform name carries its own semicolon, so the row with both is simply the two joined.
    QTest::newRow("X11") << QByteArray(":5") << QByteArray() << QByteArray("xcb;");
    QTest::newRow("Wayland") << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland;");
    QTest::newRow("both") << QByteArray(":5") << QByteArray("wayland-0")
                          << QByteArray("xcb;wayland;");
}

void tst_platform::displayPlatforms()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, platforms);
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    const QByteArray oldWayland = qgetenv("WAYLAND_DISPLAY");
    // Set up before the first change, since a failing QCOMPARE leaves the function at once.
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] :
             {std::pair{"DISPLAY", oldDisplay}, std::pair{"WAYLAND_DISPLAY", oldWayland}}) {
            // qgetenv gives a null array for an unset variable and an empty one for a variable set
            // to nothing, so each goes back to the state it had.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    });
    // An empty variable names no display, as an unset one.
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", wayland);
    QCOMPARE(sessionDisplayPlatforms(), platforms);
}

// A folder opens in the file manager, a file (the bookmark file) with its own program.
void tst_platform::openInDesktop_data()
{
    QTest::addColumn<bool>("folder");      // else a file
    QTest::addColumn<bool>("fileManager"); // on a private session bus
    QTest::addColumn<QString>("opener");   // xdg-open's script; empty: none on the PATH
    QTest::addColumn<bool>("shown");
    // The fake xdg-open would fail here, so success proves that the file manager was asked and its
    // answer was enough.
    QTest::newRow("folder, file manager") << true << true << "exit 1" << true;
    QTest::newRow("folder, no file manager, xdg-open opens") << true << false << "exit 0" << true;
    QTest::newRow("folder, no file manager, xdg-open finds nothing")
        << true << false << "exit 3" << false;
    // An opener may run as long as the program it starts, so one that has not ended yet counts as
    // success and must not hold up the caller for its ten seconds.
    QTest::newRow("folder, no file manager, xdg-open still busy")
        << true << false << "sleep 10" << true;
    QTest::newRow("folder, neither") << true << false << "" << false;
    // The file manager is there but must not be used for a file; the recorded call of xdg-open
    // shows who got it.
    QTest::newRow("file, file manager there") << false << true << "exit 0" << true;
    QTest::newRow("file, xdg-open finds nothing") << false << true << "exit 3" << false;
    QTest::newRow("file, no xdg-open") << false << true << "" << false;
}

void tst_platform::openInDesktop()
{
    QFETCH(bool, folder);
    QFETCH(bool, fileManager);
    QFETCH(QString, opener);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target =
        dir.filePath(folder ? QStringLiteral("Links") : QStringLiteral("bookmarks.html"));
    if (folder)
        QVERIFY(QDir().mkpath(target));
    else
        writeFile(target, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n");

    const QByteArray path = qgetenv("PATH");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Both variables are restored however the test ends, because later tests and processes started
    // by them share this environment.
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    });
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    if (!opener.isEmpty()) {
        QFile script(dir.filePath(QStringLiteral("bin/xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script notes its argument beside itself first and then runs the row's line, so the
        // note is there even when that line fails or sleeps.
        script.write("#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/opened\"\n" + opener.toUtf8() +
                     "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Only the fake opener, and the shell it needs.
    qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))) + ":/bin:/usr/bin");
    // The system folders could hold a real xdg-open, so without a fake one they are left out of
    // the PATH. In the other rows the fake one is found first.
    if (opener.isEmpty())
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))));

    QProcess daemon;
    FakeFileManager manager;
    const QString busName = QStringLiteral("tst-file-manager");
    // Declared after the daemon and the manager, so it runs before they are destroyed: the
    // connection is closed while the object registered on it is still alive, and the daemon goes
    // last.
    const auto leave = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(busName);
        daemon.kill();
        daemon.waitForFinished();
    });
    if (fileManager) {
        // The folders are given by name because the PATH was narrowed above and may no longer
        // contain them.
        const QString program =
            QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"), {"/usr/bin", "/bin"});
        if (program.isEmpty())
            QSKIP("dbus-daemon is not installed");
        // With --nofork the daemon stays our child, so the kill above reaches it. It prints its
        // address on standard output, which is read below.
        daemon.start(program, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                               "--address=unix:path=" + dir.filePath(QStringLiteral("bus"))});
        // The first output means that the address is known; connecting earlier could find no bus.
        QVERIFY(daemon.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QDBusConnection connection = QDBusConnection::connectToBus(address, busName);
        // The object is registered before the service name, so a caller that sees the name on the
        // bus also finds the object behind it.
        QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    } else {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // The leading :: is needed, because inside the class the plain name means this test slot.
    QCOMPARE(::openInDesktop(target), shown);
    // Never the parent with the item selected.
    QCOMPARE(manager.selected, QStringList());
    // The file manager gets a file URL, xdg-open the plain path; trimmed() removes the line end
    // that echo adds. Rows with neither a file manager in use nor an opener have no record to
    // check.
    if (fileManager && folder)
        QCOMPARE(manager.shown, QStringList{QUrl::fromLocalFile(target).toString()});
    else if (!opener.isEmpty())
        QCOMPARE(readFile(dir.filePath(QStringLiteral("bin/opened"))).trimmed(),
                 QFile::encodeName(target));
}

// A library is loaded only when it is one of this build's and lies where only root or the
// user could have put it.
void tst_platform::lateLibrary_data()
{
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("throughTmp"); // the library's name is a link into a copy below /tmp
    QTest::addColumn<QString>("refused"); // the reason, with %1 for the library's path
    QTest::newRow("this build's") << "ours" << false << "";
    // A wrong version and a wrong table size are told with the same words; the two rows are apart
    // so that each check is tried alone.
    QTest::newRow("another ABI version")
        << "other_abi" << false << "%1 is of another build of the program";
    QTest::newRow("another table size")
        << "other_size" << false << "%1 is of another build of the program";
    // /tmp is sticky: a folder of ours there stays ours, one of another user is his.
    QTest::newRow("a link into our folder below /tmp") << "ours" << true << "";
    // %2 stands for the folder behind the link: the refusal must name the folder at fault and not
    // the library's path.
    QTest::newRow("a link into his folder below /tmp")
        << "ours" << true << "%2 belongs to another user";
}

void tst_platform::lateLibrary()
{
    QFETCH(QString, probe);
    QFETCH(bool, throughTmp);
    QFETCH(QString, refused);
    // The build tree stands for the installed folder; where it is not sound itself, nothing
    // here can load.
    const QString sound =
        LateLibrary::refusal(QStringLiteral(LW_PROBE_DIR "/liblate_probe_ours.so"));
    // Every row would be refused for the folder's sake and not for the reason under test, so the
    // test is skipped with that reason.
    if (!sound.isEmpty())
        QSKIP(qPrintable("the build folder is not sound: " + sound));
    // The layout lies inside the build folder checked above, so a refusal comes from the probe or
    // from what the link leads to.
    QTemporaryDir layout(QStringLiteral(LW_PROBE_DIR "/layout-XXXXXX"));
    QTemporaryDir elsewhere(QStringLiteral("/tmp/linkwright-probe-XXXXXX"));
    QVERIFY(layout.isValid() && elsewhere.isValid());
    const QString path = layout.filePath(QStringLiteral("liblinkwright-probe.so"));
    const QString source = QStringLiteral(LW_PROBE_DIR "/liblate_probe_%1.so").arg(probe);
    if (throughTmp) {
        const QString copy = elsewhere.filePath(QStringLiteral("liblinkwright-probe.so"));
        QVERIFY(QFile::copy(source, copy));
        // The name asked for lies in a sound folder while the file does not, so looking at the
        // name's own folder alone would miss the second case.
        QVERIFY(QFile::link(copy, path));
        if (refused.contains(QLatin1String("another user"))) {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            // Just the folder changes hands, not the copy in it: whoever owns the folder can
            // replace the file, and that is enough for a refusal.
            QCOMPARE(::chown(QFile::encodeName(elsewhere.path()).constData(), 65534, 65534), 0);
        }
    } else {
        QVERIFY(QFile::copy(source, path));
    }

    QString error;
    const auto *table = LateLibrary::tableAt<LateProbeTable>(path, "linkwright_probe", &error);
    if (refused.isEmpty()) {
        QVERIFY2(table, qPrintable(error));
        // Calling through the table shows that the module is really loaded and its layout fits,
        // not just that a pointer came back.
        QCOMPARE(table->answer(), 42);
    } else {
        QVERIFY(!table);
        // Replaced by hand because arg() gives its first value to the lowest number present, which
        // in the last row is %2, and the library's path would land there.
        QCOMPARE(error, QString(refused)
                            .replace(QLatin1String("%1"), path)
                            .replace(QLatin1String("%2"), elsewhere.path()));
    }
}

// What a killed writer of ours left beside a target goes at its next write: only our own
// pattern, only our own, and none that a writer at work still holds.
void tst_platform::staleCopiesOfOursOnly()
{
    QTemporaryDir dir;
    // Writes a leftover under the given name and returns its full path, for the cases that go on
    // to lock it or give it away.
    const auto plant = [&](const QString &name) {
        writeFile(dir.filePath(name), "left over");
        return dir.filePath(name);
    };
    plant(QStringLiteral(".bookmarks.html.k3x9q0.tmp"));   // ours, its writer killed
    plant(QStringLiteral(".bookmarks.html.K3X9.tmp"));     // not a name we give
    plant(QStringLiteral(".bookmarks.html.k3x9.tmp.bak")); // nor this
    plant(QStringLiteral(".other.html.k3x9.tmp"));         // another target's
    const QString held = plant(QStringLiteral(".bookmarks.html.held1.tmp"));
    // A flock belongs to the open file and not to the process, so this second descriptor keeps our
    // own writer out just as one in another process would.
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0);
    const auto release = qScopeGuard([&] { ::close(holder); });
    // Of the planted names just .bookmarks.html.k3x9q0.tmp is missing here; bookmarks.html is the
    // file the write itself makes.
    QStringList kept{".bookmarks.html.K3X9.tmp", ".bookmarks.html.held1.tmp",
                     ".bookmarks.html.k3x9.tmp.bak", ".other.html.k3x9.tmp", "bookmarks.html"};
    if (::geteuid() == 0) { // another user's copy, which only root can plant here
        const QString theirs = plant(QStringLiteral(".bookmarks.html.their5.tmp"));
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0);
        kept << QStringLiteral(".bookmarks.html.their5.tmp");
    }
    kept.sort();

    writeFileAtomically(dir.filePath(QStringLiteral("bookmarks.html")), QByteArray("new"), false);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("bookmarks.html"))), QByteArray("new"));
    // Hidden is needed to see names that begin with a dot. Both lists go through the same sort,
    // since entryList has an order of its own.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, kept);

    // The same for the folders a killed folder write left.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral(".Links.ab12.partial/Blog/x"))));
    // Filled with a subfolder and a file, so that the removal has to clear a whole tree; removing
    // an empty folder would not do.
    writeFile(dir.filePath(QStringLiteral(".Links.ab12.partial/Blog/Web.URL")), "[x]");
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral(".Links.cd34.partial"))));
    // Has to stay alive past the removal below, as it stands for a writer still at work in this
    // folder.
    FolderHandle busy = FolderHandle::open(dir.filePath(QStringLiteral(".Links.cd34.partial")));
    busy.holdAsWriter();
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere/keep"))));
    // A link whose name fits the pattern: followed, it would cost the user the content of the
    // folder it points to.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")),
                        dir.filePath(QStringLiteral(".Links.ef56.partial"))));
    // The filter accepts all three .Links names, so the busy folder and the link must be spared by
    // removeStaleFolders itself and not by their names.
    FolderHandle::removeStaleFolders(dir.path(), [](const QString &name) {
        return name.startsWith(QLatin1String(".Links.")) &&
               name.endsWith(QLatin1String(".partial"));
    });
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral(".Links.ab12.partial"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".Links.cd34.partial"))).isDir());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".Links.ef56.partial"))).isSymLink());
    // The folder behind the link must still have its content, not just the link its place.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere/keep"))));
}

// The moc include below must stay: the classes with Q_OBJECT are declared in this .cpp, and their
// meta-object code, through which QtTest and QtDBus find the slots, is compiled in there.
LW_TEST_MAIN(tst_platform)
#include "tst_platform.moc"
