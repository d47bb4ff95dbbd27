// Each blog's picture as its icon, in the bookmark file and the shortcut folder, against
// the service stand-in's avatar endpoint.
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "TestMain.h"

#include "app/CreatePipeline.h"
#include "common/ServiceRequest.h"
#include "service/Avatars.h"
#include "writers/AvatarImage.h"
#include "writers/FolderIcon.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

// Except for redirectTarget and avatarIcon, which call one function each, the tests start a
// ServiceStandIn, make it the service, run Creates into a temporary folder, and then look at the
// output, the requests the service recorded and what Feedback was told.
class tst_avatars : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void bookmarkLinesCarryTheBlogsIcons();
    void iconsWhereverThePicturesAreKept_data();
    void iconsWhereverThePicturesAreKept();
    void blogFoldersShowTheirPictures();
    void failedAvatar_data();
    void failedAvatar();
    void sixAtATime();
    void cancelDuringTheFetch();
    void secondCreateAsksOnlyConditionally();
    void turnedOffAsksForNone();
    void redirectTarget_data();
    void redirectTarget();
    void avatarIcon_data();
    void avatarIcon();
};

namespace {

// In the same order as kTitles: failedAvatar pairs the two by index, so a blog added to one needs
// its title at the same place in the other. The size also serves as the expected number of
// requests.
const QStringList kBlogs{"fernsandfronds", "guestcolumn", "privatenotes", "cafemuller"};
// Their folders' titles, as the bookmark file has them.
const QStringList kTitles{"Ferns &amp; Fronds", "Guest Column", "Private Notes",
                          "Café Müller – Ürün günlüğü"};

// Records the progress lines too.
class Feedback : public ScriptedUserInterface
{
public:
    QStringList progress;
    QStringList notes;
    // Called from inside the Create, which lets a test act at a given point of it, such as raising
    // the stop or emptying the cache.
    std::function<void(const QString &)> onProgress;
    void reportProgress(const QString &what) override
    {
        progress << what;
        if (onProgress)
            onProgress(what);
    }
    void reportNote(const QString &note) override { notes << note; }
};

// Serves both kinds of output: the bookmark file tests read bookmarks.html, the shortcut folder
// test reads the "Links" folder, both under out.
CreateRequest request(OutputKind output, const QTemporaryDir &out)
{
    CreateRequest request;
    request.output = output;
    request.email = QStringLiteral("demo@example.com");
    request.password = QStringLiteral("demo");
    const QString file = out.filePath(QStringLiteral("bookmarks.html"));
    // The path is captured by value because the returned request outlives the local variable.
    request.fileName = [file] { return file; };
    request.groupName = QStringLiteral("Tumblr");
    request.createFolderIn = out.path();
    request.folderName = QStringLiteral("Links");
    request.avatars = true;
    return request;
}

// The ICON of every link line ("" for none), by the title of the folder it is in.
QMap<QString, QList<QByteArray>> iconsByFolder(const QByteArray &html)
{
    QMap<QString, QList<QByteArray>> icons;
    // The ICON part is optional so that links without a picture match too. Their capture is empty
    // and decodes to an empty array, which keeps them in the result.
    static const QRegularExpression link(
        QStringLiteral(R"re(<A HREF="[^"]*"(?: ICON="data:image/png;base64,([^"]*)")?>)re"));
    static const QRegularExpression folder(QStringLiteral("<H3>(.*)</H3>"));
    // The titles of the folders open at the current line: a heading pushes, a closing list pops,
    // and a link belongs to the innermost. A closing list that finds the stack empty is passed
    // over, as the outermost list has no <H3> of its own to push.
    QStringList open;
    for (const QByteArray &text : html.split('\n')) {
        const QString line = QString::fromUtf8(text);
        if (const auto match = folder.match(line); match.hasMatch())
            open << match.captured(1);
        else if (line.contains(QLatin1String("</DL>")) && !open.isEmpty())
            open.removeLast();
        else if (const auto found = link.match(line); found.hasMatch())
            icons[open.value(open.size() - 1)]
                << QByteArray::fromBase64(found.captured(1).toLatin1());
    }
    return icons;
}

// Wants a PNG that really decodes and measures 32 x 32, not just one with the right first bytes.
// An empty array fails at the signature, so this also catches a missing icon.
bool isIcon(const QByteArray &png)
{
    QImage image;
    return png.startsWith("\x89PNG") && image.loadFromData(png, "PNG") &&
           image.size() == QSize(32, 32);
}

// Keeps the order of the service's record, which secondCreateAsksOnlyConditionally relies on to
// cut off the first Create's requests.
QList<QJsonObject> avatarRequests(const ServiceStandIn &service)
{
    QList<QJsonObject> found;
    for (const QJsonObject &request : service.requests())
        if (request.value("path").toString().contains("/avatar/"))
            found << request;
    return found;
}

} // namespace

