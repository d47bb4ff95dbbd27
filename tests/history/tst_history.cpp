/*
 * Runs CHistory against real files in a temporary folder: loading, adding, saving and the ways
 * these can fail. The tests share one temporary folder and one scripted user interface, and init()
 * renews both before each test and each data row. Tests with a _data() partner take their rows
 * from it and compare the entries in memory, the bytes on disk and the recorded messages with what
 * the row expects. The stored form they pin down is a list of UTF-8 entries with a NUL between
 * them.
 */
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "TestMain.h"

#include "common/TextFile.h"
#include "history/CHistory.h"
#include "platform/PlatformError.h"
#include "platform/txSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed check marks the test as failed but returns from this helper only, so the calling test
// carries on.
void putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What a path holds, as lstat and a plain read see it: a replaced, rewritten or touched
// file shows up here even when its content cannot be read.
QByteArray fingerprint(const QString &path)
{
    // lstat describes a symbolic link itself and not its target. The inode number reveals a file
    // that was replaced by another with the same content, and the nanoseconds reveal a quick
    // rewrite.
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArrayLiteral("missing");
    QByteArray print = QByteArray::number(quint64(info.st_ino)) + ' ' +
                       QByteArray::number(quint64(info.st_mode), 8) + ' ' +
                       QByteArray::number(qint64(info.st_size)) + ' ' +
                       QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
                       QByteArray::number(qint64(info.st_mtim.tv_nsec));
    // Only regular files are opened. Opening a pipe that has no writer would block the test for
    // good.
    if (S_ISREG(info.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            print +=
                ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    } else if (S_ISLNK(info.st_mode)) {
        print += " -> " + QFile::encodeName(QFile::symLinkTarget(path));
    }
    return print;
}

// Goes through Count() and Item(), so the order of the entries is compared too.
QStringList entriesOf(const CHistory &history)
{
    QStringList entries;
    for (int i = 0; i < history.Count(); ++i)
        entries << history.Item(i);
    return entries;
}

} // namespace

class tst_history : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fileFormat_data();
    void fileFormat();
    void missingFileAndUndefinedName();
    void defaultFolder();
    void loadFailures_data();
    void loadFailures();
    void saveFailures_data();
    void saveFailures();
    void add_data();
    void add();
    void item();

private:
    // Assigning a new folder destroys the old one, which deletes its files from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedUserInterface m_ui;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

// Qt Test calls this before every test function and again for every data row.
void tst_history::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ui.clear();
}

// Each row gives the bytes to load, the entries expected from them and the bytes a save must then
// write. Arrays with a NUL need their length spelled out, because the constructor would otherwise
// stop at the first NUL.
void tst_history::fileFormat_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("empty") << QByteArray() << QStringList() << QByteArray();
    QTest::newRow("one") << QByteArray("only") << QStringList{"only"} << QByteArray("only");
    QTest::newRow("a b c") << QByteArray("a\0b\0c", 5) << QStringList{"a", "b", "c"}
                           << QByteArray("a\0b\0c", 5);
    // Entries are trimmed and empty pieces dropped. The NUL separates and does not terminate, so 9
    // bytes with a trailing NUL are saved as the 3 bytes "x", NUL, "y".
    QTest::newRow("blanks, empty piece, trailing NUL")
        << QByteArray("  x  \0\0y\0", 9) << QStringList{"x", "y"} << QByteArray("x\0y", 3);
    // Line ends are trimmed like other blanks and do not split entries. The space inside "b c"
    // stays.
    QTest::newRow("leading NUL and line ends")
        << QByteArray("\0\r\na\r\n\0\tb c\t", 12) << QStringList{"a", "b c"}
        << QByteArray("a\0b c", 5);
    // Loading does not remove duplicates; only Add() does.
    QTest::newRow("duplicates load as they are")
        << QByteArray("dup\0DUP\0dup", 11) << QStringList{"dup", "DUP", "dup"}
        << QByteArray("dup\0DUP\0dup", 11);
    // The literal is split before "bc" because a hex escape takes in every hex digit that follows,
    // and b and c are such digits.
    QTest::newRow("UTF-8") << QByteArray("\xC3\x84"
                                         "bc\0\xE6\x97\xA5\0\xF0\x9F\x98\x80",
                                         13)
                           << QStringList{"Äbc", "日", "😀"}
                           << QByteArray("\xC3\x84"
                                         "bc\0\xE6\x97\xA5\0\xF0\x9F\x98\x80",
                                         13);
    // Files of the Windows program are in its ANSI code page; they are saved back as UTF-8.
    QTest::newRow("Windows-1252") << QByteArray("Caf\xE9") << QStringList{"Café"}
                                  << QByteArray("Caf\xC3\xA9");
    // These bytes are control codes in Latin-1 but printable characters in Windows-1252, so
    // decoding them as Latin-1 would fail this row. The byte 0x80 becomes the euro sign and is
    // saved as the three bytes E2 82 AC.
    QTest::newRow("Windows-1252 0x80-0x9F")
        << QByteArray("\x80 5\0\x93x\x94\x85\0\x8A\x9F", 11) << QStringList{"€ 5", "“x”…", "ŠŸ"}
        << QByteArray("\xE2\x82\xAC 5\0\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\xA6\0\xC5\xA0\xC5\xB8",
                      21);
    // One byte that is not UTF-8 decides for the whole file, not just its own entry.
    QTest::newRow("UTF-8 look-alike beside Windows-1252")
        << QByteArray("\xC3\xA9\0\xE9", 4) << QStringList{"Ã©", "é"}
        << QByteArray("\xC3\x83\xC2\xA9\0\xC3\xA9", 7);
    // The mark is not part of the first entry, and a save does not write it back.
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBFx\0y", 6) << QStringList{"x", "y"} << QByteArray("x\0y", 3);
}

