/*
 * Checks that the user's inputs, the password scrambler and the settings file agree, with real
 * files on disk. The cases mostly write through one SettingsStore, let it go, and read through a
 * new one, so the comparison covers what reached the file and not what an object still held.
 * Others edit or replace the file by hand first, to show that a bad value falls back to its
 * default and a failed save leaves the old file in place. The test functions share the one
 * settings file as their state, which is removed before each row, so rows can run in any order.
 */
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "TestMain.h"

#include "common/Settings.h"
#include "common/SettingsMigration.h"
#include "common/SettingsStore.h"
#include "common/StoredInputs.h"
#include "common/modPasswordCryptor.h"
#include "common/txStrings.h"
#include "platform/PlatformError.h"
#include "platform/txSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

// Lets StoredInputs be the type of a data column. It has to stand at global scope, ahead of the
// addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(StoredInputs)

char *toString(const StoredInputs &s)
{
    // QCOMPARE finds this overload through the argument's type and prints both sides with it when
    // they differ; without it a failure would not show which field is wrong. QTest frees the
    // returned buffer.
    return QTest::toString(
        QStringLiteral("{%1|%2|%3|%4|%5|%6|%7}")
            .arg(s.EMail, s.Password, s.CreateFolderIn, s.FolderName, s.FileName, s.GroupName)
            .arg(outputKindNumber(s.SaveWhatIndex)));
}

namespace {

// The stored form of raw bytes, as a system with another byte encoding would write it.
QString storedForm(const QByteArray &bytes, unsigned char constant, const QString &noise = "00")
{
    // Built here independently of ScramblePassword, so the reading side is tested against a fixed
    // layout with chosen noise. Bytes go last to first, each as two hex digits of constant minus
    // byte, modulo 256, then the noise. "abc" with 0x5A: 0x5A - 0x63 wraps to F7, then F8 and F9,
    // which gives "F700F800F900".
    QString stored;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i)
        stored +=
            txHex1(static_cast<unsigned char>(constant - static_cast<unsigned char>(bytes.at(i)))) +
            noise;
    return stored;
}

QString settingsFile()
{
    // The path is asked of the store itself, so the tests follow it wherever the store keeps its
    // file.
    return SettingsStore().fileName();
}

void clearStore()
{
    // The result is ignored because there is often no file to remove. If the path is a symbolic
    // link, the link goes and its target stays.
    QFile::remove(settingsFile());
}

// Every number key of the table.
const Settings::Number *const kNumberKeys[] = {&Settings::SaveWhatIndex, &Settings::ProxyPort,
                                               &Settings::SignInMethod, &Settings::RedirectPort,
                                               &Settings::ScramblerConstant};

// Every field differs from the value that firstStartDefaults expects, so a field that was lost and
// fell back to its default shows up in a comparison. Keep that when changing a value here.
StoredInputs sampleInputs()
{
    return {QStringLiteral("me@example.org"), QStringLiteral("secret"),
            QStringLiteral("/srv/out"),       QStringLiteral("Links"),
            QStringLiteral("list.html"),      QStringLiteral("Blogs"),
            OutputKind::BookmarkFile};
}

} // namespace

class tst_settings : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each data row as well as before each plain test function, so no row
    // sees the file of the one before.
    void init() { clearStore(); }
    void cleanupTestCase() { clearStore(); }

    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void scrambleLayout();
    void unscrambleMalformed_data();
    void unscrambleMalformed();
    void unscrambleIgnoresNoiseAndCase();
    void unscrambleWindows1252();
    void constantFromStore();
    void numberBounds_data();
    void numberBounds();

    void firstStartDefaults_data();
    void firstStartDefaults();
    void roundTrip_data();
    void roundTrip();
    void handEditedValues_data();
    void handEditedValues();
    void unwritableStoreNamesFile();
    void symlinkedFileIsWrittenThrough();
    void lastKeyRemoved();
    void syncWaitsForTheLock();
    void newFileCarriesTheVersion();
    void newerFileKeepsWhatItDoesNotKnow();
    void readBackRefusesASpoiledCopy_data();
    void readBackRefusesASpoiledCopy();
};

