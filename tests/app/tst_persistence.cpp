// The main window remembers its inputs and histories across a restart.
#include "ScriptedUserInterface.h"
#include "StoredState.h"
#include "TestMain.h"

#include "app/frmMain.h"
#include "common/SettingsStore.h"
#include "common/TextFile.h"
#include "history/CHistory.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

class tst_persistence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstStartDefaults();
    void restartKeepsInputs();
    void historiesAreSavedBeforeSettings();
    void unwritableSettingsAreReported();
};

namespace {

QString historyFile(const char *name)
{
    return CHistory::defaultFolder() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

void tst_persistence::init()
{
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
    QVERIFY(ui.records.isEmpty());
}

void tst_persistence::restartKeepsInputs()
{
    ScriptedUserInterface ui;
    {
        frmMain form(ui);
        form.show();
        QTest::keyClicks(form.txtEMail, QStringLiteral(" me@example.org "));
        form.txtPassword->setText(QStringLiteral("sécret pass"));
        form.txtFileName->setText(QStringLiteral("/tmp/bookmarks.html"));
        form.txtGroupName->setText(QStringLiteral("  My Tumblr"));
        form.optCreateWhat[1]->click();
        form.EMailHistory->Add(QStringLiteral("me@example.org"));
        QVERIFY(form.close()); // the unload runs
    }
    // The password is not in the file as typed.
    const QByteArray stored = TextFile::readAll(SettingsStore().fileName());
    QVERIFY(!stored.contains("pass"));
    QVERIFY(stored.contains("me@example.org"));

    frmMain again(ui);
    QCOMPARE(again.txtEMail->text(), QStringLiteral(" me@example.org "));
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
    {
        frmMain form(ui);
        form.GroupNameHistory->Add(QStringLiteral("g"));
        form.close();
    }
    const QString settings = SettingsStore().fileName();
    const QStringList order{
        historyFile("E-Mail History.DAT"),           historyFile("Folder Name History.DAT"),
        historyFile("Create Folder In History.DAT"), historyFile("File Name History.DAT"),
        historyFile("Group Name History.DAT"),       settings};
    QDateTime previous;
    for (const QString &file : order) {
        QVERIFY2(QFile::exists(file), qPrintable(file));
        const QDateTime written = QFileInfo(file).fileTime(QFileDevice::FileModificationTime);
        QVERIFY2(!previous.isValid() || previous <= written, qPrintable(file));
        previous = written;
    }
    QCOMPARE(TextFile::readAll(historyFile("Group Name History.DAT")), QByteArray("g"));
}

void tst_persistence::unwritableSettingsAreReported()
{
    ScriptedUserInterface ui;
    const QString settings = SettingsStore().fileName();
    auto form = std::make_unique<frmMain>(ui);
    form->txtEMail->setText(QStringLiteral("keep@me"));
    // A folder in the file's place: the store cannot be written, even by root.
    QDir().mkpath(settings);
    ui.messageAnswers = {MsgResult::Retry};
    ui.onMessage = [&](const ScriptedUserInterface::Record &) {
        if (ui.messages().size() == 1)
            QDir(settings).removeRecursively(); // the user frees the place, then retries
    };
    QVERIFY(form->close());
    QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("Can't save settings.")});
    QVERIFY(ui.messages().first().detail.contains(settings));
    QCOMPARE(ui.messages().first().style, 21);
    QCOMPARE(SettingsStore().read(QString(), QStringLiteral("E-Mail")).toString(),
             QStringLiteral("keep@me"));
}

LW_TEST_MAIN(tst_persistence)
#include "tst_persistence.moc"
