/*
 * Checks how single keys and whole link files are written in INI form, down to the exact bytes.
 * Fresh files are compared with a fixed four-line layout and also read back by Python's
 * configparser, so that writer and test cannot share one misunderstanding. Existing files go
 * through a table of before and after bytes, where only the addressed line may change. The last
 * two tests feed in line breaks and zero bytes, which must not create lines of their own, and
 * paths that cannot be written, which must throw.
 */
#include "FileHelpers.h"
#include "TestMain.h"

#include "common/IniFile.h"
#include "platform/PlatformError.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// What an independent reader makes of the file: {section: {key: value}}.
QJsonObject readWithConfigParser(const QString &path)
{
    // interpolation=None lets a "%" such as the one in "ca%20ts" pass as plain text, and
    // optionxform = str keeps the case of the keys. configparser is strict by default, so a
    // section or key that occurs twice makes the script fail.
    const QString script =
        QStringLiteral("import configparser, json, sys\n"
                       "p = configparser.ConfigParser(interpolation=None)\n"
                       "p.optionxform = str\n"
                       "p.read(sys.argv[1], encoding='utf-8')\n"
                       "print(json.dumps({s: dict(p[s]) for s in p.sections()}))\n");
    QProcess python;
    python.start(QStringLiteral(LW_PYTHON), {QStringLiteral("-c"), script, path});
    // A timeout or a script error ends in an empty object, so the caller's comparison with real
    // values fails and the warning tells why.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

class tst_ini : public QObject
{
    Q_OBJECT

private slots:
    void freshShortcutFile();
    void existingFile_data();
    void existingFile();
    void valuesCannotForgeKeys();
    void failuresThrow();

private:
    // Shared by the test functions, which therefore use different file names in it.
    QTemporaryDir m_dir;
};

void tst_ini::freshShortcutFile()
{
    const QString url = QStringLiteral("https://www.tumblr.com/tumblelog/ca%20ts?a=1&b=ü");
    const QByteArray expected = "[Default]\r\nBaseURL=" + url.toUtf8() +
                                "\r\n[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n";

    // The two key writes, the one-shot write and the bytes it uses all agree.
    const QString byKeys = m_dir.filePath(QStringLiteral("keys.URL"));
    // The first call has to create the file with its first section; the second appends the other
    // section to it.
    txWriteStringToINI(QStringLiteral("Default"), QStringLiteral("BaseURL"), url, byKeys, 0);
    txWriteStringToINI(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), url, byKeys, 0);
    QCOMPARE(readFile(byKeys), expected);

    const QString direct = m_dir.filePath(QStringLiteral("Log in....URL"));
    writeShortcutFile(direct, url);
    QCOMPARE(readFile(direct), expected);
    QCOMPARE(shortcutFileBytes(url), expected);

    const QJsonObject read = readWithConfigParser(direct);
    QCOMPARE(read.value("Default").toObject().value("BaseURL").toString(), url);
    QCOMPARE(read.value("InternetShortcut").toObject().value("URL").toString(), url);

    // The same title twice in a folder: the later link wins, the file stays four lines.
    writeShortcutFile(direct, QStringLiteral("https://later.example/"));
    // The second address is shorter than the first, so the comparison would also show any rest of
    // the old text left behind it.
    QCOMPARE(readFile(direct), shortcutFileBytes(QStringLiteral("https://later.example/")));
}