// Qt Test calls this before each test function and each data row. It undoes the shorter timeout
// failedAvatar sets, and empties the cache so that no case starts with pictures kept by an earlier
// one.
void tst_avatars::init()
{
    setServiceRequestTimeoutMs(5000);
    QDir(Avatars::cacheFolder()).removeRecursively();
}

void tst_avatars::bookmarkLinesCarryTheBlogsIcons()
{
    ServiceStandIn service;
    service.becomeTheService();
    service.serveAvatars();
    QTemporaryDir out;
    Feedback ui;
    QVERIFY(RunCreate(request(OutputKind::BookmarkFile, out), ui, ui, nullptr, {}));

    const auto icons = iconsByFolder(readFile(out.filePath("bookmarks.html")));
    // The account's own links have no blog, and no icon.
    QVERIFY(!icons.value("Tumblr").isEmpty());
    for (const QByteArray &icon : icons.value("Tumblr"))
        QVERIFY(icon.isEmpty());
    for (const QString &blog : kTitles) {
        QVERIFY2(!icons.value(blog).isEmpty(), qPrintable(blog));
        for (const QByteArray &icon : icons.value(blog))
            QVERIFY2(isIcon(icon), qPrintable(blog));
    }
    // Every blog showing the same picture would pass the checks above, so two blogs are compared.
    QVERIFY(icons.value(kTitles[0]).first() != icons.value(kTitles[1]).first());

    // No credentials of any kind go with a picture's request, which names the size asked.
    const auto asked = avatarRequests(service);
    // One request per blog, however many link lines carry its icon.
    QCOMPARE(asked.size(), kBlogs.size());
    for (const QJsonObject &one : asked) {
        QVERIFY(one.value("path").toString().endsWith("/avatar/64"));
        for (const char *name : {"Authorization", "Cookie", "Proxy-Authorization"})
            QVERIFY2(ServiceStandIn::header(one, name).isEmpty(), name);
    }
    QVERIFY(ui.progress.contains("Fetching avatars 4 of 4"));
    QVERIFY(ui.notes.isEmpty());
    QVERIFY(!ui.messages().last().text.contains("No avatar"));
}

void tst_avatars::blogFoldersShowTheirPictures()
{
    ServiceStandIn service;
    service.becomeTheService();
    service.serveAvatars();
    QTemporaryDir out;
    Feedback ui;
    QVERIFY(RunCreate(request(OutputKind::ShortcutFolder, out), ui, ui, nullptr, {}));

    const QString top = out.filePath("Links");
    const QString ico = QString::fromLatin1(FolderIconFileName);
    // The top folder keeps the program's own icon.
    QImage topIcon;
    QVERIFY(topIcon.loadFromData(readFile(top + "/.folder-icon.png")));
    QCOMPARE(topIcon.size(), QSize(256, 256));
    // These are names on disk, so the ampersand is plain here, not the &amp; that kTitles has from
    // the HTML.
    for (const QString &blog : {QStringLiteral("Ferns & Fronds"), QStringLiteral("Guest Column")}) {
        const QString folder = top + "/" + blog;
        const QByteArray png = readFile(folder + "/.folder-icon.png");
        QVERIFY2(isIcon(png), qPrintable(blog));
        // An ICO of one entry that wraps the same PNG.
        const QByteArray icon = readFile(folder + "/" + ico);
        // Three little-endian 16-bit numbers: 0, type 1 for an icon, and one entry. The explicit
        // length is needed because the bytes contain zeros, at which a plain C string would end.
        QCOMPARE(icon.left(6), QByteArray("\0\0\1\0\1\0", 6));
        // Width and height are one byte each, and 0x20 is 32.
        QCOMPARE(icon.mid(6, 2), QByteArray("\x20\x20", 2));
        // The PNG starts at 22: 6 bytes of header plus 16 for the single entry.
        QCOMPARE(icon.mid(22), png);
        QCOMPARE(readFile(folder + "/Desktop.INI"), desktopIniBytes());
        QCOMPARE(readFile(folder + "/.directory"), directoryFileBytes());
        // Split into lines so that a name must stand as an entry of its own, not merely as part of
        // a longer one.
        const QList<QByteArray> hidden = readFile(folder + "/.hidden").split('\n');
        for (const QString &name :
             {ico, QStringLiteral("Desktop.INI"), QStringLiteral(".folder-icon.png"),
              QStringLiteral(".directory")}) {
            QVERIFY2(hidden.contains(name.toUtf8()), qPrintable(name));
            QVERIFY(!(QFileInfo(folder + "/" + name).permissions() & QFile::WriteOwner));
        }
        QVERIFY(QFile::exists(folder + "/Dashboard.URL"));
    }
}

