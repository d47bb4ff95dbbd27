// The folder output and the destination pickers through the real window.
#include "CreateRun.h"
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "StoredState.h"
#include "TestMain.h"

#include "app/frmMain.h"
#include "history/CHistory.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <memory>

// Covers what reaches the disk with the folder output: the exact tree, an existing folder, names
// that would leave the destination, and the pickers that fill the two path fields.
class tst_folder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void folderCreateWritesTheTree();
    void existingFolderIsAskedAbout();
    void folderNameOutsideIsRefused_data();
    void folderNameOutsideIsRefused();
    void browseFolder();
    void browseFileRemembersItsFolder();
};

namespace {

// Lists files and folders below root, hidden ones too, with paths relative to root. A missing or
// empty root gives an empty list.
QStringList treeOf(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, so the list is sorted by character code. Names with a
    // leading dot come first and the one with "{" last; expected lists must follow the same order.
    entries.sort();
    return entries;
}

} // namespace

void tst_folder::init()
{
    // Without this the histories checked below could hold entries of an earlier test.
    forgetStoredState();
}

void tst_folder::folderCreateWritesTheTree()
{
    ServiceStandIn service;
    service.becomeTheService();
    QTemporaryDir out;
    ScriptedUserInterface ui;
    frmMain form(ui);
    form.txtEMail->setText(QStringLiteral("demo@example.com"));
    form.txtPassword->setText(QStringLiteral("demo"));
    form.txtCreateFolderIn->setText(out.path());
    form.txtFolderName->setText(QStringLiteral("Tumblr links"));
    form.optCreateWhat[0]->click();
    ui.messageAnswers = {MsgResult::Ok}; // open the folder
    form.cmdCreate->click();

    const QString top = out.filePath(QStringLiteral("Tumblr links"));
    // Compared as a whole, so an extra file fails the test just like a missing one. "Log
    // in....URL" is the title "Log in..." with ".URL" added.
    const QStringList expected{
        ".directory",
        ".folder-icon.png",
        ".hidden",
        "Café Müller – Ürün günlüğü",
        "Café Müller – Ürün günlüğü/Customize.URL",
        "Café Müller – Ürün günlüğü/Dashboard.URL",
        "Café Müller – Ürün günlüğü/Settings.URL",
        "Café Müller – Ürün günlüğü/Submissions.URL",
        "Café Müller – Ürün günlüğü/Web.URL",
        "Dashboard.URL",
        "Desktop.INI",
        "Ferns & Fronds",
        "Ferns & Fronds/Customize.URL",
        "Ferns & Fronds/Dashboard.URL",
        "Ferns & Fronds/Settings.URL",
        "Ferns & Fronds/Submissions.URL",
        "Ferns & Fronds/Web.URL",
        "Goodies.URL",
        "Guest Column",
        "Guest Column/Dashboard.URL",
        "Guest Column/Web.URL",
        "Inbox.URL",
        "Log in....URL",
        "Preferences.URL",
        "Private Notes",
        "Private Notes/Dashboard.URL",
        "Tumblr API.URL",
        "{BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}.ICO",
    };
    QCOMPARE(treeOf(top), expected);
    const QByteArray url = service.baseUrl().toUtf8() + "/tumblelog/private_84512377";
    // Checks the full bytes of one shortcut, with CRLF line ends and the address in both sections.
    QCOMPARE(readFile(top + "/Private Notes/Dashboard.URL"),
             "[Default]\r\nBaseURL=" + url + "\r\n[InternetShortcut]\r\nURL=" + url + "\r\n");

    const auto messages = ui.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text,
             top + "\r\n\r\nFolder with shortcuts created in " + out.path() +
                 ". Double-click a shortcut to open it in your browser. To get the links "
                 "into your browser's bookmarks, use \"Create HTML file\" and import that "
                 "file.\r\n\r\nOpen that folder?");
    QCOMPARE(messages[0].style, 65);
    QCOMPARE(ui.records.last().kind, QStringLiteral("open"));
    QCOMPARE(ui.records.last().extra, top);
    QCOMPARE(form.FolderNameHistory->Item(0), QStringLiteral("Tumblr links"));
    QCOMPARE(form.CreateFolderInHistory->Item(0), out.path());
    // The mirror image of the HTML run: here the file name isn't in use, so its history stays
    // empty.
    QCOMPARE(form.FileNameHistory->Count(), 0);
    QVERIFY(!form.IsBusy);
}