void tst_settings::scrambleRoundTrip_data()
{
    // The rows aim at places where the byte arithmetic or the decoding can go wrong. Constant 0
    // makes every byte wrap ('Z' is 0x5A, stored as A6), while 255 never wraps. A leading U+FEFF
    // is lost if the decoder takes it for a byte order mark, and the emoji need four UTF-8 bytes
    // each.
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("constant");
    QTest::newRow("empty") << QString() << 0x5A;
    QTest::newRow("ascii") << QStringLiteral("abc") << 0x5A;
    QTest::newRow("blanks and symbols") << QStringLiteral(" p@ss w0rd!~ ") << 0x5A;
    QTest::newRow("latin-1") << QStringLiteral("Grüße façade") << 0x5A;
    QTest::newRow("cyrillic") << QStringLiteral("пароль") << 0x5A;
    QTest::newRow("emoji") << QStringLiteral("🔑x😀") << 0x5A;
    QTest::newRow("leading U+FEFF") << QStringLiteral("\uFEFFkey") << 0x5A;
    QTest::newRow("constant 0") << QStringLiteral("Zürich") << 0;
    QTest::newRow("constant 255") << QStringLiteral("Zürich") << 255;
}

void tst_settings::scrambleRoundTrip()
{
    QFETCH(QString, password);
    QFETCH(int, constant);
    const auto c = static_cast<unsigned char>(constant);
    const QString stored = ScramblePassword(password, c);
    // Four digits per UTF-8 byte, not per character: "Grüße façade" has 12 characters but 15
    // bytes, so 60 digits.
    QCOMPARE(stored.size(), password.toUtf8().size() * 4);
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(stored).hasMatch(),
             qPrintable(stored));
    QCOMPARE(UnscramblePassword(stored, c), password);
}

void tst_settings::scrambleLayout()
{
    // "AB" with 0x5A: last character first, 0x5A - 0x42 = 0x18, then 0x5A - 0x41 = 0x19.
    QSet<QString> noise;
    // Two noise bytes could be equal by chance in two calls; twenty equal results in a row
    // practically cannot happen with random digits.
    for (int i = 0; i < 20; ++i) {
        const QString stored = ScramblePassword(QStringLiteral("AB"), 0x5A);
        QCOMPARE(stored.size(), 8);
        QCOMPARE(stored.mid(0, 2), QStringLiteral("18"));
        QCOMPARE(stored.mid(4, 2), QStringLiteral("19"));
        noise.insert(stored.mid(2, 2) + stored.mid(6, 2));
    }
    QVERIFY2(noise.size() > 1, "digits 3 and 4 should be random");
}

void tst_settings::unscrambleMalformed_data()
{
    QTest::addColumn<QString>("stored");
    // This is "F700F800F900", so the cuts below end inside the second group of four. At length 6
    // the two digits that carry the byte are there and only their noise is lacking.
    const QString good = storedForm("abc", 0x5A);
    QTest::newRow("length 5") << good.left(5);
    QTest::newRow("length 6") << good.left(6);
    QTest::newRow("length 7") << good.left(7);
    // Good groups stand on both sides of the bad one, so a reader that skips it or stops at it
    // would return part of the password. The whole text has to be refused.
    QTest::newRow("one bad group among good ones") << good.left(4) + "G100" + good.mid(8);
    QTest::newRow("second digit bad") << good.left(4) + "1G00" + good.mid(8);
    // This row and the next two are four or sixteen characters long, so a length check passes
    // them. Lenient number parsing accepts a sign or a leading blank, and a Unicode digit test
    // accepts full-width digits; only plain hex digits may count.
    QTest::newRow("sign") << "+100" + good;
    QTest::newRow("leading blank") << " 100" + good;
    QTest::newRow("full-width digits") << QStringLiteral("１９00");
}

void tst_settings::unscrambleMalformed()
{
    QFETCH(QString, stored);
    QCOMPARE(UnscramblePassword(stored, 0x5A), QString());
}

