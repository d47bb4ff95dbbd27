// Opening Internet Shortcut files from the command line: what is read, what is opened and
// what the user is told.
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "TestMain.h"

#include "app/ShortcutOpener.h"
#include "common/IniFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The percent escapes and the ampersand make this address sensitive to handling: any step that
// decodes or re-encodes it between the file and the browser changes the string and fails the
// comparison.
const QString kUrl = QStringLiteral("https://www.tumblr.com/blog/ca%20ts?a=1&b=%C3%BC");
const QString kCaption = QStringLiteral("Tarvix - Linkwright");
constexpr int kErrorOk = 16; // error icon, OK

} // namespace

// Each test hands paths to OpenShortcuts together with a ScriptedUserInterface, which stands in
// for the browser and the message boxes and records what it was asked to do. The checks then read
// those records and the returned code, which is 0 when all files opened and 1 when at least one
// failed.
class tst_opener : public QObject
{
    Q_OBJECT

private slots:
    void shortcut_data();
    void shortcut();
    void severalFilesInTurn();
    void notARegularFile_data();
    void notARegularFile();

private:
    // Shared by all rows and tests, so names inside it must not clash. A leftover file from one
    // row could otherwise turn up as the input of another.
    QTemporaryDir m_dir;
};

void tst_opener::shortcut_data()
{
    // Null and empty differ here: QByteArray() makes no file, while QByteArray("") makes a file of
    // zero bytes. The rows "missing file" and "empty file" rest on that difference and expect
    // different messages.
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<bool>("browserOpens");
    QTest::addColumn<QString>("opened");  // empty: nothing may open
    QTest::addColumn<QString>("message"); // what follows the path; empty: no box

    const QByteArray url = kUrl.toUtf8();
    const QByteArray other = "https://other.example/";
    QTest::newRow("as written") << shortcutFileBytes(kUrl) << true << kUrl << QString();
    QTest::newRow("LF line ends") << "[Default]\nBaseURL=" + other +
                                         "\n[InternetShortcut]\nURL=" + url + "\n"
                                  << true << kUrl << QString();
    // The section decides, not the first URL in the file.
    QTest::newRow("sections in the other order")
        << "[InternetShortcut]\r\nURL=" + url + "\r\n[Default]\r\nBaseURL=" + other + "\r\n"
        << true << kUrl << QString();
    // One row covers four tolerances: the mark ahead of the first bracket, lower-case names,
    // blanks around the key and the equals sign, and a value that ends with the file. The bracket
    // also ends the last hex escape; a letter from a to f in its place would be swallowed by it.
    QTest::newRow("byte-order mark, names in another case, no last line end")
        << "\xEF\xBB\xBF[internetshortcut]\r\nIconIndex=0\r\n url = " + url << true << kUrl
        << QString();
    // Scheme and host are expected back in lower case, while the path keeps its capital P because
    // paths are case-sensitive.
    QTest::newRow("capital scheme")
        << QByteArray("[InternetShortcut]\r\nURL=HTTP://Example.COM/Path\r\n") << true
        << QStringLiteral("http://example.com/Path") << QString();
    QTest::newRow("URL only in another section")
        << "[Default]\r\nURL=" + url + "\r\n[InternetShortcut]\r\nIconIndex=0\r\n"
        << true << QString() << ShortcutMessages::NoLink();
    QTest::newRow("no URL=") << "[Default]\r\nBaseURL=" + url + "\r\n"
                             << true << QString() << ShortcutMessages::NoLink();
    // A value of blanks only counts as no link at all, so the message is NoLink and not NotWeb.
    QTest::newRow("empty URL=") << QByteArray("[InternetShortcut]\r\nURL=  \r\n") << true
                                << QString() << ShortcutMessages::NoLink();
    QTest::newRow("empty file") << QByteArray("") << true << QString()
                                << ShortcutMessages::NoLink();
    // These values are present but refused, hence NotWeb. The https entry without a host shows
    // that the right scheme alone is not enough, and the capital FILE entry that the case of the
    // scheme is no way round the check.
    for (const char *refused : {"file:///etc/passwd", "FILE:///bin/sh", "javascript:alert(1)",
                                "data:text/html,<script>alert(1)</script>", "ftp://ftp.example/pub",
                                "/usr/bin/xterm", "https:///no-host", "mailto:a@example.com"}) {
        QTest::newRow(refused) << "[InternetShortcut]\r\nURL=" + QByteArray(refused) + "\r\n"
                               << true << QString() << ShortcutMessages::NotWeb();
    }
    QTest::newRow("missing file") << QByteArray() << true << QString()
                                  << ShortcutMessages::NoFile();
    // The only row with both an address and a message: the attempt is recorded even though the
    // browser reports failure, and the failure is then told to the user.
    QTest::newRow("browser does not start")
        << shortcutFileBytes(kUrl) << false << kUrl << ShortcutMessages::OpenFailed();
}