// A row with one kind leaves cafemuller's picture good, so it also shows that one failure does not
// cost the other blogs their icons.
void tst_avatars::failedAvatar_data()
{
    QTest::addColumn<QStringList>("kinds"); // guestcolumn's, then cafemuller's
    QTest::newRow("slow") << QStringList{"slow"};
    QTest::newRow("huge") << QStringList{"huge"};
    QTest::newRow("not an image") << QStringList{"not-image"};
    QTest::newRow("too many pixels") << QStringList{"wide"};
    QTest::newRow("redirect to http") << QStringList{"redirect-http"};
    QTest::newRow("redirect to https, no TLS there") << QStringList{"redirect-https"};
    QTest::newRow("redirects without end") << QStringList{"redirect-loop"};
    QTest::newRow("404") << QStringList{"404"};
    QTest::newRow("two") << QStringList{"404", "not-image"};
}

void tst_avatars::failedAvatar()
{
    QFETCH(QStringList, kinds);
    // The slow picture has to take longer than the request timeout set below, or the "slow" row
    // would get its icon after all.
    QStringList options{"--avatar-slow", "4"};
    const QStringList failing{"guestcolumn", "cafemuller"};
    // The row "two" adds --avatar guestcolumn=404 and --avatar cafemuller=not-image.
    for (int i = 0; i < kinds.size(); ++i)
        options << "--avatar" << failing[i] + "=" + kinds[i];
    ServiceStandIn service("ok", QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"), options);
    service.becomeTheService();
    service.serveAvatars();
    setServiceRequestTimeoutMs(1000); // the slow one is given up
    QTemporaryDir out;
    Feedback ui;
    ui.messageAnswers = {MsgResult::Cancel};
    QVERIFY(RunCreate(request(OutputKind::BookmarkFile, out), ui, ui, nullptr, {}));

    const auto icons = iconsByFolder(readFile(out.filePath("bookmarks.html")));
    for (int i = 0; i < kBlogs.size(); ++i) {
        // indexOf() gives -1 for a blog that is not in failing. A listed blog fails only if the
        // row has a kind for it: in the row "404", cafemuller has index 1, and 1 < 1 is false, so
        // its icon must be there.
        const int failed = int(failing.indexOf(kBlogs[i]));
        const bool fails = failed >= 0 && failed < kinds.size();
        QVERIFY(!icons.value(kTitles[i]).isEmpty());
        for (const QByteArray &icon : icons.value(kTitles[i]))
            QVERIFY2(fails ? icon.isEmpty() : isIcon(icon), qPrintable(kBlogs[i]));
    }
    // A lost picture does not fail the Create; it is only noted, and the note has a singular and a
    // plural form.
    const QString note = kinds.size() == 1 ? "No avatar for 1 blog." : "No avatar for 2 blogs.";
    QCOMPARE(ui.notes, QStringList{note});
    QVERIFY(ui.messages().last().text.contains("\r\n\r\n" + note + "\r\n\r\n"));
    // A redirect is followed three times at most.
    QVERIFY(avatarRequests(service).size() <= kBlogs.size() + 3);
}

// Twenty blogs are well over the limit of six, and the delayed answers make the requests overlap.
// Without the delay, one could end before the next began, and the highest count would say nothing
// about the limit.
void tst_avatars::sixAtATime()
{
    QTemporaryDir accounts;
    const QString file = ServiceStandIn::writeManyBlogsAccount(accounts.filePath("many.json"), 20);
    ServiceStandIn service("ok", file, {"--avatar-delay", "0.3"});
    service.becomeTheService();
    service.serveAvatars();
    QTemporaryDir out;
    Feedback ui;
    QVERIFY(RunCreate(request(OutputKind::BookmarkFile, out), ui, ui, nullptr, {}));
    int most = 0;
    const auto asked = avatarRequests(service);
    QCOMPARE(asked.size(), 20);
    for (const QJsonObject &one : asked)
        most = qMax(most, one.value("avatars_in_flight").toInt());
    qInfo("at most %d at once", most);
    // Both bounds are needed: fetching one at a time would satisfy the upper one alone.
    QVERIFY(most > 1);
    QVERIFY(most <= 6);
    QVERIFY(ui.progress.contains("Fetching avatars 20 of 20"));
}

void tst_avatars::cancelDuringTheFetch()
{
    ServiceStandIn service("ok", QStringLiteral(LW_SOURCE_DIR "/tools/demo_account.json"),
                           {"--avatar-delay", "3"});
    service.becomeTheService();
    service.serveAvatars();
    QTemporaryDir out;
    Feedback ui;
    QElapsedTimer sinceStop;
    bool stop = false;
    // The first avatar line raises the flag that the last argument of RunCreate reports. The clock
    // starts there too, so signing in and reading the blogs are not part of the time measured.
    // Testing stop keeps later lines from restarting the clock.
    ui.onProgress = [&](const QString &what) {
        if (what.startsWith("Fetching avatars") && !stop) {
            stop = true;
            sinceStop.start();
        }
    };
    QVERIFY(
        !RunCreate(request(OutputKind::BookmarkFile, out), ui, ui, nullptr, [&] { return stop; }));
    qInfo("stopped %lld ms after the stop", sinceStop.elapsed());
    // Short enough that a stop has to abandon the pictures still on their way instead of waiting
    // for them.
    QVERIFY(sinceStop.elapsed() < 1000);
    // A cancelled Create returns false, writes no file and shows no message, as the user asked for
    // the stop.
    QVERIFY(!QFile::exists(out.filePath("bookmarks.html")));
    QVERIFY(ui.messages().isEmpty());
}

// The pictures are read from the cache when each blog is written, and held where the cache
// cannot keep them; a kept picture gone before the write leaves its blog without an icon.
void tst_avatars::iconsWhereverThePicturesAreKept_data()
{
    QTest::addColumn<QString>("cache");
    QTest::addColumn<bool>("icons");
    QTest::newRow("kept in the cache") << "kept" << true;
    QTest::newRow("no cache folder can be made") << "blocked" << true;
    QTest::newRow("kept pictures gone before the write") << "gone" << false;
}

void tst_avatars::iconsWhereverThePicturesAreKept()
{
    QFETCH(QString, cache);
    QFETCH(bool, icons);
    // The folder above the cache folder. The "blocked" row puts a plain file in its place, so that
    // no cache folder can be made below it.
    const QString linkwrightCache = QFileInfo(Avatars::cacheFolder()).path();
    // Has to go first: the blocking file could not be created while a folder has that name.
    QDir(linkwrightCache).removeRecursively();
    if (cache == "blocked")
        QVERIFY(QFile(linkwrightCache).open(QIODevice::WriteOnly));
    // Runs even when a failed QVERIFY returns early, so the blocking file does not reach later
    // tests. Both calls are needed because the path may be a file or a folder by then, and each
    // handles just one of the two.
    const auto cleanup = qScopeGuard([&] {
        QFile::remove(linkwrightCache);
        QDir(linkwrightCache).removeRecursively();
    });
    ServiceStandIn service;
    service.becomeTheService();
    service.serveAvatars();
    QTemporaryDir out;
    Feedback ui;
    // Acting on the first "Writing" line places the loss after the fetch but before the pictures
    // are read back.
    if (cache == "gone")
        ui.onProgress = [&](const QString &what) {
            if (what.startsWith("Writing"))
                QDir(Avatars::cacheFolder()).removeRecursively();
        };
    QVERIFY(RunCreate(request(OutputKind::BookmarkFile, out), ui, ui, nullptr, {}));

    const auto found = iconsByFolder(readFile(out.filePath("bookmarks.html")));
    for (const QString &blog : kTitles) {
        QVERIFY2(!found.value(blog).isEmpty(), qPrintable(blog));
        // In the "gone" row the links must still be there, just without icons; the check above has
        // made sure the list is not empty, or this loop would pass without testing anything.
        for (const QByteArray &icon : found.value(blog))
            QVERIFY2(icons ? isIcon(icon) : icon.isEmpty(), qPrintable(blog));
    }
}

void tst_avatars::secondCreateAsksOnlyConditionally()
{
    ServiceStandIn service;
    service.becomeTheService();
    service.serveAvatars();
    QTemporaryDir out;
    Feedback ui;
    QVERIFY(RunCreate(request(OutputKind::BookmarkFile, out), ui, ui, nullptr, {}));
    // Both values must be taken before the second Create, which replaces the file and adds to the
    // recorded requests.
    const QByteArray first = readFile(out.filePath("bookmarks.html"));
    const int asked = int(avatarRequests(service).size());

    // Kept owner-only, under names that come from no blog's name.
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(Avatars::cacheFolder()).constData(), &info), 0);
    // st_mode holds the file type as well, so the mask leaves just the permission bits to compare.
    QCOMPARE(int(info.st_mode & 0777), 0700);
    const QStringList kept = QDir(Avatars::cacheFolder()).entryList(QDir::Files);
    QCOMPARE(kept.size(), kBlogs.size());
    for (const QString &name : kept) {
        QCOMPARE(::stat(QFile::encodeName(Avatars::cacheFolder() + "/" + name).constData(), &info),
                 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }

    // init() does not run between these two Creates, so this one finds the cache the first one
    // filled.
    QVERIFY(RunCreate(request(OutputKind::BookmarkFile, out), ui, ui, nullptr, {}));
    const auto again = avatarRequests(service).mid(asked);
    QCOMPARE(again.size(), kBlogs.size());
    for (const QJsonObject &one : again) {
        QVERIFY(!ServiceStandIn::header(one, "If-None-Match").isEmpty());
        QVERIFY(!ServiceStandIn::header(one, "If-Modified-Since").isEmpty());
    }
    // The 304s gave the kept pictures back.
    QCOMPARE(readFile(out.filePath("bookmarks.html")), first);
}