void tst_settings::unscrambleIgnoresNoiseAndCase()
{
    const QByteArray bytes = "Pass\xC3\xBC"; // "Passü"
    // The text begins "9E009700": 0x5A - 0xBC and 0x5A - 0xC3, the two bytes of the ü in reverse
    // order. It contains letters, so the lower-case check below does change the input.
    const QString upper = storedForm(bytes, 0x5A);
    QCOMPARE(UnscramblePassword(upper, 0x5A), QStringLiteral("Passü"));
    QCOMPARE(UnscramblePassword(upper.toLower(), 0x5A), QStringLiteral("Passü"));
    // Noise that is not hexadecimal at all must still be skipped. The positions are counted in
    // characters, and "zé" is two of them.
    QCOMPARE(UnscramblePassword(storedForm(bytes, 0x5A, QStringLiteral("zé")), 0x5A),
             QStringLiteral("Passü"));
    // QStringLiteral keeps the embedded NUL, so the noise is still two characters long; code that
    // treated the text as a C string would stop there.
    QCOMPARE(UnscramblePassword(storedForm(bytes, 0x5A, QStringLiteral("\0!")), 0x5A),
             QStringLiteral("Passü"));
}

// The bytes decide how they are decoded: what is not valid UTF-8 is read as Windows-1252. 0x80 and
// 0x9F tell that apart from Latin-1, where they are control characters and not € and Ÿ. In the
// second check the lone lead byte 0xC3 becomes Ã.
void tst_settings::unscrambleWindows1252()
{
    // A password stored by a Windows system with the Western code page: single bytes.
    QCOMPARE(UnscramblePassword(storedForm("Caf\xE9!\x80\x9F", 0x5A), 0x5A),
             QStringLiteral("Café!€Ÿ"));
    // A UTF-8 sequence cut short is not UTF-8 either.
    QCOMPARE(UnscramblePassword(storedForm("ab\xC3", 0x5A), 0x5A), QStringLiteral("abÃ"));
}

void tst_settings::constantFromStore()
{
    // No file exists yet, so this is the built-in constant. The bad values below must lead back to
    // the same number.
    QCOMPARE(int(ScramblerConstant()), 0x5A);
    const QString section = QStringLiteral("Password Scrambler");
    const QString key = QStringLiteral("Constant");
    // 256 and -1 are one step outside a byte, "0x10" would pass a parser that detects the base,
    // and the list has no single value to read.
    for (const QVariant &bad : {QVariant(QStringLiteral("256")), QVariant(QStringLiteral("-1")),
                                QVariant(QStringLiteral("0x10")), QVariant(QStringLiteral("x")),
                                QVariant(QStringList{"1", "2"})}) {
        SettingsStore store;
        store.write(section, key, bad);
        store.sync();
        QCOMPARE(int(ScramblerConstant()), 0x5A);
    }
    {
        SettingsStore store;
        store.write(section, key, 7);
        store.sync();
    }
    QCOMPARE(int(ScramblerConstant()), 7);
    // The overloads without a constant take it from the store: text scrambled this way must open
    // with an explicit 7 and with the implicit one.
    const QString stored = ScramblePassword(QStringLiteral("pw"));
    QCOMPARE(UnscramblePassword(stored, 7), QStringLiteral("pw"));
    QCOMPARE(UnscramblePassword(stored), QStringLiteral("pw"));
    // Only the constant is in the file so far. An absent password reads as empty.
    QCOMPARE(readStoredInputs(SettingsStore()).Password, QString());

    StoredInputs inputs = sampleInputs();
    {
        SettingsStore store;
        writeStoredInputs(store, inputs);
    }
    const QString raw = SettingsStore().read(QString(), QStringLiteral("Password")).toString();
    // The save has to scramble with the stored 7 and leave that constant in the file. If it used
    // 0x5A instead, this decoding would give other bytes.
    QCOMPARE(UnscramblePassword(raw, 7), inputs.Password);
    QCOMPARE(readStoredInputs(SettingsStore()), inputs);
}

void tst_settings::numberBounds_data()
{
    // The row carries a position in the array, as the keys themselves are not a type that a data
    // column can hold.
    QTest::addColumn<int>("index"); // in kNumberKeys
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("read");
    for (int i = 0; i < int(std::size(kNumberKeys)); ++i) {
        const Settings::Number &key = *kNumberKeys[i];
        const QByteArray name = QByteArray(key.section) + '/' + key.key;
        // Both ends are legal values and read as written; one step beyond is the default.
        QTest::addRow("%s min", name.constData()) << i << key.min << key.min;
        QTest::addRow("%s max", name.constData()) << i << key.max << key.max;
        // The step outside is int arithmetic, so a key's min must be above the smallest int and
        // its max below the largest. For the scrambler constant these rows write -1 and 256.
        QTest::addRow("%s min-1", name.constData()) << i << key.min - 1 << key.fallback;
        QTest::addRow("%s max+1", name.constData()) << i << key.max + 1 << key.fallback;
    }
}

