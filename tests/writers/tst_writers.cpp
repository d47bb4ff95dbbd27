#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "TestMain.h"

#include "common/AppIdentity.h"
#include "common/MessageBoxes.h"
#include "links/BuildLinkTree.h"
#include "writers/BookmarkWriter.h"
#include "writers/FileOutput.h"
#include "writers/JsonWriter.h"
#include "writers/Outputs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(CLinkGroup)

namespace {

const QString savedText = QStringLiteral(
    "HTML file with links was created. Now you can import in in your browser favorites. "
    "Check browser's help to know how to do it.\r\n\r\nOpen this file?");
const QString saveFailedText = QStringLiteral("Can't save HTML file.");
const QString openFailedText = QStringLiteral("Can't open file. Find it and open manually.");

// Two blogs whose titles and URLs need escaping, with non-ASCII text in two scripts.
CLinkGroup smallTree()
{
    const std::vector<CTumblelog> blogs{
        {"Cats & <Dogs>", true, "cats", "http://cats.example/?a=1&b=\"2\"", false, ""},
        {"Блог 日本語", false, "nihon", "http://nihon.example/", false, ""},
    };
    return BuildLinkTree(blogs, "Tumblr > Ссылки", "https://www.tumblr.com");
}

// The tree as the reader script prints it, built from the input rather than the output.
QJsonObject expectedJson(const CLinkGroup &group, bool top = false)
{
    QJsonArray folders;
    for (const CLinkGroup &sub : group.SubGroups) {
        if (!sub.Links.empty() || !sub.SubGroups.empty())
            folders.append(expectedJson(sub));
    }
    QJsonArray links;
    for (const CLink &link : group.Links)
        links.append(QJsonObject{{"title", link.Title}, {"href", link.URL}});
    QJsonObject folder{{"folders", folders}, {"links", links}};
    if (!top)
        folder.insert("title", group.Title);
    return folder;
}

struct Writer
{
    ScriptedUserInterface ui;
    MessageBoxes boxes{ui, nullptr};
    QStringList paths; // what each read of the file name field returns, the last one repeats
    int reads = 0;

    // True when the writer says the file was written.
    [[nodiscard]] bool write(const CLinkGroup &root)
    {
        return WriteBookmarkFile(
            root, [this] { return paths.at(qMin(reads++, int(paths.size()) - 1)); }, boxes);
    }
};

} // namespace

class tst_writers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void goldenFile();
    void readBackAsBrowser();
    void emptyRoot();
    void group_data();
    void group();
    void readOnlyTargetRetryThenCancel();
    void unwritablePath_data();
    void unwritablePath();
    void retryReadsPathAgain();
    void openStep_data();
    void openStep();
    void pathWithoutExtension();
    void fileBytesAreTheTextInUtf8_data();
    void fileBytesAreTheTextInUtf8();
    void newFileOutputIsARow();
    void outputTable();
    void jsonReadBack();
    void jsonHasTheBookmarksLinks();

private:
    QTemporaryDir m_dir;
};

void tst_writers::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_writers::goldenFile()
{
    const QString path = m_dir.filePath("golden.html");
    Writer w;
    w.paths = {path};
    QVERIFY(w.write(smallTree()));

    const QByteArray golden =
        readFile(QStringLiteral(LW_SOURCE_DIR "/tests/writers/golden/bookmarks.html"));
    QVERIFY(!golden.isEmpty());
    QCOMPARE(readFile(path), golden);

    QCOMPARE(w.ui.records.size(), 1);
    const auto &box = w.ui.records.first();
    QCOMPARE(box.caption, appIdentity().Title);
    QCOMPARE(box.text, path + "\r\n\r\n" + savedText);
    QCOMPARE(box.style, 65);
    QCOMPARE(w.reads, 1);
}

void tst_writers::readBackAsBrowser()
{
    const CLinkGroup root = smallTree();
    const QString path = m_dir.filePath("readback.html");
    Writer w;
    w.paths = {path};
    QVERIFY(w.write(root));

    QProcess python;
    python.start(QStringLiteral(LW_PYTHON),
                 {QStringLiteral(LW_SOURCE_DIR "/tests/writers/read_bookmarks.py"), path});
    QVERIFY(python.waitForFinished(30000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QJsonParseError error;
    const QJsonDocument read = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);

    const QJsonObject expected{{"folders", QJsonArray{expectedJson(root)}},
                               {"links", QJsonArray{}}};
    QCOMPARE(read.object(), expected);
}

void tst_writers::emptyRoot()
{
    const QString expected =
        QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                       "<!-- This is an automatically generated file.\r\n"
                       "     It will be read and overwritten.\r\n"
                       "     DO NOT EDIT! -->\r\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                       "charset=UTF-8\">\r\n"
                       "<TITLE>Bookmarks</TITLE>\r\n"
                       "<H1>Bookmarks</H1>\r\n"
                       "\r\n"
                       "<DL><p>\r\n"
                       "\r\n"
                       "</DL><p>\r\n");
    QCOMPARE(BuildBookmarkDocument(CLinkGroup{"Unused", {}, {}}), expected);
    QCOMPARE(BuildBookmarkHeader(), expected.left(expected.indexOf("\r\n\r\n") + 2));
}

