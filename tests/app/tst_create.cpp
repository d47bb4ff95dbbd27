// Create from end to end through the real window, against the service stand-in.
#include "CreateRun.h"
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "StopRequests.h"
#include "StoredState.h"
#include "TestMain.h"
#include <QRegularExpression>

#include "app/frmMain.h"
#include "common/IniFile.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "history/CHistory.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray golden(const QString &base)
{
    QByteArray bytes = readFile(QStringLiteral(LW_SOURCE_DIR "/tests/app/golden/demo.html"));
    return bytes.replace("@BASE@", base.toUtf8());
}

} // namespace

// A slot whose name ends in _data fills a table, and Qt Test then runs the slot of the same name
// without that ending once for each row, with init() before each run. A test that needs particular
// settings or files makes them itself after init().
class tst_create : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void htmlCreateWritesTheBookmarkFile();
    void blogsWithoutLinksAreToldInTheLastBox_data();
    void blogsWithoutLinksAreToldInTheLastBox();
    void titleSaysWhatTheRunDoes_data();
    void titleSaysWhatTheRunDoes();
    void inputChecks_data();
    void inputChecks();
    void noOutputChosen();
    void linkSetFile_data();
    void linkSetFile();
    void failures_data();
    void failures();
    void cancel_data();
    void cancel();
    void enterWhileBusyDoesNothing_data();
    void enterWhileBusyDoesNothing();
    void runAfterCancelProceeds();
    void exitAtEachStageKeepsTheOldOutput_data();
    void exitAtEachStageKeepsTheOldOutput();
    void proxyButtonSavesHoweverClosed_data();
    void proxyButtonSavesHoweverClosed();
};

void tst_create::init()
{
    // Histories and settings outlive a window, so they are dropped before each row. Counts such as
    // an e-mail history of 0 or 1 hold only if nothing is left from the row before.
    forgetStoredState();
}

// Every title the window takes, in order.
class TitleLog : public QObject
{
public:
    QStringList titles;
    // Returns false so that the window still handles the event itself. Qt sends this event after
    // the new title is set, so windowTitle() already gives the new one. The cast needs the filter
    // to be installed on a widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowTitleChange)
            titles << static_cast<QWidget *>(watched)->windowTitle();
        return false;
    }
};

void tst_create::titleSaysWhatTheRunDoes_data()
{
    QTest::addColumn<bool>("html");
    QTest::newRow("folder") << false;
    QTest::newRow("HTML file") << true;
}

void tst_create::titleSaysWhatTheRunDoes()
{
    QFETCH(bool, html);
    ServiceStandIn service;
    QVERIFY(service.port() > 0);
    service.becomeTheService();
    CreateRun run(html);
    run.ui.messageAnswers = {MsgResult::Cancel}; // do not open the output
    TitleLog log;
    // Installed once the window is built, so titles set during construction are not in the list.
    // The log is declared after run and is destroyed first; Qt then takes it off the window by
    // itself.
    run.form->installEventFilter(&log);
    // The work is over when the last box comes: the title says so.
    QStringList titleAtBox;
    // The box comes in the middle of create(), so the title has to be caught in this callback;
    // after create() returns it could no longer be told what stood there when the box came.
    run.ui.onMessage = [&](const ScriptedUserInterface::Record &) {
        titleAtBox << run.form->windowTitle();
    };
    run.create();

    // The indexing below needs four titles: the three fixed ones and at least one about writing.
    QVERIFY2(log.titles.size() >= 4, qPrintable(log.titles.join('|')));
    QCOMPARE(log.titles[0], QStringLiteral("Linkwright - Signing in"));
    QCOMPARE(log.titles[1], QStringLiteral("Linkwright - Reading blogs"));
    QCOMPARE(log.titles[2], QStringLiteral("Linkwright - Read 4 blogs"));
    // Short enough for the window's title bar, whatever the numbers.
    for (const QString &title : log.titles)
        QVERIFY2(title.size() - int(qstrlen("Linkwright - ")) < 30, qPrintable(title));
    // The bookmark file gets a single writing title with the total alone, while the folder gets a
    // title for each link.
    if (html) {
        QVERIFY(QRegularExpression(QStringLiteral("^Linkwright - Writing \\d+ links$"))
                    .match(log.titles[3])
                    .hasMatch());
    } else {
        // One title per link, counting up to all of them.
        const QRegularExpression writing(QStringLiteral("^Linkwright - Writing (\\d+) of (\\d+)$"));
        // The number that the next title must show. After titles 1, 2 and 3 it is 4, so the count
        // of titles seen is expected - 1.
        int expected = 1;
        int total = 0;
        for (const QString &title : log.titles.mid(3)) {
            // The first title of another form ends the count; in a finished run that is the plain
            // caption.
            const auto match = writing.match(title);
            if (!match.hasMatch())
                break;
            // A number left out or shown twice fails here, as the title's count is compared before
            // expected moves on.
            QCOMPARE(match.captured(1).toInt(), expected++);
            total = match.captured(2).toInt();
        }
        // Without a single matching title, total and expected - 1 would both be 0 and the next
        // comparison would pass. This check rules that out.
        QVERIFY(total > 3);
        QCOMPARE(expected - 1, total);
    }
    // Comparing the whole list also proves that exactly one box came during the run.
    QCOMPARE(titleAtBox, QStringList{"Linkwright"});
    // Back to the plain caption once the run has ended.
    QCOMPARE(log.titles.constLast(), QStringLiteral("Linkwright"));
    QCOMPARE(run.form->windowTitle(), QStringLiteral("Linkwright"));
}

