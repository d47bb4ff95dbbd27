// The common-functions library: message boxes, the text-file object, the settings file.
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "TestMain.h"

#include "common/AppIdentity.h"
#include "common/MessageBoxes.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/TextFile.h"
#include "platform/PlatformError.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

// Checks the message boxes, the text-file writer and the settings code through their effects: what
// a scripted user interface recorded, the bytes and mode bits left on disk, and the rows of the
// table of moved keys. Qt Test runs the private slots in the order they are declared. Each slot
// builds its own objects, so none relies on what an earlier one left in a member.
class tst_common : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxesCarryTitleAndDetail();
    void textFileAtomicAndReadOnly();
    void settingsFileIsOwnerOnly();
    void movedKeysKeepTheirPlaces();
};

void tst_common::messageBoxesCarryTitleAndDetail()
{
    ScriptedUserInterface ui;
    // Only one answer is queued, for the first box; the second box must still come back with Ok.
    ui.messageAnswers.push_back(MsgResult::Retry);
    MessageBoxes boxes(ui, nullptr);
    QCOMPARE(boxes.error(pathMessage(QStringLiteral("/x/"), QStringLiteral("Oops.")),
                         QStringLiteral("disk full"), MsgStyle::Critical | MsgStyle::RetryCancel),
             MsgResult::Retry);
    QCOMPARE(boxes.plain(QStringLiteral("Note."), MsgStyle::Information), MsgResult::Ok);
    QCOMPARE(ui.records.size(), 2);
    QCOMPARE(ui.records[0].caption, QStringLiteral("Tarvix - Linkwright"));
    // The folder loses its trailing slash, and a blank line made of CR LF pairs parts it from the
    // text: "/x/" and "Oops." give "/x", an empty line, then "Oops.".
    QCOMPARE(ui.records[0].text, QStringLiteral("/x\r\n\r\nOops."));
    QCOMPARE(ui.records[0].detail, QStringLiteral("disk full"));
    QCOMPARE(ui.records[0].style, 21);
    QCOMPARE(ui.records[1].detail, QString());
}

void tst_common::textFileAtomicAndReadOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    TextFile::writeAll(path, "old");
    // The explicit length of 8 keeps the zero byte and what follows it; without it the array would
    // end after "new". Writing over an existing file also shows that OwnerOnly applies to a
    // replacement.
    TextFile::writeAll(path, QByteArray("new\0data", 8), TextFile::Access::OwnerOnly);
    QCOMPARE(readFile(path), QByteArray("new\0data", 8));
    QCOMPARE(unixMode(path), 0600);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left behind

    // Replacing a file by rename needs write permission on the folder, not on the file, so a
    // read-only target has to be refused explicitly and its content left as it was.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    QVERIFY_THROWS_EXCEPTION(PlatformError, TextFile::writeAll(path, "x"));
    QCOMPARE(readFile(path), QByteArray("new\0data", 8));
    QVERIFY_THROWS_EXCEPTION(PlatformError, TextFile::writeAll(dir.path(), "x"));
}

void tst_common::settingsFileIsOwnerOnly()
{
    SettingsStore store;
    QCOMPARE(Settings::serviceBaseUrl(), QStringLiteral("https://www.tumblr.com"));
    // The outer spaces are deliberate: the value must come back untrimmed.
    store.write(QString(), QStringLiteral("E-Mail"), QStringLiteral("  a@b  "));
    store.sync();
    QCOMPARE(unixMode(store.fileName()), 0600);
    QVERIFY(store.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    SettingsStore reread;
    QCOMPARE(reread.read(QString(), QStringLiteral("E-Mail")).toString(),
             QStringLiteral("  a@b  "));
}

void tst_common::movedKeysKeepTheirPlaces()
{
    // Where earlier versions left each secret, and the keyring entry it moves to: a name
    // changed here would lose what users have stored. Two rows in one place would overwrite
    // each other.
    const QStringList expected{
        "Password -> account password", "HTTP Proxy/Password -> proxy password",
        "Sign-in/Application Secret -> application secret", "Sign-in/Access Token -> access token",
        "Sign-in/Refresh Token -> refresh token"};
    QStringList rows;
    QSet<QString> keys;
    QSet<QString> entries;
    for (const Settings::MovedKey &row : Settings::MovedKeys) {
        QCOMPARE(row.to, Settings::MovedTo::Keyring);
        const QString section = QLatin1String(row.from.section);
        // An empty section gives the bare key, "Password"; otherwise a slash joins the two, as in
        // "HTTP Proxy/Password".
        const QString key = (section.isEmpty() ? QString() : section + '/') + row.from.key;
        rows << key + " -> " + row.keyringKey;
        keys << key;
        entries << QLatin1String(row.keyringKey);
    }
    QCOMPARE(rows, expected);
    // Sets drop duplicates, so equal sizes mean that no two rows share a source key or, below, a
    // keyring entry.
    QCOMPARE(keys.size(), rows.size());
    QCOMPARE(entries.size(), rows.size());
}

LW_TEST_MAIN(tst_common)
#include "tst_common.moc"