void tst_writers::group_data()
{
    QTest::addColumn<CLinkGroup>("group");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty group") << CLinkGroup{"Nothing", {}, {}} << 1 << QString();

    QTest::newRow("empty sub-group leaves an empty line")
        << CLinkGroup{"R", {}, {CLinkGroup{"E", {}, {}}}} << 1
        << "    <DT><H3>R</H3>\r\n    <DL><p>\r\n\r\n    </DL><p>";

    QTest::newRow("depth 3, sub-groups before links")
        << CLinkGroup{"G", {{"L", "u"}}, {CLinkGroup{"S", {{"M", "v"}}, {}}}} << 3
        << "            <DT><H3>G</H3>\r\n"
           "            <DL><p>\r\n"
           "                <DT><H3>S</H3>\r\n"
           "                <DL><p>\r\n"
           "                    <DT><A HREF=\"v\">M</A>\r\n"
           "                </DL><p>\r\n"
           "                <DT><A HREF=\"u\">L</A>\r\n"
           "            </DL><p>";

    QTest::newRow("only the four escapes")
        << CLinkGroup{"a&b<c>d\"e'f", {{"'é' & 😀", "http://x/?q=\"<>&'#%20"}}, {}} << 1
        << "    <DT><H3>a&amp;b&lt;c&gt;d&quot;e'f</H3>\r\n"
           "    <DL><p>\r\n"
           "        <DT><A HREF=\"http://x/?q=&quot;&lt;&gt;&amp;'#%20\">'é' &amp; 😀</A>\r\n"
           "    </DL><p>";

    const QString controls = QString::fromUtf16(u"a\tb\r\nc\x01\x1f\x7f") + QChar(0) + "d";
    QTest::newRow("control characters become spaces")
        << CLinkGroup{controls, {{controls, "http://x/\r\n<DT>"}}, {}} << 1
        << "    <DT><H3>a b  c    d</H3>\r\n"
           "    <DL><p>\r\n"
           "        <DT><A HREF=\"http://x/  &lt;DT&gt;\">a b  c    d</A>\r\n"
           "    </DL><p>";
}

void tst_writers::group()
{
    QFETCH(CLinkGroup, group);
    QFETCH(int, depth);
    QFETCH(QString, expected);
    QCOMPARE(BuildBookmarkGroup(group, depth), expected);
}

void tst_writers::readOnlyTargetRetryThenCancel()
{
    const QString path = m_dir.filePath("readonly.html");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old bookmarks");
    }
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    Writer w;
    w.paths = {path};
    w.ui.messageAnswers = {MsgResult::Retry, MsgResult::Cancel};
    QVERIFY(!w.write(smallTree())); // Cancel after the failed retry: not written

    QCOMPARE(w.ui.records.size(), 2);
    for (const auto &box : w.ui.records) {
        QCOMPARE(box.kind, "message");
        QCOMPARE(box.caption, appIdentity().Title);
        QCOMPARE(box.text, path + "\r\n\r\n" + saveFailedText);
        QCOMPARE(box.style, 21);
        QVERIFY(box.detail.contains("read-only"));
    }
    QCOMPARE(w.reads, 2);
    QCOMPARE(readFile(path), QByteArray("old bookmarks"));
    QCOMPARE(QDir(m_dir.path()).entryList({"readonly*"}, QDir::Files | QDir::Hidden),
             QStringList{"readonly.html"});
}

void tst_writers::unwritablePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing folder") << m_dir.filePath("missing/sub/file.html");
    QTest::newRow("a folder") << m_dir.path();
    QTest::newRow("empty") << QString();
}

void tst_writers::unwritablePath()
{
    QFETCH(QString, path);
    Writer w;
    w.paths = {path};
    QVERIFY(!w.write(smallTree()));

    QCOMPARE(w.ui.records.size(), 1); // the scripted user cancels
    QCOMPARE(w.ui.records.first().text, path + "\r\n\r\n" + saveFailedText);
    QCOMPARE(w.ui.records.first().style, 21);
    QVERIFY(!w.ui.records.first().detail.isEmpty());
    QVERIFY(!QDir(m_dir.filePath("missing")).exists());
}