void tst_opener::shortcut()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, browserOpens);
    QFETCH(QString, opened);
    QFETCH(QString, message);

    const QString path = m_dir.filePath(QString::fromUtf8(QTest::currentDataTag())
                                            .toHtmlEscaped()
                                            .replace(QLatin1Char('/'), QLatin1Char('_')) +
                                        QStringLiteral(".URL"));
    if (!content.isNull())
        writeFile(path, content);
    ScriptedUserInterface ui;
    ui.openSucceeds = browserOpens;

    const int exitCode = OpenShortcuts({path}, ui);

    QStringList urls;
    for (const auto &record : ui.records) {
        if (record.kind == QLatin1String("url"))
            urls << record.extra;
    }
    QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
    const auto boxes = ui.messages();
    QCOMPARE(ui.records.size(), urls.size() + boxes.size()); // nothing else was asked or opened
    if (message.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        QCOMPARE(exitCode, 0);
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].caption, kCaption);
    QCOMPARE(boxes[0].style, kErrorOk);
    QCOMPARE(boxes[0].text, path + QStringLiteral("\r\n\r\n") + message);
    QCOMPARE(exitCode, 1);
}

void tst_opener::severalFilesInTurn()
{
    const QString good = m_dir.filePath(QStringLiteral("Dashboard.URL"));
    const QString bad = m_dir.filePath(QStringLiteral("Folder"));
    const QString later = m_dir.filePath(QStringLiteral("Log in....URL"));
    writeShortcutFile(good, QStringLiteral("https://www.tumblr.com/dashboard"));
    QVERIFY(QDir().mkpath(bad)); // not a file at all
    writeShortcutFile(later, QStringLiteral("http://www.tumblr.com/login"));

    ScriptedUserInterface ui;
    // The folder in the middle fails, yet the file after it must still be opened. One failure is
    // enough to make the result 1, whatever follows it.
    QCOMPARE(OpenShortcuts({good, bad, later}, ui), 1);
    QCOMPARE(ui.records.size(), 3);
    QCOMPARE(ui.records[0].kind, QStringLiteral("url"));
    QCOMPARE(ui.records[0].extra, QStringLiteral("https://www.tumblr.com/dashboard"));
    QCOMPARE(ui.records[1].kind, QStringLiteral("message"));
    QCOMPARE(ui.records[1].text, bad + QStringLiteral("\r\n\r\n") + ShortcutMessages::Unreadable());
    QVERIFY(ui.records[1].detail.contains(QStringLiteral("folder")));
    QCOMPARE(ui.records[2].extra, QStringLiteral("http://www.tumblr.com/login"));

    // Without this the three records of the first call would still be counted below.
    ui.clear();
    QCOMPARE(OpenShortcuts({good, later}, ui), 0);
    QCOMPARE(ui.records.size(), 2);
}

void tst_opener::notARegularFile_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("FIFO") << false;
    QTest::newRow("link to a FIFO") << true;
}

void tst_opener::notARegularFile()
{
    QFETCH(bool, throughLink);
    // The flag keeps the names of the two rows apart; mkfifo fails on a name that already exists.
    const QString fifo = m_dir.filePath(QStringLiteral("pipe-%1").arg(throughLink));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QString path = fifo + QStringLiteral(".URL");
    // The link row passes a name ending in .URL whose target is the FIFO, so the check has to look
    // at the target and not at the link. The other row passes the FIFO itself.
    if (throughLink)
        QVERIFY(QFile::link(fifo, path));
    else
        path = fifo;
    // Nobody writes to it; should the opener wait for a writer, this one ends the wait late.
    std::thread writer([fifo] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // With O_NONBLOCK an open for writing fails at once when nobody is reading, so this thread
        // cannot hang. If the opener is waiting in a plain open, this call succeeds and releases
        // it.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    ScriptedUserInterface ui;
    const int exitCode = OpenShortcuts({path}, ui);
    // The join must come before the checks. A failing check returns from the function, and
    // destroying a thread that is still joinable ends the whole process.
    writer.join();

    QCOMPARE(exitCode, 1);
    QCOMPARE(ui.messageTexts(),
             QStringList{path + QStringLiteral("\r\n\r\n") + ShortcutMessages::Unreadable()});
    QVERIFY2(ui.messages()[0].detail.contains(QLatin1String("not a regular file")),
             qPrintable(ui.messages()[0].detail));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
LW_TEST_MAIN(tst_opener)
#include "tst_opener.moc"