void tst_settings::numberBounds()
{
    QFETCH(int, index);
    QFETCH(int, written);
    QFETCH(int, read);
    const Settings::Number &key = *kNumberKeys[index];
    {
        // The block ends this store's life before the read below, so its pending values cannot
        // answer for the file.
        SettingsStore store;
        Settings::write(store, key, written);
        store.sync();
    }
    // From the file, as the next start reads it.
    QCOMPARE(Settings::read(SettingsStore(), key), read);
}

void tst_settings::firstStartDefaults_data()
{
    QTest::addColumn<bool>("desktopExists");
    QTest::newRow("desktop folder") << true;
    // A fresh account without one: home, so the first Create finds its destination.
    QTest::newRow("no desktop folder") << false;
}

void tst_settings::firstStartDefaults()
{
    QFETCH(bool, desktopExists);
    const QString desktop = txGetSpecialFolder(CSIDL_DESKTOP);
    QVERIFY(QFileInfo(desktop).isDir());
    // The path was taken and checked before the removal, because the guard below and the expected
    // value need it afterwards.
    if (!desktopExists)
        QVERIFY(QDir(desktop).removeRecursively());
    // Set before the comparisons, since a failed one returns from the function at once. The next
    // run of this test needs the folder to exist again; it comes back empty.
    auto restore = qScopeGuard([desktop] { QDir().mkpath(desktop); });

    QVERIFY(!QFileInfo::exists(settingsFile()));
    const StoredInputs inputs = readStoredInputs(SettingsStore());
    const StoredInputs expected{QString(),
                                QString(),
                                desktopExists ? desktop : qEnvironmentVariable("HOME"),
                                QStringLiteral("Linkwright"),
                                QString(),
                                QStringLiteral("Tumblr"),
                                OutputKind::ShortcutFolder};
    // With HOME unset both sides could be empty and the comparison below would pass without
    // showing anything.
    QVERIFY(!expected.CreateFolderIn.isEmpty());
    QCOMPARE(inputs, expected);
}

void tst_settings::roundTrip_data()
{
    // Blanks at the ends are at risk because an INI reader trims unquoted values. The second row
    // holds what the format gives a meaning: commas make lists, a semicolon starts a comment, a
    // leading @ marks a typed value, and quotes and backslashes are escapes.
    QTest::addColumn<StoredInputs>("inputs");
    QTest::newRow("spaces, HTML choice, empty password")
        << StoredInputs{QStringLiteral("  me@example.org "),
                        QString(),
                        QStringLiteral(" /tmp/a b "),
                        QStringLiteral("  Links  "),
                        QStringLiteral(" list.html"),
                        QStringLiteral("Tumblr "),
                        OutputKind::BookmarkFile};
    QTest::newRow("characters QSettings treats specially")
        << StoredInputs{QStringLiteral("a, b; c=d"),
                        QStringLiteral("  pw \"q\" \\ ; , "),
                        QStringLiteral("@Variant(x)"),
                        QStringLiteral("\"quoted\""),
                        QStringLiteral("C:\\Users\\me\\list.html"),
                        QStringLiteral("Ünïcødé 😀"),
                        OutputKind::ShortcutFolder};
}

void tst_settings::roundTrip()
{
    QFETCH(StoredInputs, inputs);
    {
        SettingsStore store;
        writeStoredInputs(store, inputs);
    }
    // The file holds a password, so only its owner may read or write it.
    QCOMPARE(unixMode(settingsFile()), 0600);
    QCOMPARE(readStoredInputs(SettingsStore()), inputs);

    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The raw value, still scrambled: four digits per byte, and none for the empty password.
    const QVariant stored = SettingsStore().read(QString(), QStringLiteral("Password"));
    QCOMPARE(stored.toString().size(), inputs.Password.toUtf8().size() * 4);
    // This looks for the literal "pw", so it only tells something for a row whose password
    // contains these letters and whose other fields do not. A new row has to keep to that.
    if (!inputs.Password.isEmpty())
        QVERIFY(!text.contains("pw"));
}