void tst_writers::retryReadsPathAgain()
{
    const QString bad = m_dir.filePath("nowhere/file.html");
    const QString good = m_dir.filePath("retried.html");
    Writer w;
    w.paths = {bad, good};
    w.ui.messageAnswers = {MsgResult::Retry, MsgResult::Cancel};
    QVERIFY(w.write(smallTree()));

    QCOMPARE(w.ui.messageTexts(),
             (QStringList{bad + "\r\n\r\n" + saveFailedText, good + "\r\n\r\n" + savedText}));
    QCOMPARE(readFile(good), BuildBookmarkDocument(smallTree()).toUtf8());
}

void tst_writers::openStep_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("openSucceeds");
    QTest::addColumn<QStringList>("expectedKinds");
    QTest::newRow("opened") << MsgResult::Ok << true << QStringList{"message", "open"};
    QTest::newRow("cannot open") << MsgResult::Ok << false
                                 << QStringList{"message", "open", "message"};
    QTest::newRow("declined") << MsgResult::Cancel << true << QStringList{"message"};
}

void tst_writers::openStep()
{
    QFETCH(int, answer);
    QFETCH(bool, openSucceeds);
    QFETCH(QStringList, expectedKinds);

    const QString written = m_dir.filePath("open.html");
    const QString reread = m_dir.filePath("open-again.html"); // the field as read for opening
    Writer w;
    w.paths = {written, reread};
    w.ui.messageAnswers = {answer};
    w.ui.openSucceeds = openSucceeds;
    QVERIFY(w.write(smallTree()));

    QStringList kinds;
    for (const auto &record : w.ui.records)
        kinds << record.kind;
    QCOMPARE(kinds, expectedKinds);
    QCOMPARE(w.ui.records.at(0).text, written + "\r\n\r\n" + savedText);
    if (kinds.size() > 1)
        QCOMPARE(w.ui.records.at(1).extra, reread);
    if (kinds.size() > 2) {
        QCOMPARE(w.ui.records.at(2).text, reread + "\r\n\r\n" + openFailedText);
        QCOMPARE(w.ui.records.at(2).style, 16);
        QCOMPARE(w.ui.records.at(2).caption, appIdentity().Title);
    }
}

void tst_writers::pathWithoutExtension()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bookmarks");
    Writer w;
    w.paths = {path};
    QVERIFY(w.write(smallTree()));

    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bookmarks"});
    QCOMPARE(readFile(path), BuildBookmarkDocument(smallTree()).toUtf8());
}

// The file is encoded while it is built; it must still be the document's UTF-8 form.
void tst_writers::fileBytesAreTheTextInUtf8_data()
{
    QTest::addColumn<QString>("text");
    const auto units = [](std::initializer_list<char16_t> list) {
        return QString(reinterpret_cast<const QChar *>(list.begin()), qsizetype(list.size()));
    };
    QTest::newRow("controls") << QStringLiteral("a\tb\r\nc\x01\x7f&<>\"");
    QTest::newRow("two and three bytes") << QStringLiteral("\u00e9\u07ff\u0800\uffff");
    QTest::newRow("pair") << units({u'x', 0xD83C, 0xDFB8, u'y'});
    QTest::newRow("lone high at end") << units({u'x', 0xD800});
    QTest::newRow("lone high before text") << units({0xD800, u'&', 0xDBFF, 0xD800, 0xDC00});
    QTest::newRow("lone low") << units({0xDC00, u'z', 0xDFFF});
    QTest::newRow("plain runs between the rest")
        << QStringLiteral("https://x.example/a?b=1&c=\u00e92\t#f<g>") + units({0xD83C, 0xDFB8}) +
               QStringLiteral("tail");
}

void tst_writers::fileBytesAreTheTextInUtf8()
{
    QFETCH(QString, text);
    // The bytes go out in pieces: lines that cut them at every place, and a title longer
    // than a piece.
    CLinkGroup root{text.repeated(50), {{text, text}}, {{text, {{text, text}}, {}}}};
    for (int i = 0; i < 4000; ++i)
        root.SubGroups.front().Links.push_back({text + QString::number(i), text});
    root.Links.push_back({text.repeated(300 * 1024 / int(text.size())), text});
    const QString path = m_dir.filePath("encoded.html");
    Writer w;
    w.paths = {path};
    QVERIFY(w.write(root));
    QCOMPARE(readFile(path), BuildBookmarkDocument(root).toUtf8());
}