void tst_history::fileFormat()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, saved);
    CHistory history(m_ui);
    history.InitFileName(m_dir->path(), QStringLiteral("Test History.DAT"));
    QCOMPARE(history.FileName(), path(QStringLiteral("Test History.DAT")));
    putFile(history.FileName(), onDisk);

    // This entry must be gone after the load, which shows that loading replaces the list and does
    // not append to it.
    history.Add(QStringLiteral("replaced by the load"));
    history.LoadHistory();
    QCOMPARE(entriesOf(history), entries);
    history.SaveHistory();
    QCOMPARE(fileBytes(history.FileName()), saved);
    // putFile() created the file with the default mode, so the save has to bring it down to access
    // for the owner alone.
    QCOMPARE(unixMode(history.FileName()), 0600);
    QVERIFY(m_ui.records.isEmpty());

    // A second object reads what the first one saved. The entries must match again even where the
    // save changed the encoding.
    CHistory again(m_ui);
    again.InitFileName(m_dir->path(), QStringLiteral("Test History.DAT"));
    again.LoadHistory();
    QCOMPARE(entriesOf(again), entries);
}

// Without a file name, loading and saving report one message each and leave the entries alone.
// With a name but no file, loading empties the list in silence, because having no history yet is
// not an error.
void tst_history::missingFileAndUndefinedName()
{
    CHistory history(m_ui);
    history.Add(QStringLiteral("kept"));
    history.LoadHistory();
    history.SaveHistory();
    QCOMPARE(m_ui.messageTexts(),
             QStringList({"History file not defined.", "History file not defined."}));
    for (const auto &record : m_ui.messages()) {
        QCOMPARE(record.style, 16);
        QCOMPARE(record.caption, QStringLiteral("Tarvix - Linkwright"));
        QVERIFY(record.detail.isEmpty());
    }
    QCOMPARE(entriesOf(history), QStringList{"kept"});

    m_ui.clear();
    history.InitFileName(m_dir->path(), QStringLiteral("missing.DAT"));
    history.LoadHistory();
    QCOMPARE(history.Count(), 0);
    QVERIFY(m_ui.records.isEmpty());
    // Loading must not create the file.
    QVERIFY(!QFileInfo::exists(history.FileName()));
}

// An empty folder argument selects the default location, and InitFileName() itself creates that
// folder.
void tst_history::defaultFolder()
{
    CHistory history(m_ui);
    history.InitFileName(QString(), QStringLiteral("E-Mail History.DAT"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Corvantis/Linkwright");
    QCOMPARE(history.FileName(), folder + QStringLiteral("/E-Mail History.DAT"));
    QVERIFY(QFileInfo(folder).isDir());
}

// The first column picks the branch that loadFailures() uses to set up the file. "huge" has no
// branch of its own and falls to the last else.
void tst_history::loadFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("unreadable") << "unreadable";
    QTest::newRow("read error") << "read error";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("over 16 MiB") << "huge";
}

void tst_history::loadFailures()
{
    QFETCH(QString, kind);
    const QString file = path(QStringLiteral("bad.DAT"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(file));
    } else if (kind == QLatin1String("unreadable")) {
        putFile(file, QByteArray("a\0b", 3));
        QFile::setPermissions(file, {});
        // Root can read a file whatever its permission bits say, so the failure cannot be staged
        // for such a user.
        if (::access(QFile::encodeName(file).constData(), R_OK) == 0)
            QSKIP("this user can read any file");
    } else if (kind == QLatin1String("read error")) {
        // Reading a process's own memory at offset 0 fails with EIO, even for root.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), file));
    } else if (kind == QLatin1String("pipe")) {
        // Nothing ever writes to this pipe, so a load that waited for data would hang here instead
        // of reporting.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else {
        QFile huge(file);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 17 MiB are 17825792 bytes, just above the 16 MiB that the row is named after.
        QVERIFY(huge.resize(17 * 1024 * 1024)); // sparse: costs no disk
    }

    CHistory history(m_ui);
    history.InitFileName(m_dir->path(), QStringLiteral("bad.DAT"));
    history.Add(QStringLiteral("old"));
    history.LoadHistory();
    // A failed load still drops the entries held before it, so "old" is gone.
    QCOMPARE(history.Count(), 0);
    QCOMPARE(m_ui.messageTexts(), QStringList{"Can't load history."});
    const auto box = m_ui.messages().first();
    QCOMPARE(box.style, 16);
    QCOMPARE(box.caption, QStringLiteral("Tarvix - Linkwright"));
    QVERIFY2(box.detail.contains(file), qPrintable(box.detail));

    // What failed to load is the user's history still: the unload leaves it alone.
    const QByteArray before = fingerprint(file);
    m_ui.clear();
    history.Add(QStringLiteral("new"));
    // The list now holds only "new", and writing it would destroy the history that could not be
    // read. The save therefore has to do nothing, and without a message.
    history.SaveHistory();
    QVERIFY(m_ui.records.isEmpty());
    QCOMPARE(fingerprint(file), before);

    // Once the file is sound again, the history saves as usual.
    if (QFileInfo(file).isDir())
        QVERIFY(QDir(file).removeRecursively());
    else
        QVERIFY(QFile::remove(file));
    // The file is missing now, which counts as a good load, so the save that follows writes again.
    history.LoadHistory();
    history.Add(QStringLiteral("new"));
    history.SaveHistory();
    QVERIFY(m_ui.records.isEmpty());
    QCOMPARE(fileBytes(file), QByteArray("new"));
}

void tst_history::saveFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder in the file's place") << "folder";
    QTest::newRow("folder gone") << "gone";
}