void tst_create::blogsWithoutLinksAreToldInTheLastBox_data()
{
    QTest::addColumn<QString>("output"); // a file's name, or empty for the folder
    QTest::addColumn<QString>("question");
    QTest::newRow("JSON") << "links.json"
                          << "Open this file?";
    QTest::newRow("folder") << ""
                            << "Open that folder?";
}

// The e-mail way's reply names two private blogs by their private ids alone: today's set has
// no page for them, so neither output has a place for them, and the last box says so.
void tst_create::blogsWithoutLinksAreToldInTheLastBox()
{
    QFETCH(QString, output);
    QFETCH(QString, question);
    QTemporaryDir fixture;
    // The two private blogs have the same title and differ only in their private ids, so they
    // can't be taken for one blog by id, and the box has to count 2.
    QJsonObject blog{
        {"title", "Secret"}, {"is-admin", "1"}, {"type", "private"}, {"private-id", "1001"}};
    QJsonArray blogs{QJsonObject{{"title", "Mine"},
                                 {"is-admin", "1"},
                                 {"name", "mine"},
                                 {"url", "http://mine.example/"},
                                 {"type", "public"}},
                     blog};
    // The array already holds its own copy of the first private blog, so this change makes a
    // second one with id 1002 and leaves the first at 1001.
    blog.insert("private-id", "1002");
    blogs.append(blog);
    const QJsonObject account{
        {"email", "demo@example.com"}, {"password", "demo"}, {"blogs", blogs}};
    const QString accounts = fixture.filePath("accounts.json");
    writeFile(accounts, QJsonDocument(QJsonObject{{"accounts", QJsonArray{account}}}).toJson());
    ServiceStandIn service(QStringLiteral("ok"), accounts);
    service.becomeTheService();
    {
        // The choice is stored before CreateRun builds the window, since nothing sets it on the
        // form afterwards.
        SettingsStore store;
        Settings::write(store, Settings::LinkSetChoice, QStringLiteral("current"));
        store.sync();
    }
    // JSON is reached through the same option as the bookmark file: the run is made with html
    // true, and only the name links.json, put in the field below, turns the output into JSON.
    CreateRun run(!output.isEmpty());
    const QString file = run.out.filePath(output);
    if (!output.isEmpty())
        run.form->txtFileName->setText(file);
    run.ui.messageAnswers = {MsgResult::Cancel};
    run.create();

    const auto messages = run.ui.messages();
    QCOMPARE(messages.size(), 1);
    // The match starts at the full stop that ends the sentence before, so the note has to stand in
    // a paragraph of its own between the result and the question.
    QVERIFY2(messages[0].text.endsWith(".\r\n\r\n2 blogs have no link in this link set.\r\n\r\n" +
                                       question),
             qPrintable(messages[0].text));
    if (output.isEmpty()) {
        // A blog that the set has no page for gets no folder either. That differs from a blog
        // whose section is absent from a link-set file, which gets an empty folder in
        // linkSetFile().
        QCOMPARE(QDir(run.out.filePath("Links")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"Mine"});
    } else {
        QVERIFY(messages[0].text.startsWith(file + "\r\n\r\nJSON file with links was created."));
        const QJsonObject written = QJsonDocument::fromJson(readFile(file)).object();
        // Of the three blogs in the account only the public one is written.
        QCOMPARE(written.value("blogs").toArray().size(), 1);
        // The settings keep the file option, which every version knows, not JSON's number.
        QCOMPARE(SettingsStore().read(QString(), QStringLiteral("Save What Index")).toInt(),
                 outputKindNumber(OutputKind::BookmarkFile));
    }
}