LW_TEST_MAIN(tst_writers)
// A file output that is not in the table gets the whole dialogue from its row alone: the
// write in pieces, Retry/Cancel in its words, the offer to open it.
void tst_writers::newFileOutputIsARow()
{
    const OutputInfo notes{
        .kind = OutputKind::BookmarkFile,
        .name = "notes",
        .option = "create-notes",
        .valueName = "FILE",
        .optionHelp = "Writes notes.",
        .noun = "the notes",
        .wroteStep = "Wrote the notes ",
        .fileBytes = [](const CLinkGroup &root, const ShouldStop &) -> FileBytes {
            return [&root](const std::function<void(const char *, qsizetype)> &put) {
                const QByteArray title = root.Title.toUtf8();
                put(title.constData(), title.size());
                put("\n", 1);
            };
        },
        .filter = "Notes|*.NOTES",
        .progress = "Writing %1 notes",
        .cantSave = "Can't save the notes.",
        .created = "The notes are there.",
        .openQuestion = "Look at them?",
        .cantOpen = "They do not open.",
    };
    const QString bad = m_dir.filePath("nowhere/list.notes");
    const QString good = m_dir.filePath("list.notes");
    Writer w;
    w.paths = {bad, good, good};
    w.ui.messageAnswers = {MsgResult::Retry, MsgResult::Ok};
    w.ui.openSucceeds = false;
    CLinkGroup root;
    root.Title = QStringLiteral("Blogs");
    QVERIFY(writeFileOutput(
        notes, root, [&w] { return w.paths.at(qMin(w.reads++, int(w.paths.size()) - 1)); },
        w.boxes));

    QCOMPARE(readFile(good), QByteArray("Blogs\n"));
    QCOMPARE(w.ui.messageTexts(),
             (QStringList{bad + "\r\n\r\nCan't save the notes.",
                          good + "\r\n\r\nThe notes are there.\r\n\r\nLook at them?",
                          good + "\r\n\r\nThey do not open."}));
    QCOMPARE(w.reads, 3);

    // Cancel after a failure: not written.
    Writer cancelled;
    cancelled.paths = {bad};
    QVERIFY(!writeFileOutput(
        notes, root, [&bad] { return bad; }, cancelled.boxes));
    QCOMPARE(cancelled.ui.messageTexts(), QStringList{bad + "\r\n\r\nCan't save the notes."});
}

void tst_writers::outputTable()
{
    QStringList names;
    QStringList options;
    for (const OutputInfo &output : outputs()) {
        QCOMPARE(&outputInfo(output.kind), &output);
        // One writer each: a folder's, or a file's bytes with its filter.
        QVERIFY((output.writeFolder != nullptr) != (output.fileBytes != nullptr));
        QCOMPARE(output.fileBytes != nullptr, output.filter != nullptr);
        names << QString::fromLatin1(output.name);
        options << QString::fromLatin1(output.option);
    }
    // JSON has no option of its own: --create-file reaches it.
    QCOMPARE(names, (QStringList{"html", "json", "folder"}));
    QCOMPARE(options, (QStringList{"create-html", "", "create-folder"}));
    QVERIFY(outputInfo(OutputKind::BookmarkFile).isFile());
    QVERIFY(outputInfo(OutputKind::JsonFile).isFile());
    QVERIFY(!outputInfo(OutputKind::ShortcutFolder).isFile());
    // The bookmark filter first, as it always was, then JSON's.
    QCOMPARE(saveDialogFilter(),
             QStringLiteral("HTML files|*.html;*.htm|JSON|*.json|All files|*.*"));
    // The name's extension in any case picks JSON; every other name the bookmark file.
    QCOMPARE(fileOutputFor("/x/links.JSON"), OutputKind::JsonFile);
    QCOMPARE(fileOutputFor("links.json"), OutputKind::JsonFile);
    QCOMPARE(fileOutputFor("links.json.html"), OutputKind::BookmarkFile);
    QCOMPARE(fileOutputFor("links"), OutputKind::BookmarkFile);
}