void tst_ini::existingFile_data()
{
    // existingFile writes the value NEW under the given section and key into a file holding
    // "before", and expects exactly "after".
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // Other sections, a comment, an LF-only line and bytes that are not UTF-8 stay as they
    // were.
    const QByteArray shortcut = "; kept\r\n[DEFAULT]\r\nbaseurl = old\r\n\r\n"
                                "[InternetShortcut]\nURL=old\nIconIndex=1\r\n"
                                "[Other]\r\nx=\xff\xfe\r\n";
    // Section and key are found regardless of case and keep the spelling of the file. The text up
    // to "=" stays, while the blank after it goes with the old value: "baseurl = old" becomes
    // "baseurl =NEW".
    QTest::newRow("replace, names in another case")
        << shortcut << "Default"
        << "BaseURL"
        << QByteArray("; kept\r\n[DEFAULT]\r\nbaseurl =NEW\r\n\r\n"
                      "[InternetShortcut]\nURL=old\nIconIndex=1\r\n[Other]\r\nx=\xff\xfe\r\n");
    // The new line ends in CR LF even though a neighbour in the same section ends in LF alone.
    QTest::newRow("key appended at the end of its section")
        << shortcut << "InternetShortcut"
        << "Modified"
        << QByteArray("; kept\r\n[DEFAULT]\r\nbaseurl = old\r\n\r\n"
                      "[InternetShortcut]\nURL=old\nIconIndex=1\r\nModified=NEW\r\n"
                      "[Other]\r\nx=\xff\xfe\r\n");
    // The blank line separates two sections, so the new key goes above it, directly below the last
    // key.
    QTest::newRow("key appended before blank lines")
        << shortcut << "Default"
        << "Other"
        << QByteArray("; kept\r\n[DEFAULT]\r\nbaseurl = old\r\nOther=NEW\r\n\r\n"
                      "[InternetShortcut]\nURL=old\nIconIndex=1\r\n[Other]\r\nx=\xff\xfe\r\n");
    QTest::newRow("section appended at the end") << shortcut << "New"
                                                 << "k" << shortcut + "[New]\r\nk=NEW\r\n";
    // The old last line must first get a line end, otherwise the result would be "k=1j=NEW".
    QTest::newRow("last line without line end") << QByteArray("[A]\r\nk=1") << "A"
                                                << "j" << QByteArray("[A]\r\nk=1\r\nj=NEW\r\n");
    // Only the value is exchanged, so a missing line end stays missing. The key asked for is "K",
    // but the file's "k" remains.
    QTest::newRow("last line replaced keeps no line end") << QByteArray("[A]\r\nk=1") << "a"
                                                          << "K" << QByteArray("[A]\r\nk=NEW");
    QTest::newRow("commented key is not the key") << QByteArray("[A]\r\n;k=1\r\n") << "A"
                                                  << "k" << QByteArray("[A]\r\n;k=1\r\nk=NEW\r\n");
    // The search for a key must stop at the next heading: the "k" in [A] does not count for [B].
    QTest::newRow("key of another section untouched")
        << QByteArray("[A]\r\nk=1\r\n[B]\r\n") << "B"
        << "k" << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=NEW\r\n");
    QTest::newRow("empty file") << QByteArray() << "A"
                                << "k" << QByteArray("[A]\r\nk=NEW\r\n");
}

void tst_ini::existingFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);

    const QString path = m_dir.filePath(QStringLiteral("existing.ini"));
    writeFile(path, before);
    txWriteStringToINI(section, key, QStringLiteral("NEW"), path);
    QCOMPARE(readFile(path), after);
}

void tst_ini::valuesCannotForgeKeys()
{
    const QString path = m_dir.filePath(QStringLiteral("forged.URL"));
    // If the breaks were written as they are, this value would open a second section and add the
    // keys URL and IconFile. The zero byte is appended separately and must be neutralised as well.
    const QString url = QStringLiteral("https://a.example/\r\n[InternetShortcut]\r\nURL=file:///"
                                       "etc/passwd\nIconFile=x") +
                        QChar(0) + QStringLiteral("end");
    writeShortcutFile(path, url);
    QString flat = url;
    // Each character is replaced by one blank, so CR LF turns into two blanks and the length stays
    // the same.
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QChar(0), QLatin1Char(' '));
    QCOMPARE(readFile(path), shortcutFileBytes(flat));
    // Two headings and two keys make four line ends, the same as for a harmless address.
    QCOMPARE(readFile(path).count("\r\n"), 4);

    // The merge path cleans names as well as values.
    txWriteStringToINI(QStringLiteral("InternetShortcut\r\n[Evil"), QStringLiteral("URL\nx"), url,
                       path);
    const QJsonObject read = readWithConfigParser(path);
    // The line break inside the section name became two blanks, so the name stays on one line as
    // an odd but single section.
    QCOMPARE(read.keys(), (QStringList{"Default", "InternetShortcut", "InternetShortcut  [Evil"}));
    QCOMPARE(read.value("InternetShortcut").toObject().keys(), QStringList{"URL"});
    QCOMPARE(read.value("InternetShortcut").toObject().value("URL").toString(), flat);
    QCOMPARE(read.value("InternetShortcut  [Evil").toObject().value("URL x").toString(), flat);
}

void tst_ini::failuresThrow()
{
    // The path is a folder, which cannot be replaced by a file.
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             txWriteStringToINI(QStringLiteral("A"), QStringLiteral("k"),
                                                QStringLiteral("v"), m_dir.path()));
    // Parent folders are not created on the way; a missing one is an error for both writers.
    const QString missing = m_dir.filePath(QStringLiteral("no/such/folder/x.URL"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, writeShortcutFile(missing, QStringLiteral("v")));
    QVERIFY_THROWS_EXCEPTION(
        PlatformError,
        txWriteStringToINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"), missing));
}

LW_TEST_MAIN(tst_ini)
#include "tst_ini.moc"