void tst_create::htmlCreateWritesTheBookmarkFile()
{
    ServiceStandIn service;
    QVERIFY(service.port() > 0);
    service.becomeTheService();
    CreateRun run;
    run.ui.messageAnswers = {MsgResult::Ok}; // open the file
    run.create();

    QCOMPARE(readFile(run.file()), golden(service.baseUrl()));
    const auto messages = run.ui.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].style, 65);
    QVERIFY(messages[0].text.startsWith(run.file() + "\r\n\r\nHTML file with links was created."));
    // The Ok answer to the last box makes the program ask for the file to be opened. The scripted
    // interface records that request, so it has to be the last record and to carry the file's
    // path.
    QCOMPARE(run.ui.records.last().kind, QStringLiteral("open"));
    QCOMPARE(run.ui.records.last().extra, run.file());

    // A browser's reader sees the tree with its characters restored.
    QProcess reader;
    // The byte comparison above shows only that the file equals the stored one. Reading it with a
    // separate program shows that its escapes and nesting mean what they should; the result comes
    // back as JSON on standard output.
    reader.start(QStringLiteral(LW_PYTHON),
                 {QStringLiteral(LW_SOURCE_DIR "/tests/writers/read_bookmarks.py"), run.file()});
    // False after ten seconds, and also when the interpreter can't be started. A script that ends
    // without output gets past this line, but its empty JSON then fails at the count of roots.
    QVERIFY(reader.waitForFinished(10000));
    const QJsonObject top = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    const QJsonArray roots = top.value("folders").toArray();
    QCOMPARE(roots.size(), 1);
    const QJsonObject root = roots.at(0).toObject();
    QCOMPARE(root.value("title").toString(), QStringLiteral("Tumblr"));
    const QJsonArray blogs = root.value("folders").toArray();
    // Titles and link counts go together by position: "Ferns & Fronds" has 5 links and "Guest
    // Column" has 2. The ampersand and the letters outside ASCII are the characters that would
    // show wrong escaping or encoding.
    const QStringList titles{"Ferns & Fronds", "Guest Column", "Private Notes",
                             "Café Müller – Ürün günlüğü"};
    const QList<int> linkCounts{5, 2, 1, 5};
    QCOMPARE(blogs.size(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        QCOMPARE(blogs.at(i).toObject().value("title").toString(), titles[i]);
        QCOMPARE(blogs.at(i).toObject().value("links").toArray().size(), linkCounts[i]);
    }
    // Links that belong to the account and not to a blog stand directly in the root folder, beside
    // the blogs' folders.
    const QJsonArray accountLinks = root.value("links").toArray();
    QCOMPARE(accountLinks.size(), 6);
    QCOMPARE(accountLinks.at(3).toObject().value("title").toString(), QStringLiteral("Log in..."));
    QCOMPARE(accountLinks.at(3).toObject().value("href").toString(),
             service.baseUrl() + QStringLiteral("/login"));

    // The request: a form POST with the trimmed values, in order.
    const auto requests = service.requests();
    // A whole run costs one request: the blogs come with the reply to the sign-in.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(requests[0].value("path").toString(), QStringLiteral("/api/authenticate"));
    QCOMPARE(ServiceStandIn::header(requests[0], "Content-Type"),
             QStringLiteral("application/x-www-form-urlencoded"));
    const auto fields = ServiceStandIn::fields(requests[0]);
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0], qMakePair(QStringLiteral("email"), QStringLiteral("demo@example.com")));
    QCOMPARE(fields[1], qMakePair(QStringLiteral("password"), QStringLiteral("demo")));
    QCOMPARE(fields[2].first, QStringLiteral("generator"));
    // The form field and the header must name the program alike. They are compared with each other
    // and not with a fixed text, so the test holds whatever that name is.
    QCOMPARE(ServiceStandIn::header(requests[0], "User-Agent"), fields[2].second);

    // The fields themselves were trimmed, and the values in use went into the histories.
    QCOMPARE(run.form->txtEMail->text(), QStringLiteral("demo@example.com"));
    QCOMPARE(run.form->txtPassword->text(), QStringLiteral("demo"));
    QCOMPARE(run.form->EMailHistory->Count(), 1);
    QCOMPARE(run.form->FileNameHistory->Item(0), run.file());
    QCOMPARE(run.form->GroupNameHistory->Item(0), QStringLiteral("Tumblr"));
    // The destination folder plays no part in an HTML run, so it is not recorded.
    QCOMPARE(run.form->FolderNameHistory->Count(), 0);
    run.verifyIdle();
    QCOMPARE(QApplication::focusWidget(), run.form->txtEMail);
}

void tst_create::inputChecks_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("html");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("message");
    // An object name and not a pointer, because the rows are made before the window exists.
    QTest::addColumn<QString>("focus");
    // Blanks and not an empty string, here and in the next row, so that a check made before
    // trimming would let them through and fail the row.
    QTest::newRow("e-mail blanks") << "   "
                                   << "pw" << true << true << "E-Mail can't be empty."
                                   << "txtEMail";
    QTest::newRow("password blanks") << "a@b"
                                     << " \t " << true << true << "Password can't be empty."
                                     << "txtPassword";
    // The same missing folder as in the last row, but with the folder output, where it must stop
    // the run.
    QTest::newRow("folder gone") << "a@b"
                                 << "pw" << false << false << "Destination folder not exist."
                                 << "txtCreateFolderIn";
    // With the HTML output the folder field plays no part: the run goes on to the network.
    QTest::newRow("HTML ignores the folder")
        << "a@b"
        << "pw" << true << false << "Can't authenicate on Tumblr."
        << "txtEMail";
}

