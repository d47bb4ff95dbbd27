#include "FileHelpers.h"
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
#include "platform/txSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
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
    QStringList shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};

class tst_platform : public QObject
{
    Q_OBJECT

private slots:
    void staleCopiesOfOursOnly();
    void showInFileManager_data();
    void showInFileManager();
    void buildFileName_data();
    void buildFileName();
    void removeBackslashAndFilePath_data();
    void removeBackslashAndFilePath();
    void existence();
    void readFileBounded_data();
    void readFileBounded();
    void specialFolders();
    void hexAndRandom();
    void trim();
    void startupGuard();
    void bringForward_data();
    void bringForward();
    void displayPlatforms_data();
    void displayPlatforms();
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
    QTest::newRow("many separators") << "/a/b//"
                                     << "//c"
                                     << "/a/b/c";
    QTest::newRow("root") << "/"
                          << "c"
                          << "/c";
    QTest::newRow("empty folder") << ""
                                  << "c"
                                  << "c";
    QTest::newRow("name with dots") << "/a"
                                    << "Log in....URL"
                                    << "/a/Log in....URL";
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
    QTest::newRow("folder with separator") << "/a/b/"
                                           << "/a/b"
                                           << "/a/b";
    QTest::newRow("root file") << "/b.html"
                               << "/b.html"
                               << "/";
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
    QFile(file).open(QIODevice::WriteOnly);
    const QString deep = dir.filePath(QStringLiteral("x/y/z"));

    QVERIFY(txIsDirectoryExist(dir.path()));
    QVERIFY(!txIsDirectoryExist(file));
    QVERIFY(!txIsDirectoryExist(QString()));
    QVERIFY(txIsFileExist(file));
    QVERIFY(!txIsFileExist(dir.path()));
    QVERIFY(txIsFileOrDirectoryExist(file));
    QVERIFY(txIsFileOrDirectoryExist(dir.path()));
    QVERIFY(!txIsFileOrDirectoryExist(deep));

    QVERIFY(txCreateComplexDirectory(deep));
    QVERIFY(txIsDirectoryExist(deep));
    QVERIFY(txCreateComplexDirectory(deep)); // existing counts as success
    QVERIFY(!txCreateComplexDirectory(file + QStringLiteral("/sub")));
    QVERIFY(!txCreateComplexDirectory(QString()));
}

void tst_platform::readFileBounded_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the path
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("fault"); // -1: read whole
    QTest::addColumn<QString>("why");
    using Kind = ReadFileError::Kind;
    QTest::newRow("at the bound") << "file" << qint64(8) << -1 << "";
    QTest::newRow("empty") << "empty" << qint64(8) << -1 << "";
    QTest::newRow("one byte over")
        << "file" << qint64(7) << int(Kind::TooLarge) << "the file is larger than 7 bytes";
    QTest::newRow("over 64 KiB") << "big" << qint64(64 * 1024) << int(Kind::TooLarge)
                                 << "the file is larger than 64 KiB";
    QTest::newRow("missing") << "missing" << qint64(8) << int(Kind::Missing) << "no such file";
    QTest::newRow("dangling link")
        << "dangling" << qint64(8) << int(Kind::Missing) << "no such file";
    QTest::newRow("folder") << "folder" << qint64(8) << int(Kind::Folder) << "it is a folder";
    QTest::newRow("pipe without a writer")
        << "fifo" << qint64(8) << int(Kind::NotRegular) << "it is not a regular file";
    QTest::newRow("device") << "device" << qint64(8) << int(Kind::NotRegular)
                            << "it is not a regular file";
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
    if (kind == QLatin1String("unreadable"))
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));

    if (fault < 0) {
        QCOMPARE(readFile(path, maxBytes), kind == QLatin1String("file") ? content : QByteArray());
        return;
    }
    try {
        readFile(path, maxBytes);
        QFAIL("no error");
    } catch (const ReadFileError &error) {
        QCOMPARE(int(error.kind()), fault);
        QCOMPARE(error.detail(), QStringLiteral("Cannot read \"%1\": %2").arg(path, why));
    }
}