void tst_avatars::turnedOffAsksForNone()
{
    ServiceStandIn service;
    service.becomeTheService();
    service.serveAvatars();
    QTemporaryDir out;
    Feedback ui;
    CreateRequest off = request(OutputKind::BookmarkFile, out);
    off.avatars = false;
    QVERIFY(RunCreate(off, ui, ui, nullptr, {}));
    // Looking for ICON in the file alone would miss pictures that were fetched and then not used,
    // so the requests are checked as well.
    QVERIFY(avatarRequests(service).isEmpty());
    QVERIFY(!readFile(out.filePath("bookmarks.html")).contains("ICON="));
}

void tst_avatars::redirectTarget_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("target"); // empty: not followed
    const QString api = "https://api.example/v2/blog/a/avatar/64";
    QTest::newRow("https") << api << QByteArray("https://media.example/a.png")
                           << "https://media.example/a.png";
    // The scheme of a relative location comes from the address it is resolved against, which is
    // why the same "/b.png" is followed here and turned down from http. The leading slash replaces
    // the whole path, so /v2/blog/a/avatar/64 leaves no trace in the target.
    QTest::newRow("relative on https")
        << api << QByteArray("/b.png") << "https://api.example/b.png";
    QTest::newRow("http") << api << QByteArray("http://media.example/a.png") << QString();
    QTest::newRow("relative on http")
        << "http://api.example/x" << QByteArray("/b.png") << QString();
    QTest::newRow("file") << api << QByteArray("file:///etc/passwd") << QString();
    // Being https is not enough: a target that carries a user name and password is not followed.
    QTest::newRow("credentials") << api << QByteArray("https://u:p@media.example/") << QString();
    QTest::newRow("none") << api << QByteArray() << QString();
}