void tst_create::inputChecks()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, html);
    QFETCH(bool, folderExists);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // Nothing answers at this address. Input that passes the checks therefore ends in a connection
    // error, whose text tells that row from the ones stopped earlier, and no row needs a running
    // service.
    ServiceStandIn::useBaseUrl(ServiceStandIn::deadBaseUrl());
    CreateRun run(html);
    // Qt reports no focus widget while none of the program's windows is active, so the focus check
    // below needs an active window first.
    QVERIFY(QTest::qWaitForWindowActive(run.form.get()));
    run.form->txtEMail->setText(email);
    run.form->txtPassword->setText(password);
    if (!folderExists)
        run.form->txtCreateFolderIn->setText(run.out.filePath(QStringLiteral("removed")));
    // The handler runs even where the button would be disabled.
    run.form->cmdCreate->setEnabled(true);
    // click() does nothing on a disabled button, hence the line above. It runs the handler before
    // it returns, so the box and the focus can be checked at once.
    run.form->cmdCreate->click();
    QCOMPARE(run.ui.messageTexts(), QStringList{message});
    QCOMPARE(run.ui.messages()[0].style, 16);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Values are recorded only after the checks have passed and before anything is sent, so
    // stopped rows leave the history at 0 and the row that reaches the network leaves it at 1.
    const bool stopped = !message.startsWith(QLatin1String("Can't authenicate"));
    QCOMPARE(run.form->EMailHistory->Count(), stopped ? 0 : 1);
    // An early return must give the normal cursor back as well.
    QVERIFY(!QApplication::overrideCursor());
}

