// The main window remembers its inputs and histories across a restart.
#include "FileEvents.h"
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "StoredState.h"
#include "TestMain.h"

#include "app/frmMain.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "history/CHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

// Drives a real main window through a scripted user interface, closes it, and then checks what
// reached the disk, either by reading the files or by opening a second window on them. The tests
// share no members: whatever passes from one window to the next goes through the settings store
// and the history files. The later tests look at the save itself: the order in which files are
// written, a retry after a failed write, and changes made by others while the window is open.
class tst_persistence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstStartDefaults();
    void restartKeepsInputs();
    void historiesAreSavedBeforeSettings();
    void unwritableSettingsAreReported();
    void saveKeepsWhatOthersChanged();
};

namespace {

QString historyFile(const char *name)
{
    return CHistory::defaultFolder() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

void tst_persistence::init()
{
    // QtTest runs init before each test function, so values saved by one test can't turn up as
    // another's starting state.
    forgetStoredState();
}

void tst_persistence::firstStartDefaults()
{
    ScriptedUserInterface ui;
    frmMain form(ui);
    QCOMPARE(form.txtEMail->text(), QString());
    QCOMPARE(form.txtPassword->text(), QString());
    QCOMPARE(form.txtCreateFolderIn->text(), qEnvironmentVariable("HOME") + "/Desktop");
    QCOMPARE(form.txtFolderName->text(), QStringLiteral("Linkwright"));
    QCOMPARE(form.txtFileName->text(), QString());
    QCOMPARE(form.txtGroupName->text(), QStringLiteral("Tumblr"));
    QVERIFY(form.optCreateWhat[0]->isChecked());
    QVERIFY(form.txtFileName->isEnabled() == false); // states already follow the option
    // Starting with nothing stored must not bring up a message.
    QVERIFY(ui.records.isEmpty());
}

void tst_persistence::restartKeepsInputs()
{
    ScriptedUserInterface ui;
    {
        // The inner scope destroys this window before the second one is built, so the second can
        // get its values only from what was stored.
        frmMain form(ui);
        form.show();
        // The blanks at both ends are deliberate: the field must come back exactly as typed, not
        // trimmed.
        QTest::keyClicks(form.txtEMail, QStringLiteral(" me@example.org "));
        form.txtPassword->setText(QStringLiteral("sécret pass"));
        form.txtFileName->setText(QStringLiteral("/tmp/bookmarks.html"));
        form.txtGroupName->setText(QStringLiteral("  My Tumblr"));
        form.optCreateWhat[1]->click();
        form.EMailHistory->Add(QStringLiteral("me@example.org"));
        QVERIFY(form.close()); // the unload runs
    }
    // The password is not in the file as typed.
    const QByteArray stored = readFile(SettingsStore().fileName());
    // The search is case-sensitive, so a key named Password doesn't trip it, and the plain ASCII
    // tail of the password is found however the é is encoded.
    QVERIFY(!stored.contains("pass"));
    // Shows that the file was really written; an empty one would pass the check above too.
    QVERIFY(stored.contains("me@example.org"));

    frmMain again(ui);
    QCOMPARE(again.txtEMail->text(), QStringLiteral(" me@example.org "));
    // Read with no wait after the constructor, so the password has to be in the field by the time
    // the constructor returns.
    QCOMPARE(again.txtPassword->text(), QStringLiteral("sécret pass"));
    QCOMPARE(again.txtFileName->text(), QStringLiteral("/tmp/bookmarks.html"));
    QCOMPARE(again.txtGroupName->text(), QStringLiteral("  My Tumblr"));
    QVERIFY(again.optCreateWhat[1]->isChecked());
    QVERIFY(again.txtFileName->isEnabled());
    QCOMPARE(again.EMailHistory->Count(), 1);
    QCOMPARE(again.EMailHistory->Item(0), QStringLiteral("me@example.org"));
    QVERIFY(ui.records.isEmpty());
}

void tst_persistence::historiesAreSavedBeforeSettings()
{
    ScriptedUserInterface ui;
    const QString settings = SettingsStore().fileName();
    // The order the exit must keep: the five histories, then the settings. Paths are compared as
    // plain strings below, so they must match the reported ones exactly.
    const QStringList order{
        historyFile("E-Mail History.DAT"),           historyFile("Folder Name History.DAT"),
        historyFile("Create Folder In History.DAT"), historyFile("File Name History.DAT"),
        historyFile("Group Name History.DAT"),       settings};
    {
        frmMain form(ui);
        form.GroupNameHistory->Add(QStringLiteral("g"));
        // The folder must exist before it can be watched, and nothing has been saved yet that
        // would have created it.
        QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
        // A file comes into place by a link (an atomic write), a rename or a write.
        FileEvents events({CHistory::defaultFolder(), QFileInfo(settings).path()},
                          IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
        QVERIFY(events.watching(2));
        QVERIFY(form.close());

        const QList<FileEvents::Event> seen = events.take();
        // Starts at -1 so that the first file may own event 0. If one file has events 0 and 1 and
        // the next has 2 and 3, then 2 > 1 passes; with events 0 and 2 against 1, the check 1 > 2
        // fails.
        qsizetype previousLast = -1;
        for (const QString &file : order) {
            qsizetype first = -1;
            qsizetype last = -1;
            for (qsizetype i = 0; i < seen.size(); ++i) {
                if (seen[i].path != file)
                    continue;
                if (first < 0)
                    first = i;
                last = i;
            }
            // Only the group name history was given an entry, yet each of the five files has to be
            // written.
            QVERIFY2(first >= 0, qPrintable(file + " was not written"));
            // Every write of this file comes after every write of the one before.
            QVERIFY2(first > previousLast, qPrintable(file + " was written too early"));
            previousLast = last;
        }
    }
    QCOMPARE(readFile(historyFile("Group Name History.DAT")), QByteArray("g"));
}

void tst_persistence::unwritableSettingsAreReported()
{
    ScriptedUserInterface ui;
    const QString settings = SettingsStore().fileName();
    // Built before the folder takes the file's place, so only the save at the exit runs into it.
    auto form = std::make_unique<frmMain>(ui);
    form->txtEMail->setText(QStringLiteral("keep@me"));
    // A folder in the file's place: the store cannot be written, even by root.
    QDir().mkpath(settings);
    ui.messageAnswers = {MsgResult::Retry};
    // Frees the place at the first message only, so the scripted Retry finds it writable.
    ui.onMessage = [&](const ScriptedUserInterface::Record &) {
        if (ui.messages().size() == 1)
            QDir(settings).removeRecursively(); // the user frees the place, then retries
    };
    QVERIFY(form->close());
    // Exactly one message: the retry succeeded and did not ask again.
    QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("Can't save settings.")});
    QVERIFY(ui.messages().first().detail.contains(settings));
    QCOMPARE(ui.messages().first().style, 21);
    QCOMPARE(SettingsStore().read(QString(), QStringLiteral("E-Mail")).toString(),
             QStringLiteral("keep@me"));
}

// The window reads the settings at its start and saves at its exit; meanwhile a Create from
// the command line stores a renewed token and the user edits the file by hand. The exit
// writes back only what the window changed.
void tst_persistence::saveKeepsWhatOthersChanged()
{
    {
        SettingsStore store;
        Settings::write(store, Settings::EMail, QStringLiteral("me@example.org"));
        Settings::write(store, Settings::FolderName, QStringLiteral("Links"));
        Secrets::write(store, Secrets::RefreshToken, {QStringLiteral("used-refresh")});
        store.sync();
    }
    ScriptedUserInterface ui;
    frmMain form(ui);
    QCOMPARE(form.txtFolderName->text(), QStringLiteral("Links"));

    {
        // Stored after the window has read its settings, so the window's start saw the older
        // token.
        SettingsStore other; // another process's own store
        Secrets::write(other, Secrets::RefreshToken, {QStringLiteral("renewed-refresh")});
        other.sync();
    }
    const QString file = SettingsStore().fileName();
    QByteArray text = readFile(file);
    // A replace that finds nothing changes nothing and says nothing; without this check the edit
    // by hand might never happen.
    QVERIFY(text.contains("Name=Links\n"));
    writeFile(file, text.replace("Name=Links\n", "Name=Edited by hand\n"));

    form.txtEMail->setText(QStringLiteral("you@example.org"));
    QVERIFY(form.close());
    QVERIFY(ui.records.isEmpty());
    const SettingsStore after;
    QCOMPARE(Settings::read(after, Settings::EMail), QStringLiteral("you@example.org"));
    // The window's field still holds Links, so an exit that wrote back every field would undo the
    // edit.
    QCOMPARE(Settings::read(after, Settings::FolderName), QStringLiteral("Edited by hand"));
    QCOMPARE(Secrets::read(after, Secrets::RefreshToken).text, QStringLiteral("renewed-refresh"));
}

LW_TEST_MAIN(tst_persistence)
#include "tst_persistence.moc"
