// What the disk, the history files and a hostile server can do to the program, through the
// real window where a user would see it. Full-disk cases run in a child process of this
// binary with a small file size limit.
#include "CreateRun.h"
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "StoredState.h"
#include "TestMain.h"

#include "app/frmMain.h"
#include "common/IniFile.h"
#include "common/MessageBoxes.h"
#include "common/TextFile.h"
#include "common/txStrings.h"
#include "history/CHistory.h"
#include "links/BuildLinkTree.h"
#include "platform/PlatformError.h"
#include "platform/Signals.h"
#include "writers/BookmarkWriter.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Has to be the name under which the window keeps one of its histories, because brokenHistoryFile
// spoils this file and then expects the window to report it on loading.
const QString kHistoryName = QStringLiteral("E-Mail History.DAT");

// Every entry below root, files with their bytes, folders marked with a trailing "/".
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // The map is sorted by name, so two snapshots of the same folder compare equal whatever order
    // the directory is read in.
    QMap<QString, QByteArray> entries;
    // Hidden entries are included so that a leftover temporary file with a leading dot shows up,
    // and System so that a dangling link does. Without FollowSymlinks the walk does not go down
    // into linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(root).relativeFilePath(path);
        // isDir() and isReadable() follow a link, so links are sorted out before any content is
        // read and are recorded by where they lead. A file that can't be read is recorded by its
        // size instead of its bytes.
        if (info.isDir() && !info.isSymLink())
            entries.insert(name + QLatin1Char('/'), QByteArray());
        else if (info.isSymLink())
            entries.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (!info.isReadable())
            entries.insert(name, "unreadable, " + QByteArray::number(info.size()) + " bytes");
        else
            entries.insert(name, readFile(path));
    }
    return entries;
}

QString historyFile()
{
    // The folder may not exist yet; brokenHistoryFile makes it before putting anything here.
    return CHistory::defaultFolder() + QLatin1Char('/') + kHistoryName;
}

std::vector<CTumblelog> someBlogs(int count)
{
    // The names carry non-ASCII letters and markup characters that a writer has to encode. The
    // first flag is set for even numbers and the second for multiples of five, so number 5 gets
    // false and true, and the last field "1005". The same count gives the same list each time.
    std::vector<CTumblelog> blogs;
    for (int i = 0; i < count; ++i)
        blogs.push_back({QStringLiteral("Blog %1 – ünïcode & <markup>").arg(i), i % 2 == 0,
                         QStringLiteral("blog%1").arg(i),
                         QStringLiteral("https://blog%1.example.com/").arg(i), i % 5 == 0,
                         QString::number(1000 + i)});
    return blogs;
}