// With no option selected there is nothing to make: nothing is sent, no box, no history.
void tst_create::noOutputChosen()
{
    // An attempt to connect would fail at this address and bring a box, so the empty list of
    // messages below also shows that nothing was tried.
    ServiceStandIn::useBaseUrl(ServiceStandIn::deadBaseUrl());
    CreateRun run;
    QVERIFY(QTest::qWaitForWindowActive(run.form.get()));
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity has to be
    // turned off before setChecked(false) can take effect.
    for (QRadioButton *option : run.form->optCreateWhat) {
        option->setAutoExclusive(false);
        option->setChecked(false);
    }
    run.form->cmdCreate->setEnabled(true);
    run.form->cmdCreate->click();
    QCOMPARE(run.ui.messageTexts(), QStringList());
    QVERIFY(!run.form->IsBusy);
    // The output folder has to stay empty, without even a partial file or folder.
    QCOMPARE(QDir(run.out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void tst_create::linkSetFile_data()
{
    QTest::addColumn<bool>("html");
    // Null and empty differ here: linkSetFile() asks isNull(), so QByteArray() means that no file
    // is written at all, while an empty but non-null value would give an empty file.
    QTest::addColumn<QByteArray>("file"); // the link-set file; null: no file there
    QTest::addColumn<QString>("kind");    // what stands at the path instead, when not empty
    QTest::addColumn<QString>("message"); // after the path; empty: the links were written
    QTest::addColumn<QString>("detail");  // a part of the box's detail

    // {base} becomes the service's address and {name} the blog's name. For the blog
    // fernsandfronds, Posts becomes the base followed by /blog/fernsandfronds/posts, which is what
    // linkSetFile() looks for.
    const QByteArray mine = "# my links\n[Account]\nHome = {base}/\n[Administered]\n"
                            "Posts = {base}/blog/{name}/posts\n";
    QTest::newRow("mine, HTML") << true << mine << QString() << QString() << QString();
    QTest::newRow("mine, folder") << false << mine << QString() << QString() << QString();
    QTest::newRow("a fault, folder")
        << false << QByteArray("[Account]\nHome = {base}/\n[Blogs]\n") << QString()
        << "Line 3: Unknown section [Blogs]. The sections are [Account], [Administered], "
           "[Public] and [Private]."
        << QString();
    QTest::newRow("a fault, HTML")
        << true << QByteArray("[Public]\nWeb: {url}\n") << QString()
        << "Line 2: The line has no \"=\": write Title = address." << QString();
    QTest::newRow("no file") << true << QByteArray() << QString() << "Can't read link set file."
                             << "no such file";
    // Read as every other file is: refused at once, never waited on.
    QTest::newRow("a FIFO") << true << QByteArray() << "fifo"
                            << "Can't read link set file."
                            << "it is not a regular file";
    // Reading /dev/zero has no end, so the refusal must come from the kind of file and not from
    // reaching a size or an end.
    QTest::newRow("a device") << false << QByteArray() << "/dev/zero"
                              << "Can't read link set file."
                              << "it is not a regular file";
    QTest::newRow("a folder") << true << QByteArray() << "folder"
                              << "Can't read link set file."
                              << "it is a folder";
    QTest::newRow("over 1 MiB") << false << QByteArray() << "large"
                                << "Can't read link set file: it is larger than 1 MiB."
                                << QString();
    // Where another user can plant a name, he would choose where the links point.
    QTest::newRow("another user's, in a shared folder")
        << true << mine << "shared, another user's"
        << "Can't read link set file."
        << "it belongs to another user, in a folder that other users can write to";
    QTest::newRow("a link, in a shared folder")
        << false << mine << "shared, a link"
        << "Can't read link set file."
        << "it is a symbolic link in a folder that other users can write to";
    // Outside shared folders the user's own link is followed.
    QTest::newRow("a link of mine") << true << mine << "a link" << QString() << QString();
}

void tst_create::linkSetFile()
{
    QFETCH(bool, html);
    QFETCH(QByteArray, file);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    ServiceStandIn service;
    QVERIFY(service.port() > 0);
    service.becomeTheService();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("my links.linkset"));
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.linkset"));
    // For the shared kinds the path moves into the open folder first; the branches below then put
    // the file or the link there.
    if (kind.startsWith(QLatin1String("shared"))) {
        // As /tmp is: anybody may add a name.
        QVERIFY(QDir().mkpath(shared));
        // The mode is set by chmod because the one that mkpath gives is cut down by the umask.
        // 01777 lets everybody write, and its sticky bit keeps users from removing one another's
        // files.
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        path = shared + QStringLiteral("/my links.linkset");
    }
    // The order of these branches sorts the kinds. "a link" and "shared, a link" share an ending
    // and are both taken by the link branch. "shared, another user's" and an empty kind with data
    // reach the last branch. The row without a file has null data and matches none, so the path
    // stays empty.
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("large")) {
        // The filler is one comment line of exactly 1 MiB, and the section and the link add 22
        // bytes, so the file is just over the limit. Its lines are otherwise in the proper form,
        // which leaves size as the reason for the refusal.
        writeFile(path, "[Public]\n" + QByteArray(1024 * 1024, '#') + "\nWeb = {url}\n");
    } else if (kind.startsWith(u'/')) {
        // The kind is itself the path here, so the device is used where it stands and nothing is
        // created.
        path = kind;
    } else if (kind.endsWith(QLatin1String("a link"))) {
        writeFile(elsewhere, file);
        // The link's target lies outside the shared folder, so in the shared row only the link
        // itself is in a place that others can write to.
        QVERIFY(QFile::link(elsewhere, path));
    } else if (!file.isNull()) {
        writeFile(path, file);
        if (kind.endsWith(QLatin1String("another user's"))) {
            if (::geteuid() != 0)
                QSKIP("making a file of another user needs root");
            // The owner only has to differ from the user running the test, who is root at this
            // point. Only root may give a file away, which is why other users skip the row.
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        }
    }
    {
        // Stored and synced before CreateRun, so that the window finds this path as its link set.
        SettingsStore store;
        Settings::write(store, Settings::LinkSetChoice, path);
        store.sync();
    }
    CreateRun run(html);
    run.ui.messageAnswers = {MsgResult::Cancel}; // not opened
    QElapsedTimer clock;
    clock.start();
    run.create();
    QVERIFY(clock.elapsed() < 10000); // a pipe without a writer is not waited on

    const QString top = run.out.filePath(QStringLiteral("Links"));
    // An empty message column marks the rows that succeed; they go on below this block.
    if (!message.isEmpty()) {
        // Stopped before anything was sent or written, with the file and its line.
        QCOMPARE(run.ui.messageTexts(), QStringList{path + "\r\n\r\n" + message});
        QCOMPARE(run.ui.messages()[0].style, 16);
        // Any text contains the empty string, so rows without a detail pass here whatever the box
        // holds.
        QVERIFY2(run.ui.messages()[0].detail.contains(detail),
                 qPrintable(run.ui.messages()[0].detail));
        QCOMPARE(service.requests().size(), 0);
        QVERIFY(!QFile::exists(run.file()));
        QVERIFY(!QFile::exists(top));
        // The link set is read before the values are recorded. A failed sign-in, as in failures(),
        // leaves the history at 1 instead.
        QCOMPARE(run.form->EMailHistory->Count(), 0);
        run.verifyIdle();
        return;
    }
    QCOMPARE(service.requests().size(), 1);
    const QString base = service.baseUrl();
    if (html) {
        const QByteArray written = readFile(run.file());
        // The address uses the blog's name, fernsandfronds, while folders and headings use its
        // title, "Ferns & Fronds".
        QVERIFY(written.contains("<DT><A HREF=\"" + base.toUtf8() +
                                 "/blog/fernsandfronds/posts\">Posts</A>"));
        QVERIFY(written.contains("<DT><A HREF=\"" + base.toUtf8() + "/\">Home</A>"));
        QVERIFY(!written.contains("tumblelog"));
    } else {
        // A shortcut that is absent or can't be read becomes an empty string here and fails the
        // comparison.
        QCOMPARE(readShortcutUrl(top + "/Ferns & Fronds/Posts.URL").value_or(QString()),
                 base + "/blog/fernsandfronds/posts");
        QCOMPARE(readShortcutUrl(top + "/Home.URL").value_or(QString()), base + "/");
        // Blogs of no section of the file get empty folders.
        QCOMPARE(QDir(top + "/Guest Column").entryList(QDir::Files), QStringList());
        // [Account] has one line, so exactly one shortcut stands at the top, beside the blogs'
        // folders.
        QCOMPARE(QDir(top).entryList({"*.URL"}, QDir::Files), QStringList{"Home.URL"});
    }
}

void tst_create::failures_data()
{
    // A refusal says what to do next: the browser way lets in every account.
    const QString kInstead = QStringLiteral(
        "\nYou can sign in in the browser instead: press Sign-in... and choose In the browser.");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail"); // a part of the detail
    QTest::addColumn<int>("requests");
    QTest::newRow("unreachable") << "dead"
                                 << "demo"
                                 << "Can't authenicate on Tumblr."
                                 << "refused" << 0;
    // The scenario is the ordinary one; only the password makes the service refuse. The text after
    // the full stop, "Invalid credentials", is the reply's body.
    QTest::newRow("403 with a body")
        << "ok"
        << "wrong"
        << "Can't authenticate on Tumblr. Invalid credentials" + kInstead << "403" << 1;
    // With no body there is nothing between the fixed text and the advice, so the blank after the
    // full stop stays in front of the line break.
    QTest::newRow("403 empty") << "forbidden-empty"
                               << "demo"
                               << "Can't authenticate on Tumblr. " + kInstead << "403" << 1;
    QTest::newRow("200 empty")
        << "empty"
        << "demo"
        << "Program successfully authenticated on Tumblr but no data was returned."
        << "" << 1;
    QTest::newRow("invalid XML") << "invalid-xml"
                                 << "demo"
                                 << "XML from Tumblr recieved but it contains invalid data."
                                 << "" << 1;
    QTest::newRow("no blogs") << "no-blogs"
                              << "demo"
                              << "No blogs were found in the reply from Tumblr."
                              << "" << 1;
    // The redirect is not followed: the count stays at one request, and the reply is reported as a
    // refusal with its status 302.
    QTest::newRow("redirect") << "redirect"
                              << "demo"
                              << "Can't authenticate on Tumblr. Moved" + kInstead << "302" << 1;
    QTest::newRow("huge") << "huge"
                          << "demo"
                          << "Can't authenicate on Tumblr."
                          << "MiB" << 1;
    QTest::newRow("reset") << "reset"
                           << "demo"
                           << "Can't authenicate on Tumblr."
                           << "" << 1;
}

void tst_create::failures()
{
    QFETCH(QString, scenario);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QFETCH(int, requests);
    ServiceStandIn service(scenario == QLatin1String("dead") ? QStringLiteral("ok") : scenario);
    if (scenario == QLatin1String("dead"))
        ServiceStandIn::useBaseUrl(ServiceStandIn::deadBaseUrl());
    else
        service.becomeTheService();
    CreateRun run;
    run.form->txtPassword->setText(password);
    run.create();

    QCOMPARE(run.ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        // An account without blogs is not an error, so this one box has another style than the
        // rest.
        const bool information = message.startsWith(QLatin1String("No blogs"));
        QCOMPARE(run.ui.messages()[0].style, information ? 64 : 16);
        QVERIFY2(run.ui.messages()[0].detail.contains(detail, Qt::CaseInsensitive),
                 qPrintable(run.ui.messages()[0].detail));
        // The password must not appear in the detail. The row with "wrong" is the one that tests
        // it; "demo" is let through because it is also part of the e-mail address.
        QVERIFY(!run.ui.messages()[0].detail.contains(password) || password == "demo");
    }
    QCOMPARE(service.requests().size(), requests);
    // A failed run leaves no file behind, not even an empty one.
    QVERIFY(!QFile::exists(run.file()));
    run.verifyIdle();
    QCOMPARE(run.form->EMailHistory->Count(), 1); // recorded before the run
}

void tst_create::cancel_data()
{
    // The rows give the column "how", which cancel() passes on to requestStop().
    addStopRows();
}

void tst_create::cancel()
{
    QFETCH(QString, how);
    // The service takes the request and leaves it without a reply, so the run is still waiting
    // when the stop comes.
    ServiceStandIn service(QStringLiteral("hang"));
    service.becomeTheService();
    CreateRun run;
    QVERIFY(QTest::qWaitForWindowActive(run.form.get()));
    bool busyMeanwhile = false;
    // create() returns only when the run is over, so the stop has to come from a timer that fires
    // in the event loop meanwhile. The state is read before requestStop(), since the window may be
    // idle again right after it.
    QTimer::singleShot(300, run.form.get(), [&] {
        busyMeanwhile = run.form->IsBusy && !run.form->cmdCreate->isEnabled() &&
                        run.form->cmdCancel->isEnabled() &&
                        QApplication::overrideCursor() != nullptr;
        requestStop(*run.form, how);
    });
    QElapsedTimer timer;
    timer.start();
    run.create();
    QVERIFY(busyMeanwhile);
    // The limit includes the 300 ms before the stop, so the run has about 2.7 seconds to end.
    QVERIFY2(timer.elapsed() < 3000, "the cancel took too long");
    // The user's own cancel ends the run quietly.
    QCOMPARE(run.ui.messageTexts(), QStringList());
    run.verifyIdle();
}

void tst_create::enterWhileBusyDoesNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
    QTest::newRow("Return held down") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
}