void tst_platform::specialFolders()
{
    const QString home = qEnvironmentVariable("HOME");
    QCOMPARE(txGetSpecialFolder(CSIDL_DESKTOP), home + QStringLiteral("/Desktop"));
    QCOMPARE(txGetSpecialFolder(CSIDL_APPDATA), qEnvironmentVariable("XDG_DATA_HOME"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, txGetSpecialFolder(5));
}

void tst_platform::hexAndRandom()
{
    QCOMPARE(txHex1(0), QStringLiteral("00"));
    QCOMPARE(txHex1(10), QStringLiteral("0A"));
    QCOMPARE(txHex1(255), QStringLiteral("FF"));
    bool sawLow = false, sawHigh = false;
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
    QCOMPARE(txTrimEx(QStringLiteral("   ")), QString());
}

void tst_platform::startupGuard()
{
    const QString guid = QStringLiteral("{TEST-GUARD}");
    {
        StartupGuard first;
        QVERIFY(first.startCheck(guid));
        StartupGuard second;
        QVERIFY(!second.startCheck(guid));
    }
    StartupGuard again; // the first one's lock went with it
    QVERIFY(again.startCheck(guid));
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
    if (state == QLatin1String("minimized")) {
        window.showMinimized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    } else if (state == QLatin1String("behind")) {
        window.show();
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

    BringForward(&window, {{QStringLiteral("activation-token"), QStringLiteral("token-1")}});
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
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
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] :
             {std::pair{"DISPLAY", oldDisplay}, std::pair{"WAYLAND_DISPLAY", oldWayland}}) {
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

void tst_platform::showInFileManager_data()
{
    QTest::addColumn<bool>("fileManager"); // on a private session bus
    QTest::addColumn<QString>("opener");   // xdg-open's script; empty: none on the PATH
    QTest::addColumn<bool>("shown");
    QTest::newRow("file manager") << true << "exit 1" << true;
    QTest::newRow("no file manager, xdg-open opens") << false << "exit 0" << true;
    QTest::newRow("no file manager, xdg-open finds nothing") << false << "exit 3" << false;
    QTest::newRow("no file manager, xdg-open still busy") << false << "sleep 10" << true;
    QTest::newRow("neither") << false << "" << false;
}

void tst_platform::showInFileManager()
{
    QFETCH(bool, fileManager);
    QFETCH(QString, opener);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Links"));
    QVERIFY(QDir().mkpath(target));

    const QByteArray path = qgetenv("PATH");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    });
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    if (!opener.isEmpty()) {
        QFile script(dir.filePath(QStringLiteral("bin/xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/opened\"\n" + opener.toUtf8() +
                     "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Only the fake opener, and the shell it needs.
    qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))) + ":/bin:/usr/bin");
    if (opener.isEmpty())
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))));

    QProcess daemon;
    FakeFileManager manager;
    const QString busName = QStringLiteral("tst-file-manager");
    const auto leave = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(busName);
        daemon.kill();
        daemon.waitForFinished();
    });
    if (fileManager) {
        const QString program =
            QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"), {"/usr/bin", "/bin"});
        if (program.isEmpty())
            QSKIP("dbus-daemon is not installed");
        daemon.start(program, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                               "--address=unix:path=" + dir.filePath(QStringLiteral("bus"))});
        QVERIFY(daemon.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QDBusConnection connection = QDBusConnection::connectToBus(address, busName);
        QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    } else {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    QCOMPARE(::showInFileManager(target), shown);
    if (fileManager)
        QCOMPARE(manager.shown, QStringList{QUrl::fromLocalFile(target).toString()});
    else if (!opener.isEmpty())
        QCOMPARE(readFile(dir.filePath(QStringLiteral("bin/opened"))).trimmed(),
                 QFile::encodeName(target));
}

// What a killed writer of ours left beside a target goes at its next write: only our own
// pattern, only our own, and none that a writer at work still holds.
void tst_platform::staleCopiesOfOursOnly()
{
    QTemporaryDir dir;
    const auto plant = [&](const QString &name) {
        writeFile(dir.filePath(name), "left over");
        return dir.filePath(name);
    };
    plant(QStringLiteral(".bookmarks.html.k3x9q0.tmp"));   // ours, its writer killed
    plant(QStringLiteral(".bookmarks.html.K3X9.tmp"));     // not a name we give
    plant(QStringLiteral(".bookmarks.html.k3x9.tmp.bak")); // nor this
    plant(QStringLiteral(".other.html.k3x9.tmp"));         // another target's
    const QString held = plant(QStringLiteral(".bookmarks.html.held1.tmp"));
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0);
    const auto release = qScopeGuard([&] { ::close(holder); });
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
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, kept);

    // The same for the folders a killed folder write left.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral(".Links.ab12.partial/Blog/x"))));
    writeFile(dir.filePath(QStringLiteral(".Links.ab12.partial/Blog/Web.URL")), "[x]");
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral(".Links.cd34.partial"))));
    FolderHandle busy = FolderHandle::open(dir.filePath(QStringLiteral(".Links.cd34.partial")));
    busy.holdAsWriter();
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere/keep"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")),
                        dir.filePath(QStringLiteral(".Links.ef56.partial"))));
    FolderHandle::removeStaleFolders(dir.path(), [](const QString &name) {
        return name.startsWith(QLatin1String(".Links.")) &&
               name.endsWith(QLatin1String(".partial"));
    });
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral(".Links.ab12.partial"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".Links.cd34.partial"))).isDir());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".Links.ef56.partial"))).isSymLink());
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere/keep"))));
}

LW_TEST_MAIN(tst_platform)
#include "tst_platform.moc"