QByteArray messagesAsJson(const ScriptedUserInterface &ui)
{
    // Compact JSON escapes line breaks inside strings, so the whole list stays on the single
    // output line that fullDisk looks for.
    QJsonArray list;
    for (const auto &record : ui.messages())
        list.append(
            QJsonObject{{"text", record.text}, {"detail", record.detail}, {"style", record.style}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The child side of fullDisk: args are what, size ("big" or "small"), path, limit in bytes.
int runFullDiskChild(const QStringList &args)
{
    // A missing argument reads as an empty string, so an absent kind ends in exit code 2. Code 3
    // means the limit could not be set and code 4 that a bookmark write claimed success; fullDisk
    // accepts only 0.
    const QString what = args.value(0);
    const bool big = args.value(1) == QLatin1String("big");
    const QString path = args.value(2);
    const rlim_t limit = args.value(3).toULongLong();
    ScriptedUserInterface ui;
    // Each case calls this after its preparation and right before the write under test, so that
    // loading and building are not hit by the limit.
    const auto fillTheDisk = [limit] {
        // Has to come before the limit: the default action of SIGXFSZ ends the process, while with
        // the signal ignored the write fails with EFBIG and the program can report it.
        ignoreFileSizeLimitSignal(); // as the program does at start
        // The hard limit goes down together with the soft one, and an ordinary process can't raise
        // it again. That is why each case gets a process of its own instead of running inside the
        // test.
        const rlimit small{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            std::exit(3);
    };

    if (what == QLatin1String("html")) {
        // The tree is built in memory before the limit applies, so the bookmark file is the first
        // thing to meet it.
        const CLinkGroup root = BuildLinkTree(someBlogs(big ? 2000 : 2), QStringLiteral("Tumblr"),
                                              QStringLiteral("https://x"));
        fillTheDisk();
        // A write that failed on the full disk, given up with Cancel, is not written.
        if (WriteBookmarkFile(
                root, [path] { return path; }, MessageBoxes(ui, nullptr)))
            return 4;
    } else if (what == QLatin1String("history")) {
        // The earlier file is loaded first, as in a normal session, so the save has old entries to
        // carry over as well as new ones.
        CHistory history(ui);
        history.InitFileName(QFileInfo(path).path(), QFileInfo(path).fileName());
        history.LoadHistory();
        for (int i = 0; i < (big ? 1000 : 1); ++i)
            history.Add(
                QStringLiteral("user%1@%2.example.com").arg(i).arg(QString(big ? 80 : 1, 'x')));
        fillTheDisk();
        history.SaveHistory();
    } else if (what == QLatin1String("settings")) {
        frmMain form(ui);
        // More than the limit in one field; the window caps a field at 32767 characters.
        form.txtGroupName->setText(big ? QString(32767, QLatin1Char('g')) : QStringLiteral("New"));
        // The window is up and its field filled by now, so what the limit can stop is the saving
        // done in close().
        fillTheDisk();
        form.close();
    } else if (what == QLatin1String("ini")) {
        fillTheDisk();
        try {
            txWriteStringToINI(QStringLiteral("InternetShortcut"), QStringLiteral("URL"),
                               QStringLiteral("https://new.example.com/"), path);
        } catch (const PlatformError &error) {
            // No box of its own: the folder writer lets this reach the Create command.
            ui.showMessage(
                nullptr, {QString(), QStringLiteral("thrown"), error.detail(), MsgStyle::Critical});
        }
    } else {
        return 2;
    }
    // Standard output is a pipe to the parent, and a file size limit does not apply to pipes, so
    // the result gets out even with a limit of 0. The leading word lets the parent find this line
    // among other output.
    std::fputs(("MESSAGES " + messagesAsJson(ui) + "\n").constData(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

// Qt Test runs a slot that has a _data partner once for each row of it, and calls init before each
// of those runs.
class tst_faults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fullDisk_data();
    void fullDisk();
    void brokenHistoryFile_data();
    void brokenHistoryFile();
    void hostileServer_data();
    void hostileServer();
    void sharedFolderTraps_data();
    void sharedFolderTraps();
    void destinationGoneBeforeTheWrite_data();
    void destinationGoneBeforeTheWrite();
    void specialFileTargets_data();
    void specialFileTargets();
    void folderThroughAnotherUsersLink_data();
    void folderThroughAnotherUsersLink();
};

void tst_faults::init()
{
    // Rows use the same stored files: the first row of brokenHistoryFile leaves a folder under the
    // very name where the next row writes a file, so what one row leaves must be gone before the
    // next begins.
    forgetStoredState();
}

void tst_faults::fullDisk_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("size"); // "big" writes past the write buffer, "small" does not
    // In bytes, for each file the child writes. With 0 even the first byte fails, which covers
    // content so short that it leaves the write buffer only at the final flush.
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("message"); // the fixed text at the end of the box
    // The number is a sum of message box flags: 16 is the critical icon and 5 the Retry and Cancel
    // buttons, so 21 offers another try and 16 alone just reports.
    QTest::addColumn<int>("style");
    const int kib16 = 16 * 1024;
    QTest::newRow("bookmark file") << "html"
                                   << "big" << kib16 << "Can't save HTML file." << 21;
    // The document for two blogs has to be longer than this limit. If it fitted, the write would
    // succeed and the child would exit with 4.
    QTest::newRow("small bookmark file") << "html"
                                         << "small" << 1024 << "Can't save HTML file." << 21;
    QTest::newRow("history file") << "history"
                                  << "big" << kib16 << "Can't save history." << 16;
    QTest::newRow("history of a few bytes") << "history"
                                            << "small" << 0 << "Can't save history." << 16;
    QTest::newRow("settings") << "settings"
                              << "big" << kib16 << "Can't save settings." << 21;
    QTest::newRow("small settings") << "settings"
                                    << "small" << 0 << "Can't save settings." << 21;
    // The text "thrown" is the child's own mark for a caught PlatformError, not a text of the
    // program.
    QTest::newRow("merged shortcut file") << "ini"
                                          << "small" << 0 << "thrown" << 16;
}

void tst_faults::fullDisk()
{
    QFETCH(QString, what);
    QFETCH(QString, size);
    QFETCH(int, limit);
    QFETCH(QString, message);
    QFETCH(int, style);

    // The earlier file, whole and valid, is what must survive.
    QTemporaryDir folder;
    // Each kind gets a valid earlier file at the place the child will write to. The settings case
    // can't choose its path and takes the one the store itself uses.
    QString target;
    if (what == QLatin1String("html")) {
        target = folder.filePath(QStringLiteral("bookmarks.html"));
        TextFile::writeAll(target,
                           txUNICODEToUTF8(BuildBookmarkDocument(BuildLinkTree(
                               someBlogs(3), QStringLiteral("Old"), QStringLiteral("https://x")))));
    } else if (what == QLatin1String("history")) {
        target = folder.filePath(kHistoryName);
        // The length is given because the text holds a zero byte, at which a plain conversion
        // would stop: 15 characters, the zero and 18 more make 34.
        TextFile::writeAll(target, QByteArray("old@example.com\0second@example.com", 34));
    } else if (what == QLatin1String("ini")) {
        target = folder.filePath(QStringLiteral("Dashboard.URL"));
        TextFile::writeAll(target, "[InternetShortcut]\r\nURL=https://old.example.com/\r\n"
                                   "IconIndex=0\r\n");
    } else {
        SettingsStore store;
        store.write(QString(), QStringLiteral("E-Mail"), QStringLiteral("earlier@example.com"));
        store.write(QString(), QStringLiteral("Group Name"), QStringLiteral("Earlier"));
        // Forces the values out to the file, so that the snapshot below and the child both see
        // them.
        store.sync();
        target = store.fileName();
    }
    // The whole folder is watched and not just the target, so a temporary file left beside it
    // makes the final comparison fail.
    const QString watched = QFileInfo(target).path();
    const auto before = snapshot(watched);
    // Guards the last comparison: if the target were absent from the start, both snapshots would
    // agree without proving anything.
    QVERIFY(before.contains(QFileInfo(target).fileName()));

    QProcess child;
    // The child's errors go straight to the test's own error output and stay out of the text that
    // is searched for the result.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same binary again. main sees "--child", drops it and hands the four remaining
    // arguments to runFullDiskChild in this order.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), what, size, target, QString::number(limit)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit); // SIGXFSZ did not end it
    QCOMPARE(child.exitCode(), 0);
    const QByteArray output = child.readAllStandardOutput();
    // Skips whatever the child printed earlier; the 9 added below is the length of "MESSAGES "
    // with its space.
    const qsizetype at = output.indexOf("MESSAGES ");
    QVERIFY2(at >= 0, output.constData());
    const QJsonArray messages = QJsonDocument::fromJson(output.mid(at + 9).trimmed()).array();

    // One failed write gives exactly one box. A second would mean that the write was tried again
    // or reported twice.
    QCOMPARE(messages.size(), 1);
    const QJsonObject box = messages.at(0).toObject();
    // Only the bookmark box names the file in its text; the others show the fixed text alone.
    const QString expected = what == QLatin1String("html") ? pathMessage(target, message) : message;
    QCOMPARE(box.value("text").toString(), expected);
    QCOMPARE(box.value("style").toInt(), style);
    QVERIFY2(!box.value("detail").toString().isEmpty(), "the box says why");
    // The limit's own reason, as the system gives it, after the file's name.
    if (what == QLatin1String("settings"))
        QCOMPARE(box.value("detail").toString(),
                 QStringLiteral("Cannot write \"%1\": %2")
                     .arg(target, QString::fromLocal8Bit(std::strerror(EFBIG))));
    // The earlier file is whole, and no temporary file was left beside it.
    QCOMPARE(snapshot(watched), before);
}

void tst_faults::brokenHistoryFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("detail"); // a part of the load box's detail
    QTest::newRow("a folder") << "folder"
                              << "folder";
    QTest::newRow("unreadable") << "unreadable"
                                << "denied";
    // An empty part is contained in any text, so this row asks only that there is some detail,
    // which the test checks separately.
    QTest::newRow("read error") << "read error"
                                << "";
    // 50,000,000 bytes are well over 16 MiB, which is 16,777,216, and the detail has to name that
    // bound.
    QTest::newRow("50 MB of garbage") << "garbage"
                                      << "16 MiB";
}

void tst_faults::brokenHistoryFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    const QString file = historyFile();
    QVERIFY(QDir().mkpath(CHistory::defaultFolder()));
    if (kind == QLatin1String("folder")) {
        // The folder is not empty, so a plain rmdir could not clear it away, and its loss would
        // show in the snapshots.
        QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
    } else if (kind == QLatin1String("unreadable")) {
        // Three characters, a zero byte and three characters make 7; the length keeps the text
        // from ending at the zero.
        TextFile::writeAll(file, QByteArray("a@b\0c@d", 7));
        // An empty set of permissions takes every right away, the owner's too. Root can read the
        // file regardless, so the row is skipped when access() still succeeds.
        QVERIFY(QFile::setPermissions(file, {}));
        if (::access(QFile::encodeName(file).constData(), R_OK) == 0)
            QSKIP("this user (root) reads any file whatever its mode; the read-error row "
                  "covers a failing read");
    } else if (kind == QLatin1String("read error")) {
        // Reading a process's own memory at offset 0 fails with EIO, even for root.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), file));
    } else {
        // Left uninitialized because the fill covers every byte: 50,000,000 divides by 4 into
        // 12,500,000 whole words. The fixed seed gives the same garbage on each run.
        QByteArray garbage(50 * 1000 * 1000, Qt::Uninitialized);
        QRandomGenerator generator(42);
        generator.fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
        TextFile::writeAll(file, garbage);
    }
    // Taken before the window exists, since its constructor is what loads the histories.
    const auto before = snapshot(CHistory::defaultFolder());

    ScriptedUserInterface ui;
    auto form = std::make_unique<frmMain>(ui);
    // The whole list is compared, so the broken history must be reported once and nothing else may
    // raise a box.
    QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("Can't load history.")});
    QCOMPARE(ui.messages()[0].style, 16);
    QVERIFY2(ui.messages()[0].detail.contains(detail, Qt::CaseInsensitive) &&
                 !ui.messages()[0].detail.isEmpty(),
             qPrintable(ui.messages()[0].detail));
    QCOMPARE(form->EMailHistory->Count(), 0);
    QCOMPARE(form->FolderNameHistory->Count(), 0);
    QCOMPARE(snapshot(CHistory::defaultFolder()), before); // loading changed nothing
    QVERIFY(form->isEnabled());

    // The unload writes the sound histories and leaves the one that failed as it was.
    ui.clear();
    form->close();
    QVERIFY(ui.messageTexts().isEmpty());
    const auto after = snapshot(CHistory::defaultFolder());
    // Goes through the earlier entries only, because closing adds new files for the other
    // histories and the two snapshots as a whole would differ.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(after.value(it.key()), it.value());
    QVERIFY(after.contains(QStringLiteral("Group Name History.DAT")));
    form.reset();
    if (kind == QLatin1String("unreadable"))
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

void tst_faults::hostileServer_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail"); // a part of the detail
    // Both texts are compared whole with what the box shows, so they have to match the program's
    // own wording letter for letter.
    const QString failed = QStringLiteral("Can't authenicate on Tumblr.");
    const QString invalid =
        QStringLiteral("XML from Tumblr recieved but it contains invalid data.");
    // The 2 seconds come from the time-out of 2000 ms that hostileServer sets; change the two
    // together.
    QTest::newRow("silent mid-reply past the time-out") << "stall" << failed << "within 2 seconds";
    QTest::newRow("closed inside the headers") << "close-headers" << failed << "closed";
    // For the two XML rows the empty detail matches anything, so the main text and the style
    // decide.
    QTest::newRow("billion laughs") << "billion-laughs" << invalid << "";
    QTest::newRow("external entity") << "external-entity" << invalid << "";
}

void tst_faults::hostileServer()
{
    QFETCH(QString, scenario);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    ServiceStandIn service(scenario);
    QVERIFY(service.port() > 0);
    service.becomeTheService();
    CreateRun run(true);
    setServiceRequestTimeoutMs(2000);
    // Gives the failed run something to lose: had it opened the output file too early, this
    // content would be gone from the second snapshot.
    const QByteArray earlier = "<!-- an earlier bookmark file -->\r\n";
    TextFile::writeAll(run.file(), earlier);
    const auto before = snapshot(run.out.path());

    // The click returns only when the run is over, so the clock measures all of it. 8 seconds
    // leave room for the 2 second time-out, yet a run that hung would go past them.
    QElapsedTimer clock;
    clock.start();
    run.form->cmdCreate->click();
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));

    QCOMPARE(run.ui.messageTexts(), QStringList{message});
    QCOMPARE(run.ui.messages()[0].style, 16);
    QVERIFY2(run.ui.messages()[0].detail.contains(detail, Qt::CaseInsensitive),
             qPrintable(run.ui.messages()[0].detail));
    QCOMPARE(snapshot(run.out.path()), before); // the earlier file stays as it was
    // After a failure the window must be ready for another try, not stuck in its busy state.
    QVERIFY(!run.form->IsBusy);
    QVERIFY(run.form->cmdCreate->isEnabled());
}