void tst_create::enterWhileBusyDoesNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    ServiceStandIn service(QStringLiteral("hang"));
    service.becomeTheService();
    CreateRun run;
    QVERIFY(QTest::qWaitForWindowActive(run.form.get()));
    run.form->txtGroupName->setFocus();

    QWidget *focusMeanwhile = nullptr;
    // Starts as true so that the test fails if the timer below never fires.
    bool cancelledByEnter = true;
    QTimer::singleShot(300, run.form.get(), [&] {
        // The keys go where a user's would, to the widget with the focus, or to the window if none
        // has it. sendEvent() delivers them at once, so CancelRequested read after the loop
        // already shows their effect.
        focusMeanwhile = QApplication::focusWidget();
        QWidget *target = focusMeanwhile ? focusMeanwhile : run.form.get();
        for (int i = 0; i < 3; ++i) {
            // When a key is held down only the first press is a real one: for i = 0 the flag is
            // false, and for 1 and 2 it marks repeats.
            QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(),
                            autoRepeat && i > 0);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), QString(),
                              autoRepeat && i > 0);
            QApplication::sendEvent(target, &release);
        }
        cancelledByEnter = run.form->CancelRequested;
    });
    // The run goes on after the keys; only this ends it.
    QTimer::singleShot(700, run.form.get(), [&] {
        if (!run.form->CancelRequested)
            run.form->cmdCancel->click();
    });
    QElapsedTimer timer;
    timer.start();
    // This call returns only after the run has ended, so both timers had to be set before it.
    QTest::keyClick(run.form->txtGroupName, Qt::Key_Return); // starts the run
    // The Cancel button has the focus during a run, which is exactly where Enter could have
    // pressed it.
    QVERIFY(focusMeanwhile == run.form->cmdCancel);
    QVERIFY(!cancelledByEnter);
    // Ended by the keys, the run would take about 300 ms; ended by the second timer, about 700.
    // The limit of 650 tells the two apart and leaves some room for the timers.
    QVERIFY2(timer.elapsed() >= 650, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(run.ui.messageTexts(), QStringList());
    // A second request would mean that one of the keys had started another run.
    QCOMPARE(service.requests().size(), 1);
    run.verifyIdle();
}