void tst_settings::handEditedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<StoredInputs>("expected");
    StoredInputs base = sampleInputs();
    // Works on a copy of base, so a row names just the field that changes. All the others must
    // read as saved: one bad value may not take its neighbours with it.
    auto with = [base](auto change) {
        StoredInputs s = base;
        change(s);
        return s;
    };
    // The value column is raw INI text and the key is in its escaped form, with %20 for a blank.
    // This value is eight characters long, a multiple of four, so it is refused for its digits and
    // not for its length.
    QTest::newRow("password not hexadecimal")
        << "Password" << QByteArray("hunter2!") << with([](StoredInputs &s) { s.Password = ""; });
    QTest::newRow("password of 5 digits")
        << "Password" << QByteArray("19001") << with([](StoredInputs &s) { s.Password = ""; });
    // Each part alone would be a well-formed group, but the comma makes QSettings return a list,
    // which is no password.
    QTest::newRow("password read as a list")
        << "Password" << QByteArray("1900, 1800") << with([](StoredInputs &s) { s.Password = ""; });
    QTest::newRow("folder name read as a list")
        << "Folder%20Name" << QByteArray("a, b")
        << with([](StoredInputs &s) { s.FolderName = "Linkwright"; });
    QTest::newRow("e-mail as a byte array")
        << "E-Mail" << QByteArray("@ByteArray(x)") << with([](StoredInputs &s) { s.EMail = ""; });
    QTest::newRow("save what index 7")
        << "Save%20What%20Index" << QByteArray("7")
        << with([](StoredInputs &s) { s.SaveWhatIndex = OutputKind::ShortcutFolder; });
    QTest::newRow("save what index -1")
        << "Save%20What%20Index" << QByteArray("-1")
        << with([](StoredInputs &s) { s.SaveWhatIndex = OutputKind::ShortcutFolder; });
    QTest::newRow("save what index not a number")
        << "Save%20What%20Index" << QByteArray("one")
        << with([](StoredInputs &s) { s.SaveWhatIndex = OutputKind::ShortcutFolder; });
    QTest::newRow("save what index as a list")
        << "Save%20What%20Index" << QByteArray("1, 1")
        << with([](StoredInputs &s) { s.SaveWhatIndex = OutputKind::ShortcutFolder; });
    // The one row that is not an error: QSettings trims blanks around an unquoted value, which
    // leaves 1, the number of the bookmark file that base already has.
    QTest::newRow("save what index with blanks")
        << "Save%20What%20Index" << QByteArray(" 1 ") << base;
}

void tst_settings::handEditedValues()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(StoredInputs, expected);
    {
        SettingsStore store;
        writeStoredInputs(store, sampleInputs());
    }
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // The newline in front ties the match to the start of a line, so a longer key that ends in the
    // same word is not hit. It relies on the section header standing above the first key.
    const QByteArray prefix = "\n" + key.toUtf8() + "=";
    const qsizetype at = text.indexOf(prefix);
    QVERIFY2(at >= 0, text.constData());
    // The search starts one past the match, which itself begins with a newline. In
    // "[General]\nE-Mail=a\n" at is 9, the prefix is 8 long and end is 18, so 18 - 9 - 8 = 1
    // character is replaced.
    const qsizetype end = text.indexOf('\n', at + 1);
    text.replace(at + prefix.size(), end - at - prefix.size(), value);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    // The bytes must be out before the time is set, or a later write of the buffer would stamp the
    // file with the present time again.
    file.flush();
    // QSettings keeps a parsed copy while size and time match; make the edit visible.
    file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    file.close();

    QCOMPARE(readStoredInputs(SettingsStore()), expected);
}

void tst_settings::unwritableStoreNamesFile()
{
    // A file where the settings folder should be: the store cannot be written.
    const QFileInfo info(settingsFile());
    // Kept in a variable because the folder is about to be replaced by a plain file of the same
    // name.
    const QString folder = info.absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QString detail;
    // If nothing is thrown, detail stays empty and the check below fails, so a save that fails
    // silently is caught too.
    try {
        SettingsStore store;
        writeStoredInputs(store, sampleInputs());
    } catch (const PlatformError &e) {
        detail = e.detail();
    }
    // Removed before the checks, so that a failure here does not block the folder for the tests
    // that follow.
    QFile::remove(folder);
    QVERIFY(!detail.isEmpty());
    QVERIFY2(detail.contains(info.fileName()), qPrintable(detail));
}