void tst_faults::sharedFolderTraps_data()
{
    QTest::addColumn<QString>("trap");
    QTest::addColumn<int>("mode");        // the folder's; 0: as made, the user's alone
    QTest::addColumn<bool>("otherGroup"); // the folder's group has other members
    QTest::addColumn<QString>("detail");  // empty: the write goes ahead
    // 01777 lets everyone create names in the folder, while its sticky bit keeps users from
    // removing each other's. The link leads to the user's own file, yet it is refused, because the
    // folder it stands in is shared.
    QTest::newRow("symlink to a file of the user's")
        << "symlink" << 01777 << false << "symbolic link";
    QTest::newRow("symlink to nowhere") << "dangling" << 01777 << false << "symbolic link";
    QTest::newRow("another user's file") << "foreign" << 01777 << false << "another user";
    QTest::newRow("the user's own file") << "own" << 01777 << false << "";
    // Mode 0 leaves the temporary folder as it was made, open to its owner alone. Nobody else can
    // plant a link there, so the same link is followed.
    QTest::newRow("symlink in a folder of the user's") << "symlink" << 0 << false << "";
    // Not sticky, but another user can still plant a name there.
    QTest::newRow("symlink in a 0777 folder") << "symlink" << 0777 << false << "symbolic link";
    QTest::newRow("another user's file in a 0777 folder")
        << "foreign" << 0777 << false << "another user";
    // 02775 lets the group write but not others, so what makes this folder shared is the group
    // having other members.
    QTest::newRow("symlink in a group's setgid folder")
        << "symlink" << 02775 << true << "symbolic link";
}