void tst_create::runAfterCancelProceeds()
{
    ServiceStandIn hang(QStringLiteral("hang"));
    hang.becomeTheService();
    CreateRun run;
    // The run waits for a reply that doesn't come, so this click is what ends it.
    QTimer::singleShot(200, run.form.get(), [&] { run.form->cmdCancel->click(); });
    run.create();
    // The first run really was cancelled, quietly, not failed otherwise.
    QCOMPARE(run.ui.messageTexts(), QStringList());
    QVERIFY(!QFile::exists(run.file()));
    run.verifyIdle();

    // Takes the place of the hanging service for the same window, so the second run shows that the
    // first left nothing behind, such as a cancel request still set.
    ServiceStandIn service;
    service.becomeTheService();
    // Without this, boxes of the first run would count among those of the second.
    run.ui.clear();
    run.create();
    QVERIFY(QFile::exists(run.file()));
    QCOMPARE(run.ui.messages().size(), 1);
    QCOMPARE(run.ui.messages()[0].style, 65);
}

void tst_create::exitAtEachStageKeepsTheOldOutput_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("stage");
    // Each output is combined with each stage, which gives eight rows with names such as "folder,
    // before the swap".
    for (const bool html : {false, true})
        for (const char *stage : {"sign-in", "reading", "writing", "before the swap"})
            QTest::newRow(qPrintable(QLatin1String(html ? "bookmark file, " : "folder, ") +
                                     QLatin1String(stage)))
                << html << QString::fromLatin1(stage);
}