void tst_settings::symlinkedFileIsWrittenThrough()
{
    // A user who keeps the settings elsewhere (dotfiles) links them into place.
    QTemporaryDir elsewhere;
    // The target lies in a temporary folder that is gone when the test returns. The link then
    // points nowhere, and the next init removes it.
    const QString target = elsewhere.filePath(QStringLiteral("Linkwright.conf"));
    const QString link = settingsFile();
    QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
    writeFile(target, "[General]\nE-Mail=old@example.org\n");
    QVERIFY(QFile::link(target, link));
    {
        SettingsStore store;
        writeStoredInputs(store, sampleInputs());
    }
    // A save that renames a new file over the path would put a regular file in the link's place
    // and leave the target with its old content.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QVERIFY(readFile(target).contains("E-Mail=me@example.org"));
    // The mode has to hold for the target, where the password is, though that file was first made
    // without asking for 0600.
    QCOMPARE(unixMode(target), 0600);
    QCOMPARE(readStoredInputs(SettingsStore()), sampleInputs());
    // Nothing of the write is left beside the link.
    QCOMPARE(QDir(QFileInfo(link).absolutePath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(link).fileName()});
}

// Forgetting the only value there is leaves an empty settings file, not an error.
void tst_settings::lastKeyRemoved()
{
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
    writeFile(settingsFile(), "[General]\nE-Mail=me@example.org\n");
    SettingsStore store;
    // The empty section name stands for the keys of [General].
    store.remove(QString(), QStringLiteral("E-Mail"));
    store.sync();
    QVERIFY(!SettingsStore().contains(QString(), QStringLiteral("E-Mail")));
    // Not even the section header is left, so a check that a written file has content must allow
    // this case.
    QCOMPARE(readFile(settingsFile()), QByteArray());
}

// Another process holds the settings' lock (a renewal of its tokens): a save waits for it
// and then writes over what that process stored, not over what was there before.
void tst_settings::syncWaitsForTheLock()
{
    SettingsStore store;
    Settings::write(store, Settings::EMail, QStringLiteral("mine@example.org"));
    const QString file = store.fileName();
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    // The name has to be the one the store locks, its own file name plus ".lock"; with another
    // name sync() would not wait at all.
    auto held = std::make_unique<QLockFile>(file + QStringLiteral(".lock"));
    QVERIFY(held->tryLock(0));
    // The timer runs in this same thread, so it can only fire if sync() lets the event loop run
    // while it waits. Were the wait to block the thread, the lock would never be released. The
    // other process's file is written before the lock is let go, as a real holder would do it.
    QTimer::singleShot(400, [&] {
        writeFile(file, "[General]\nGroup%20Name=Theirs\n");
        held.reset();
    });
    QElapsedTimer clock;
    clock.start();
    store.sync();
    // The limit is below 400 ms because a default timer may fire a little early.
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    // Shows that the wait ended through the release and not by giving up while the lock was held.
    QVERIFY(!held);
    const SettingsStore after;
    // Both values must be there: the pending change is laid over the file as it is after the lock
    // is taken. Writing out what the store read at its start would lose the group name.
    QCOMPARE(Settings::read(after, Settings::EMail), QStringLiteral("mine@example.org"));
    QCOMPARE(Settings::read(after, Settings::GroupName), QStringLiteral("Theirs"));
}

// A file this version makes from nothing is of its version: no step runs on it later.
void tst_settings::newFileCarriesTheVersion()
{
    {
        SettingsStore store;
        writeStoredInputs(store, sampleInputs());
    }
    QCOMPARE(Settings::read(SettingsStore(), Settings::SettingsVersion), Settings::CurrentVersion);
    // The bytes are compared, not the values, so a migration that merely rewrites the file in
    // another order also fails.
    const QByteArray saved = readFile(settingsFile());
    Settings::migrate();
    QCOMPARE(readFile(settingsFile()), saved);
}