void tst_history::saveFailures()
{
    QFETCH(QString, kind);
    CHistory history(m_ui);
    const QString folder = path(QStringLiteral("sub"));
    history.InitFileName(folder, QStringLiteral("h.DAT"));
    // The name was set without trouble; the obstacle is put in place only afterwards, so it is the
    // save that meets it.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(history.FileName()));
    else
        QVERIFY(QDir(folder).removeRecursively());
    history.Add(QStringLiteral("a"));
    history.SaveHistory();
    QCOMPARE(m_ui.messageTexts(), QStringList{"Can't save history."});
    QCOMPARE(m_ui.messages().first().style, 16);
    QVERIFY(!m_ui.messages().first().detail.isEmpty());
    // A failed save must not cost the user the entries in memory.
    QCOMPARE(entriesOf(history), QStringList{"a"});
}

// Each row loads onDisk first and then adds the texts one by one, so the new texts meet entries
// that came from a file.
void tst_history::add_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("trim") << QByteArray() << QStringList{"  bar \t"} << QStringList{"bar"};
    QTest::newRow("blanks only") << QByteArray() << QStringList{"   ", "\t", ""} << QStringList();
    // The comparison ignores case and outer blanks, and the first spelling wins: "Foo" and " FOO "
    // leave the loaded "foo" as it is.
    QTest::newRow("case duplicate keeps the old case")
        << QByteArray("foo") << QStringList{"Foo", " FOO "} << QStringList{"foo"};
    // Case must be ignored beyond ASCII too, here for an umlaut and for Cyrillic letters.
    QTest::newRow("non-ASCII case duplicate")
        << QByteArray("\xC3\xA4"
                      "bc \xD0\xBF\xD0\xB0")
        << QStringList{"ÄBC ПА", "äbc па"} << QStringList{"äbc па"};
    // Adding a known value does not move it. From a, b the additions a, c, b, d give a, b, c, d.
    QTest::newRow("order: old values stay, new ones go last")
        << QByteArray("a\0b", 3) << QStringList{"a", "c", "b", "d"}
        << QStringList{"a", "b", "c", "d"};
    // Adding a duplicate neither appends it nor cleans up the duplicates already loaded.
    QTest::newRow("duplicates from the file")
        << QByteArray("dup\0dup", 7) << QStringList{"DUP"} << QStringList{"dup", "dup"};
}

void tst_history::add()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    putFile(path(QStringLiteral("h.DAT")), onDisk);
    CHistory history(m_ui);
    history.InitFileName(m_dir->path(), QStringLiteral("h.DAT"));
    history.LoadHistory();
    for (const QString &text : added)
        history.Add(text);
    QCOMPARE(entriesOf(history), expected);
}

void tst_history::item()
{
    CHistory history(m_ui);
    for (const char *text : {"first", "second", "third"})
        history.Add(QString::fromLatin1(text));
    QCOMPARE(history.Item(0), QStringLiteral("first"));
    QCOMPARE(history.Item(history.Count() - 1), QStringLiteral("third"));
    // Valid indexes run from 0 to Count() - 1. With three entries both 3 and -1 must throw and not
    // return an empty text.
    QVERIFY_THROWS_EXCEPTION(PlatformError, history.Item(history.Count()));
    QVERIFY_THROWS_EXCEPTION(PlatformError, history.Item(-1));

    QCOMPARE(history.Entries(), (QStringList{"first", "second", "third"}));
}

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included here, after the
// class.
LW_TEST_MAIN(tst_history)
#include "tst_history.moc"