void tst_folder::existingFolderIsAskedAbout()
{
    ServiceStandIn service;
    service.becomeTheService();
    QTemporaryDir out;
    const QString top = out.filePath(QStringLiteral("Links"));
    // The subfolder "keep" is the witness: it is gone if the folder is deleted despite the Cancel,
    // and new entries beside it would show that links were written.
    QVERIFY(QDir().mkpath(top + "/keep"));
    ScriptedUserInterface ui;
    frmMain form(ui);
    form.txtEMail->setText(QStringLiteral("demo@example.com"));
    form.txtPassword->setText(QStringLiteral("demo"));
    form.txtCreateFolderIn->setText(out.path() + "/"); // a trailing separator is not shown
    form.txtFolderName->setText(QStringLiteral("Links"));
    form.cmdCreate->click(); // Cancel is the scripted answer
    QCOMPARE(ui.messageTexts(), QStringList{top + "\r\n\r\nFolder already exist. Delete it?"});
    QCOMPARE(ui.messages()[0].style, 33);
    QCOMPARE(treeOf(top), QStringList{"keep"});
}

// Relative to the destination, "." and "x/.." lead back to the destination itself, ".." to its
// parent and "../y" to a neighbour. None of them is a folder inside it.
void tst_folder::folderNameOutsideIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("root") << "/";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("in and out again") << "x/..";
    QTest::newRow("beside it") << "../y";
}

void tst_folder::folderNameOutsideIsRefused()
{
    QFETCH(QString, name);
    ServiceStandIn service;
    service.becomeTheService();
    CreateRun run(false);
    QVERIFY(QTest::qWaitForWindowActive(run.form.get()));
    // Two levels deep, so that names with ".." still stay within the temporary folder: ".." means
    // "a" and "../y" means "a/y". Any damage would then show in the tree compared below.
    const QString destination = run.out.filePath(QStringLiteral("a/dest"));
    QVERIFY(QDir().mkpath(destination + "/keep"));
    run.form->txtCreateFolderIn->setText(destination);
    run.form->txtFolderName->setText(name);
    // OK to every box: a run that got through would offer to delete the destination.
    run.ui.messageAnswers = {MsgResult::Ok, MsgResult::Ok, MsgResult::Ok};
    run.create();

    QCOMPARE(run.ui.messageTexts(), QStringList{"Folder name \"" + name +
                                                "\" is not a folder inside destination folder."});
    QCOMPARE(run.ui.messages()[0].style, 16);
    QCOMPARE(QApplication::focusWidget(), run.form->txtFolderName);
    QCOMPARE(treeOf(run.out.path()), (QStringList{"a", "a/dest", "a/dest/keep"}));
    // The name is checked before the request and before the histories are filled, so a refused run
    // leaves no trace in either.
    QCOMPARE(service.requests().size(), 0);
    QCOMPARE(run.form->EMailHistory->Count(), 0);
    QCOMPARE(run.form->FolderNameHistory->Count(), 0);
    run.verifyIdle();
}

void tst_folder::browseFolder()
{
    ScriptedUserInterface ui;
    frmMain form(ui);
    const QString before = form.txtCreateFolderIn->text();
    form.cmdBrowseFolder->click(); // cancelled
    QCOMPARE(form.txtCreateFolderIn->text(), before);
    QCOMPARE(ui.records.size(), 1);
    QCOMPARE(ui.records[0].kind, QStringLiteral("folder"));
    QCOMPARE(ui.records[0].text, QStringLiteral("Choose folder where program will create folder "
                                                "with folders with shortcuts ^^"));
    // The picker is opened at the folder that is in the field at the moment.
    QCOMPARE(ui.records[0].extra, before);

    // The same folder again still changes the field twice.
    QSignalSpy changes(form.txtCreateFolderIn, &QLineEdit::textChanged);
    // QLineEdit sends no textChanged for a text it already has. Two changes, first to empty and
    // then back, show that the field is cleared before it is set. The count relies on the field
    // not being empty at the start.
    ui.folderAnswers = {before};
    form.cmdBrowseFolder->click();
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0][0].toString(), QString());
    QCOMPARE(form.txtCreateFolderIn->text(), before);
}

void tst_folder::browseFileRemembersItsFolder()
{
    QTemporaryDir out;
    const QString chosen = out.filePath(QStringLiteral("marks.html"));
    ScriptedUserInterface ui;
    {
        frmMain form(ui);
        form.optCreateWhat[1]->click();
        form.txtFileName->setText(QStringLiteral("typed.html"));
        form.cmdBrowseFile->click(); // cancelled: nothing changes
        QCOMPARE(form.txtFileName->text(), QStringLiteral("typed.html"));
        QCOMPARE(ui.records.last().text, QStringLiteral("typed.html"));
        QCOMPARE(ui.records.last().extra, QString()); // no remembered folder yet
        ui.fileAnswers = {chosen};
        form.cmdBrowseFile->click();
        QCOMPARE(form.txtFileName->text(), chosen);
        // Closed here and destroyed at the end of the block, before the second window is made. The
        // remembered folder has to reach that window through stored state, as the two share
        // nothing but ui.
        form.close();
    }
    frmMain again(ui);
    again.optCreateWhat[1]->click();
    again.cmdBrowseFile->click();
    // The folder of the chosen file, without "marks.html", is what the next picker gets to start
    // in.
    QCOMPARE(ui.records.last().extra, out.path());
}

LW_TEST_MAIN(tst_folder)
#include "tst_folder.moc"