// A newer program's file: what this one does not know, and its version, outlive a load and a
// save of this one.
void tst_settings::newerFileKeepsWhatItDoesNotKnow()
{
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
    // Only the e-mail is something the save below changes. The rest covers forms that a rewrite
    // could damage: a list, a byte array with a NUL, a section with a blank in its name and a
    // nested key.
    const QByteArray newer = "[General]\n"
                             "E-Mail=old@example.org\n"
                             "Settings%20Version=99\n"
                             "Theme=dark\n"
                             "Recent=a, b, c\n"
                             "[Future%20Section]\n"
                             "Blob=@ByteArray(\\0\\x1)\n"
                             "Nested\\Key=1\n";
    writeFile(settingsFile(), newer);
    // Reads with plain QSettings, so the comparison does not depend on the store that is being
    // tested.
    const auto valuesIn = [](const QString &file) {
        const QSettings settings(file, QSettings::IniFormat);
        QMap<QString, QVariant> values;
        for (const QString &key : settings.allKeys())
            values.insert(key, settings.value(key));
        return values;
    };
    // The expected values come from a separate copy, so the settings file is not opened before the
    // load does it.
    QTemporaryDir copy;
    const QString original = copy.filePath(QStringLiteral("newer.conf"));
    writeFile(original, newer);
    QMap<QString, QVariant> expected = valuesIn(original);
    QCOMPARE(expected.size(), 6);

    Settings::migrate(); // the load
    QCOMPARE(readFile(settingsFile()), newer);
    {
        SettingsStore store;
        writeStoredInputs(store, sampleInputs()); // the save
    }
    const QMap<QString, QVariant> after = valuesIn(settingsFile());
    // Walks the expected keys only: the save may add keys of its own, but may not drop or alter
    // one of these.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (it.key() != QLatin1String("E-Mail"))
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    }
    QCOMPARE(after.value(QStringLiteral("E-Mail")).toString(), sampleInputs().EMail);
    // The save must not lower the version to its own, or the newer program would run its migration
    // steps again on a file that already had them.
    QCOMPARE(Settings::read(SettingsStore(), Settings::SettingsVersion), 99);
}

void tst_settings::readBackRefusesASpoiledCopy_data()
{
    QTest::addColumn<QString>("spoil");
    QTest::newRow("cut short") << "cut";
    QTest::newRow("a value changed") << "changed";
    QTest::newRow("a key lost") << "lost";
    QTest::newRow("emptied") << "emptied";
}

// The text QSettings wrote is spoiled before its read-back, as a short write on a full disk
// spoils it: the check refuses it, and the old file stays as it was.
void tst_settings::readBackRefusesASpoiledCopy()
{
    QFETCH(QString, spoil);
    {
        SettingsStore store;
        Settings::write(store, Settings::EMail, QStringLiteral("earlier@example.org"));
        store.sync();
    }
    const QByteArray before = readFile(settingsFile());
    // The hook gets the text by reference, so the check sees the spoiled bytes as if the disk had
    // returned them. It holds a reference to spoil, which the guard below respects by unhooking
    // before spoil goes out of scope.
    SettingsStore::setReadBackHook([&spoil](QByteArray &text) {
        // Keeps the text up to and including "me", so the file ends in the middle of the e-mail
        // address.
        if (spoil == QLatin1String("cut"))
            text.chop(text.size() - text.indexOf("me@ex") - 2);
        else if (spoil == QLatin1String("changed"))
            text.replace("me@example.org", "me@example.orh");
        else if (spoil == QLatin1String("lost"))
            text.replace("Group%20Name=", "Group%20Nam=");
        else
            text.clear();
    });
    // The hook is static and would otherwise spoil the saves of later tests, also when a check
    // here returns early.
    const auto unhook = qScopeGuard([] { SettingsStore::setReadBackHook({}); });
    QString detail;
    try {
        SettingsStore store;
        writeStoredInputs(store, sampleInputs());
    } catch (const PlatformError &e) {
        detail = e.detail();
    }
    QCOMPARE(detail,
             QStringLiteral("The settings could not be written to \"%1\".").arg(settingsFile()));
    // Byte for byte the earlier file: the new text must be checked before it takes the old one's
    // place.
    QCOMPARE(readFile(settingsFile()), before);
    QCOMPARE(QDir(QFileInfo(settingsFile()).absolutePath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(settingsFile()).fileName()});
}

// Q_OBJECT stands in a class defined in a .cpp, so the code that moc generates for it is included
// below, where the class is complete.
LW_TEST_MAIN(tst_settings)
#include "tst_settings.moc"