void tst_create::exitAtEachStageKeepsTheOldOutput()
{
    QFETCH(bool, html);
    QFETCH(QString, stage);
    QTemporaryDir fixture;
    const QString accounts = ServiceStandIn::writeManyBlogsAccount(
        fixture.filePath(QStringLiteral("accounts.json")), 20000, 200);
    // For the sign-in stage the service doesn't reply, so the run stays there until it is stopped.
    // The other stages need a reply with the blogs.
    ServiceStandIn service(stage == QLatin1String("sign-in") ? QStringLiteral("hang")
                                                             : QStringLiteral("ok"),
                           accounts);
    service.becomeTheService();
    CreateRun run(html);
    QVERIFY(QTest::qWaitForWindowActive(run.form.get()));
    const QString top = run.out.filePath(QStringLiteral("Links"));
    if (html) {
        writeFile(run.file(), "earlier bookmarks");
    } else {
        // An existing folder with a file of the user's makes the run ask before it replaces
        // anything. The Ok answer lets it go on to the later stages, where the old content is at
        // stake.
        QVERIFY(QDir().mkpath(top));
        writeFile(top + QStringLiteral("/mine.txt"), "the user's own");
        run.ui.messageAnswers = {MsgResult::Ok}; // "Folder already exist. Delete it?"
    }
    // Taken before the run, hidden names included, so that the comparison at the end also finds
    // leftovers whose names begin with a dot.
    const QStringList before =
        QDir(run.out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // Whole, and not yet in place: the folder's last file is in, or the file's last line.
    const auto complete = [&] {
        if (!html) {
            // The new tree is built in a neighbouring folder whose name ends in .partial, and the
            // file .hidden is the last one put in it. Both together mean that only the swap is
            // left.
            for (const QString &name : QDir(run.out.path()).entryList(QDir::Dirs | QDir::Hidden))
                if (name.endsWith(QLatin1String(".partial")) &&
                    QFileInfo::exists(run.out.filePath(name + QStringLiteral("/.hidden"))))
                    return true;
            return false;
        }
        // The new bookmark file is looked for among the files held open inside the output folder,
        // not by a name, so it is found even if no name there leads to it.
        for (const QString &fd : openFilesInside(0, run.out.path())) {
            QFile copy(fd);
            // The closing text is two lines of 8 characters, each with a two-byte line end, 20
            // bytes in all. The size is tested first because the seek goes to size - 20, which
            // must not be negative.
            if (copy.open(QIODevice::ReadOnly) && copy.size() > 20 && copy.seek(copy.size() - 20) &&
                copy.read(20).endsWith("</DL><p>\r\n</DL><p>\r\n"))
                return true;
        }
        return false;
    };
    const auto reached = [&] {
        const QString title = run.form->windowTitle();
        if (stage == QLatin1String("sign-in"))
            return service.requests().size() == 1;
        // The exact title is awaited, with the count from the accounts file: it marks that all
        // blogs are read and writing hasn't yet changed the title.
        if (stage == QLatin1String("reading"))
            return title == QLatin1String("Linkwright - Read 20000 blogs");
        if (stage == QLatin1String("writing"))
            return title.startsWith(QLatin1String("Linkwright - Writing"));
        return complete();
    };
    // In these stages the folder run is already past its question, so the box about the existing
    // folder is expected. In the earlier ones it is not.
    const bool written =
        stage == QLatin1String("writing") || stage == QLatin1String("before the swap");
    // Stays invalid until started, so it also tells whether the stage was reached at all.
    QElapsedTimer sinceExit;
    QTimer watch;
    // With an interval of 0 the timer fires whenever the event loop gets its turn during the run,
    // so a short stage is noticed as early as the run allows.
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, run.form.get(), [&] {
        if (!reached())
            return;
        // Stopped before the click, so that events handled during the click can't bring a second
        // one.
        watch.stop();
        sinceExit.start();
        run.form->cmdCancel->click();
    });
    watch.start();
    run.create();
    QVERIFY2(sinceExit.isValid(), "the stage was never reached");
    // Measured from just before the click until create() returned, so it covers the whole way out
    // of the stage.
    const qint64 took = sinceExit.elapsed();
    qInfo("Exit at %s took effect after %lld ms", qPrintable(stage), took);
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));

    // The old output as it was, quietly, and nothing of the new one beside it.
    QCOMPARE(run.ui.messageTexts(),
             html || !written
                 ? QStringList()
                 : QStringList{top + QStringLiteral("\r\n\r\nFolder already exist. Delete it?")});
    // The partial folder goes on a thread of its own, so that the window is idle at once.
    QTRY_COMPARE_WITH_TIMEOUT(
        QDir(run.out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        before, 120000);
    if (html) {
        QCOMPARE(readFile(run.file()), QByteArray("earlier bookmarks"));
    } else {
        // The user's file is still the folder's only content, so the new links were not mixed into
        // the old folder.
        QCOMPARE(QDir(top).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"mine.txt"});
        QCOMPARE(readFile(top + QStringLiteral("/mine.txt")), QByteArray("the user's own"));
    }
    run.verifyIdle();
}

void tst_create::proxyButtonSavesHoweverClosed_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void tst_create::proxyButtonSavesHoweverClosed()
{
    QFETCH(bool, accept);
    CreateRun run;
    // The value must be absent at first, or finding it afterwards would prove nothing.
    QVERIFY(!SettingsStore().contains(QStringLiteral("HTTP Proxy"), QStringLiteral("Mode")));
    // The click on the Proxy button doesn't return while the modal dialog is open, so the dialog
    // is closed by a timer that fires in its own event loop.
    QTimer::singleShot(100, [accept] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        accept ? dialog->accept() : dialog->reject();
    });
    run.form->cmdProxy->click();
    // Holds in both rows: the settings are stored even when the dialog is closed with Cancel.
    QVERIFY(SettingsStore().contains(QStringLiteral("HTTP Proxy"), QStringLiteral("Mode")));
    QVERIFY(run.ui.records.isEmpty());
}

// The class with Q_OBJECT is defined in this source and not in a header, so the moc output has to
// be included after it.
LW_TEST_MAIN(tst_create)
#include "tst_create.moc"