void tst_faults::sharedFolderTraps()
{
    QFETCH(QString, trap);
    QFETCH(int, mode);
    QFETCH(bool, otherGroup);
    QFETCH(QString, detail);
    QTemporaryDir home;
    // Lies outside the shared folder, so a write that went through the link would show up in the
    // snapshot of home.
    const QString victim = home.filePath(QStringLiteral(".profile"));
    TextFile::writeAll(victim, "export PATH\n");
    QTemporaryDir shared;
    if (otherGroup) {
        if (::geteuid() != 0)
            QSKIP("only root can give the folder to a group with other members here");
        // An owner of -1 leaves the owner as it is, so only the group changes.
        QVERIFY(::chown(QFile::encodeName(shared.path()).constData(), uid_t(-1), 65534) == 0);
    }
    if (mode != 0)
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), mode_t(mode)) == 0);
    const QString target = shared.filePath(QStringLiteral("bookmarks.html"));
    if (trap == QLatin1String("symlink")) {
        QVERIFY(QFile::link(victim, target));
    } else if (trap == QLatin1String("dangling")) {
        // Opening this name for writing would create the missing file in home, where the snapshot
        // would show it.
        QVERIFY(QFile::link(home.filePath(QStringLiteral("made-by-the-write")), target));
    } else {
        TextFile::writeAll(target, "earlier");
        if (trap == QLatin1String("foreign")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user here");
            QVERIFY(::chown(QFile::encodeName(target).constData(), 65534, 65534) == 0);
        }
    }
    // Both snapshots are taken with the trap already in place, so the trap itself does not count
    // as a change.
    const auto homeBefore = snapshot(home.path());
    const auto sharedBefore = snapshot(shared.path());

    ScriptedUserInterface ui;
    const CLinkGroup root =
        BuildLinkTree(someBlogs(1), QStringLiteral("Tumblr"), QStringLiteral("https://x"));
    // A row with no detail expects true, a finished write; a row with a detail expects false.
    QCOMPARE(WriteBookmarkFile(
                 root, [&] { return target; }, MessageBoxes(ui, nullptr)),
             detail.isEmpty());

    // Building the document again from the same tree gives the bytes that the file has to hold.
    const QByteArray written = txUNICODEToUTF8(BuildBookmarkDocument(root));
    if (!detail.isEmpty()) {
        QCOMPARE(ui.messageTexts(),
                 QStringList{pathMessage(target, QStringLiteral("Can't save HTML file."))});
        QVERIFY2(ui.messages()[0].detail.contains(detail), qPrintable(ui.messages()[0].detail));
        QCOMPARE(snapshot(home.path()), homeBefore);
        QCOMPARE(snapshot(shared.path()), sharedBefore);
    } else if (trap == QLatin1String("symlink")) {
        // The user's own link is followed, as every program does.
        QCOMPARE(readFile(victim), written);
        QVERIFY(QFileInfo(target).isSymLink());
    } else {
        QCOMPARE(readFile(target), written);
        // The only name left is the bookmark file, so no temporary file stayed behind.
        QCOMPARE(snapshot(shared.path()).keys(), QStringList{QStringLiteral("bookmarks.html")});
    }
}