void tst_avatars::redirectTarget()
{
    QFETCH(QString, from);
    QFETCH(QByteArray, location);
    QFETCH(QString, target);
    const auto got = Avatars::redirectTarget(QUrl(from), location);
    // A redirect that is not followed becomes an empty string, which matches the empty target of
    // its row.
    QCOMPARE(got ? got->toString() : QString(), target);
}

void tst_avatars::avatarIcon_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("icon");
    // Neither square nor 32 pixels on a side, so a row that passes shows that the picture was
    // brought to 32 x 32 and not just handed on.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Encodes in memory; the buffer must be open for writing before save() can use it.
    const auto encoded = [&picture](const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        return bytes;
    };
    QTest::newRow("png") << encoded("png") << true;
    QTest::newRow("jpeg") << encoded("jpeg") << true;
    // One white pixel; Qt writes no GIF.
    QTest::newRow("gif") << QByteArray("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0"
                                       "\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                                       35)
                         << true;
    // A whole picture in a format Qt can write, yet expected to give no icon: the format itself is
    // the reason.
    QTest::newRow("bmp") << encoded("bmp") << false;
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 keep both but not the
    // pixels. A check of the first bytes alone would let this through.
    QTest::newRow("png cut short") << encoded("png").left(40) << false;
    // Begins with a GIF signature but has no picture behind it.
    QTest::newRow("text") << QByteArray("GIF89a is not enough") << false;
}

void tst_avatars::avatarIcon()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, icon);
    // The leading :: reaches the program's function; the plain name would find this test slot
    // instead.
    QCOMPARE(isIcon(::avatarIcon(bytes)), icon);
}

LW_TEST_MAIN(tst_avatars)
#include "tst_avatars.moc"