// What Python's json reads from the JSON output, printed back.
QJsonObject readJsonBack(const QStringList &files)
{
    QProcess python;
    python.start(QStringLiteral(LW_PYTHON),
                 QStringList{QStringLiteral(LW_SOURCE_DIR "/tests/writers/read_json.py")} + files);
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Every character a JSON string must escape, and text beyond the BMP, reads back as it was
// written; a lone surrogate, which UTF-8 cannot carry, as U+FFFD. Python's json refuses a
// raw control character, so an escape left out fails the read.
void tst_writers::jsonReadBack()
{
    QString odd;
    for (char16_t c = 0; c < 0x20; ++c)
        odd += QChar(c);
    odd += QStringLiteral("\x7F\"\\/ \u00e9\u2028\u65e5") + QString::fromUcs4(U"\U0001F600");
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00);
    CTumblelog mine{"Mine", true, "mine", "http://mine.example/", false, "", true};
    mine.IsPrimary = true;
    mine.Uuid = "t:AbC123";
    const CTumblelog secret{"Secret", false, "", "", true, "4711", true};
    CLinkGroup root;
    root.Title = "Top";
    root.Links = {{"Dashboard", "https://www.tumblr.com/dashboard"}};
    CLinkGroup first{odd, {{odd, "http://x.example/?q=" + odd}, {lone, lone}}, {}};
    first.Blog = &mine;
    first.IconPng = [] { return QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10); };
    CLinkGroup empty{"Empty", {}, {}}; // the bookmark file passes over it too
    CLinkGroup second{"Secret", {{"Dashboard", "https://www.tumblr.com/blog/x"}}, {}};
    second.Blog = &secret;
    root.SubGroups = {first, empty, second};

    const QString path = m_dir.filePath("odd.json");
    ScriptedUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    boxes.addRunNote("1 blog has no link in this link set.");
    QVERIFY(writeFileOutput(
        outputInfo(OutputKind::JsonFile), root, [&] { return path; }, boxes));
    QCOMPARE(ui.messageTexts(),
             QStringList{path + "\r\n\r\nJSON file with links was created.\r\n\r\n1 blog has no "
                                "link in this link set.\r\n\r\nOpen this file?"});

    const QString fffd = QStringLiteral("\uFFFD");
    const QJsonObject expected{
        {"account", QJsonArray{QJsonObject{{"title", "Dashboard"},
                                           {"url", "https://www.tumblr.com/dashboard"}}}},
        {"blogs",
         QJsonArray{
             QJsonObject{{"title", odd},
                         {"name", "mine"},
                         {"url", "http://mine.example/"},
                         {"admin", true},
                         {"private", false},
                         {"primary", true},
                         {"uuid", "t:AbC123"},
                         {"avatar", "data:image/png;base64,iVBORw0KGgoA/w=="},
                         {"links", QJsonArray{QJsonObject{{"title", odd},
                                                          {"url", "http://x.example/?q=" + odd}},
                                              QJsonObject{{"title", "a" + fffd + "b" + fffd},
                                                          {"url", "a" + fffd + "b" + fffd}}}}},
             QJsonObject{
                 {"title", "Secret"},
                 {"name", ""},
                 {"url", ""},
                 {"admin", false},
                 {"private", true},
                 {"primary", false},
                 {"uuid", ""},
                 {"links", QJsonArray{QJsonObject{{"title", "Dashboard"},
                                                  {"url", "https://www.tumblr.com/blog/x"}}}}}}}};
    QCOMPARE(readJsonBack({path}), expected);
}

// Written in pieces, as a large account is, the JSON has the bookmark file's links in the
// bookmark file's order.
void tst_writers::jsonHasTheBookmarksLinks()
{
    std::vector<CTumblelog> blogs;
    for (int i = 0; i < 3000; ++i)
        blogs.push_back({QStringLiteral("Blog %1 & <%2>").arg(i).arg(QString(i % 7, u'\u00e9')),
                         i % 3 == 0, QStringLiteral("blog%1").arg(i),
                         QStringLiteral("http://blog%1.example/?a=1&b=2").arg(i), i % 5 == 0,
                         QString(), true});
    const CLinkGroup root =
        BuildLinkTree(blogs, "Tumblr", "https://www.tumblr.com", currentLinkSet());
    const QString json = m_dir.filePath("many.json");
    const QString html = m_dir.filePath("many.html");
    ScriptedUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    QVERIFY(writeFileOutput(
        outputInfo(OutputKind::JsonFile), root, [&] { return json; }, boxes));
    QVERIFY(writeFileOutput(
        outputInfo(OutputKind::BookmarkFile), root, [&] { return html; }, boxes));
    QVERIFY(QFileInfo(json).size() > 2 * 256 * 1024);
    const QJsonObject back = readJsonBack({json, html});
    QCOMPARE(back.value("blogs").toArray().size(), 3000);
    QCOMPARE(back.value("account").toArray().size(), qsizetype(root.Links.size()));
}

#include "tst_writers.moc"