void tst_faults::destinationGoneBeforeTheWrite_data()
{
    QTest::addColumn<bool>("fileInItsPlace");
    QTest::newRow("removed: made again where asked") << false;
    QTest::newRow("a file in its place") << true;
}

void tst_faults::destinationGoneBeforeTheWrite()
{
    QFETCH(bool, fileInItsPlace);
    ServiceStandIn service;
    service.becomeTheService();
    CreateRun run(false);
    const QString destination = run.out.filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkpath(destination));
    run.form->txtCreateFolderIn->setText(destination);
    // The run makes its own folder, Links, below the destination, and the messages name that path
    // and not the destination itself.
    const QString top = destination + QStringLiteral("/Links");
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop is watched as a likely place for output to land if the chosen folder were
    // silently replaced by another.
    const auto desktopBefore = snapshot(desktop);

    // Runs inside the network step, after the window checked the folder.
    bool goneWhileBusy = false;
    // A timer of 0 ms fires as soon as events are processed, which first happens while the click
    // waits for the service. If the run never got that far, goneWhileBusy would stay false and the
    // check after the click would fail.
    QTimer::singleShot(0, run.form.get(), [&] {
        // The folder is removed only if the run is really busy, so the flag proves both the moment
        // and the removal.
        goneWhileBusy = run.form->IsBusy && QDir(destination).removeRecursively();
        if (fileInItsPlace)
            TextFile::writeAll(destination, "not a folder");
    });
    run.form->cmdCreate->click();
    QVERIFY(goneWhileBusy);

    const auto messages = run.ui.messages();
    QCOMPARE(messages.size(), 1);
    if (fileInItsPlace) {
        QCOMPARE(messages[0].text, pathMessage(top, QStringLiteral("Can't create folder.")));
        QCOMPARE(messages[0].style, 37); // Retry/Cancel; the script cancels
        // The file that took the folder's place is still there with its content, and nothing was
        // made beside it.
        QCOMPARE(snapshot(run.out.path()),
                 (QMap<QString, QByteArray>{{QStringLiteral("dest"), "not a folder"}}));
    } else {
        QCOMPARE(messages[0].style, 65); // the folder was made again and filled
        QVERIFY(messages[0].text.startsWith(pathMessage(top, QStringLiteral("Folder with"))));
        QVERIFY(QFileInfo(top + QStringLiteral("/Dashboard.URL")).isFile());
        // The folder itself is listed as "dest/", with the slash that snapshot adds, so it passes
        // the same test as its contents.
        for (const QString &entry : snapshot(run.out.path()).keys())
            QVERIFY2(entry.startsWith(QLatin1String("dest/")), qPrintable(entry));
    }
    QCOMPARE(snapshot(desktop), desktopBefore); // nothing went elsewhere
    QVERIFY(!run.form->IsBusy);
}

void tst_faults::specialFileTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink"); // the target is the user's link to it
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo" << false << "it is not a regular file";
    QTest::newRow("null device") << "device" << false << "it is not a regular file";
    QTest::newRow("link to the null device") << "device" << true << "it is not a regular file";
    // A folder has a reason of its own; the other kinds share one text.
    QTest::newRow("folder") << "folder" << false << "it is a folder";
}

// A target that is there and not a regular file stays what it is: as root the old writer
// made /dev/null a plain file of mode 0666.
void tst_faults::specialFileTargets()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    QFETCH(QString, reason);
    ServiceStandIn service;
    service.becomeTheService();
    CreateRun run;
    // node is the special file itself and target what the user types in; they differ only in the
    // row that goes through a link. The messages must name target, while node must stay untouched.
    const QString node = run.out.filePath(QStringLiteral("node"));
    const QByteArray name = QFile::encodeName(node);
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0644) == 0);
    } else if (kind == QLatin1String("device")) {
        // The null device's own numbers, in a folder of the test's.
        if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("only root can make a device node here");
    } else {
        // The content keeps the folder from being removed by a plain rmdir.
        QVERIFY(QDir().mkpath(node + QStringLiteral("/inside")));
    }
    QString target = node;
    if (throughLink) {
        target = run.out.filePath(QStringLiteral("bookmarks.html"));
        QVERIFY(QFile::link(node, target));
    }
    struct stat before = {};
    // lstat looks at the node itself without following a link, so something put in its place would
    // not pass for it.
    QVERIFY(::lstat(name.constData(), &before) == 0);
    run.form->txtFileName->setText(target);
    run.create();

    QCOMPARE(run.ui.messageTexts(),
             QStringList{pathMessage(target, QStringLiteral("Can't save HTML file."))});
    QCOMPARE(run.ui.messages()[0].detail,
             QStringLiteral("Cannot write \"%1\": %2").arg(target, reason));
    struct stat after = {};
    QVERIFY(::lstat(name.constData(), &after) == 0);
    // The mode holds the file type as well as the permissions, st_rdev the device numbers, and an
    // equal inode number shows it is still the same node and not a new one of the same kind.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(after.st_ino, before.st_ino);
    // entryList sorts by name, so bookmarks.html comes before node and is put in front.
    QStringList expected{QStringLiteral("node")};
    if (throughLink)
        expected.prepend(QStringLiteral("bookmarks.html"));
    // Only names are compared, so the node is not opened here: opening a FIFO for reading waits
    // until somebody opens it for writing.
    QCOMPARE(QDir(run.out.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             expected);
    run.verifyIdle();
}

void tst_faults::folderThroughAnotherUsersLink_data()
{
    QTest::addColumn<int>("mode");       // of the folder that holds the link
    QTest::addColumn<bool>("hisLink");   // else the user's own
    // "late" is not a path but a mark: the test clears it and plants the link during the run.
    QTest::addColumn<QString>("beyond"); // the destination's path below the link
    QTest::addColumn<bool>("refused");
    QTest::newRow("his link as the destination, in a sticky shared folder")
        << 01777 << true << "" << true;
    QTest::newRow("his link on the way, in a sticky shared folder")
        << 01777 << true << "/deeper" << true;
    QTest::newRow("his link in a 0777 folder") << 0777 << true << "" << true;
    // After the window's check: the writer refuses it too.
    QTest::newRow("his link planted while the blogs are read") << 01777 << true << "late" << true;
    // Differs from the first row only in who owns the link, which shows that the owner decides and
    // not the link as such.
    QTest::newRow("the user's own link in a sticky shared folder") << 01777 << false << "" << false;
    // The reverse case: the link is another user's, but 0700 lets nobody else write to the folder,
    // so it is followed.
    QTest::newRow("his link in a folder of the user's") << 0700 << true << "" << false;
}

// Another user's link in a folder he can write would choose where the folder is made, as a
// planted link would for the bookmark file.
void tst_faults::folderThroughAnotherUsersLink()
{
    QFETCH(int, mode);
    QFETCH(bool, hisLink);
    QFETCH(QString, beyond);
    QFETCH(bool, refused);
    if (hisLink && ::geteuid() != 0)
        QSKIP("only root can give a link to another user here");
    ServiceStandIn service;
    service.becomeTheService();
    CreateRun run(false);
    // Where his link leads: a folder of the user's.
    const QString victim = run.out.filePath(QStringLiteral("victim"));
    // deeper exists beforehand, so the row that goes on below the link names a real folder.
    QVERIFY(QDir().mkpath(victim + QStringLiteral("/deeper")));
    QTemporaryDir shared;
    QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), mode_t(mode)) == 0);
    const QString link = shared.filePath(QStringLiteral("his"));
    // Has to be read before beyond is cleared; from then on the destination is the link's own
    // path.
    const bool late = beyond == QLatin1String("late");
    if (late)
        beyond.clear();
    // Makes the link and, where it is to be his, gives it to user 65534. lchown changes the link
    // itself, where chown would change the victim folder behind it.
    const auto plant = [&] {
        if (!QFile::link(victim, link))
            return false;
        return !hisLink || ::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0;
    };
    // The late row starts with a real folder under the link's name, so the window's own check
    // finds nothing to refuse.
    if (late)
        QVERIFY(QDir().mkpath(link));
    else
        QVERIFY(plant());
    const QString destination = link + beyond;
    const auto victimBefore = snapshot(victim);
    run.form->txtCreateFolderIn->setText(destination);
    bool planted = !late;
    // Swaps the folder for the link while the run waits for the service. rmdir succeeds only on an
    // empty folder, so planted also proves that nothing had been made in it yet.
    if (late)
        QTimer::singleShot(0, run.form.get(),
                           [&] { planted = run.form->IsBusy && QDir().rmdir(link) && plant(); });
    run.create();
    QVERIFY(planted);

    const auto messages = run.ui.messages();
    QCOMPARE(messages.size(), 1);
    const QString top = destination + QStringLiteral("/Links");
    // Asked before refused, which is true for this row as well: here the refusal comes from the
    // writer, after requests have gone out, so the check for no requests can't apply.
    if (late) {
        QCOMPARE(messages[0].text, pathMessage(top, QStringLiteral("Can't create folder.")));
        QCOMPARE(messages[0].style, 37); // Retry/Cancel; the script cancels
        QCOMPARE(snapshot(victim), victimBefore);
    } else if (refused) {
        QCOMPARE(messages[0].text, pathMessage(top, QStringLiteral("Can't create folder.")));
        QCOMPARE(messages[0].detail,
                 QStringLiteral("Cannot create folder \"%1\": the way there goes through "
                                "\"%2\", another user's symbolic link in a folder that other "
                                "users can write to")
                     .arg(top, link));
        QCOMPARE(snapshot(victim), victimBefore);
        QVERIFY(service.requests().isEmpty()); // refused before anything was sent
    } else {
        QVERIFY2(messages[0].text.startsWith(pathMessage(top, QStringLiteral("Folder with"))),
                 qPrintable(messages[0].text));
        // Looked up by the victim's real path and not through the link, which proves that the
        // files arrived where the link leads.
        QVERIFY(QFileInfo(victim + beyond + QStringLiteral("/Links/Dashboard.URL")).isFile());
    }
    run.verifyIdle();
}

int main(int argc, char **argv)
{
    // A child started by fullDisk shares the parent's isolated folders.
    const bool child = argc > 1 && qstrcmp(argv[1], "--child") == 0;
    // The child must keep the folders it inherits: with fresh ones the settings case would write
    // to another file than the one the parent prepared and watches.
    if (!child)
        isolateTestFolders();
    QApplication app(argc, argv);
    // Parent and child have to set the same names before any settings are used, since the place of
    // the settings file is normally derived from them.
    QApplication::setOrganizationName(QStringLiteral("Corvantis"));
    QApplication::setApplicationName(QStringLiteral("Linkwright"));
    // Drops the program's name and "--child". The child needs the application object too, because
    // its settings case opens a real window, but it never runs the tests.
    if (child)
        return runFullDiskChild(QApplication::arguments().mid(2));
    QTEST_SET_MAIN_SOURCE_PATH
    tst_faults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
