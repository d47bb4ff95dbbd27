// The common-functions library: message boxes, the text-file object, the settings file.
#include "FileHelpers.h"
#include "ScriptedUserInterface.h"
#include "TestMain.h"

#include "common/AppIdentity.h"
#include "common/MessageBoxes.h"
#include "common/QtUserInterface.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/TextFile.h"
#include "platform/PlatformError.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

class tst_common : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxesCarryTitleAndDetail();
    void textFileAtomicAndReadOnly();
    void settingsFileIsOwnerOnly();
    void boxesShowPlainText_data();
    void boxesShowPlainText();
};

void tst_common::boxesShowPlainText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    const QString markup = QStringLiteral("<h1>Sign in again</h1><img src=\"file:///etc/x.png\">"
                                          "<a href=\"https://evil.example/\">here</a>");
    QTest::newRow("text") << "message" << markup << QString();
    QTest::newRow("error from the service")
        << "message" << QStringLiteral("Access denied.") << markup;
    QTest::newRow("prompt") << "ask" << markup << QString();
}

void tst_common::boxesShowPlainText()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    QStringList notPlain;
    int labelsSeen = 0;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue;
            ++labelsSeen;
            if (label->textFormat() != Qt::PlainText || label->openExternalLinks())
                notPlain << label->text();
        }
        box->close();
    });
    QtUserInterface ui;
    if (kind == QLatin1String("ask"))
        ui.askText(nullptr, text, QStringLiteral("Caption"), QStringLiteral("default"));
    else
        ui.showMessage(nullptr, {QStringLiteral("Caption"), text, detail, MsgStyle::Critical});
    QVERIFY(labelsSeen >= (detail.isEmpty() ? 1 : 2));
    QCOMPARE(notPlain, QStringList());
}

void tst_common::messageBoxesCarryTitleAndDetail()
{
    ScriptedUserInterface ui;
    ui.messageAnswers.push_back(MsgResult::Retry);
    MessageBoxes boxes(ui, nullptr);
    QCOMPARE(boxes.error(pathMessage(QStringLiteral("/x/"), QStringLiteral("Oops.")),
                         QStringLiteral("disk full"), MsgStyle::Critical | MsgStyle::RetryCancel),
             MsgResult::Retry);
    QCOMPARE(boxes.plain(QStringLiteral("Note."), MsgStyle::Information), MsgResult::Ok);
    QCOMPARE(ui.records.size(), 2);
    QCOMPARE(ui.records[0].caption, QStringLiteral("Tarvix - Linkwright"));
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
    TextFile::writeAll(path, QByteArray("new\0data", 8), TextFile::Access::OwnerOnly);
    QCOMPARE(TextFile::readAll(path), QByteArray("new\0data", 8));
    QCOMPARE(unixMode(path), 0600);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left behind

    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    QVERIFY_THROWS_EXCEPTION(PlatformError, TextFile::writeAll(path, "x"));
    QCOMPARE(TextFile::readAll(path), QByteArray("new\0data", 8));
    QVERIFY_THROWS_EXCEPTION(PlatformError, TextFile::writeAll(dir.path(), "x"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, TextFile::readAll(dir.filePath("missing")));
}

void tst_common::settingsFileIsOwnerOnly()
{
    SettingsStore store;
    QCOMPARE(Settings::serviceBaseUrl(), QStringLiteral("https://www.tumblr.com"));
    store.write(QString(), QStringLiteral("E-Mail"), QStringLiteral("  a@b  "));
    store.sync();
    QCOMPARE(unixMode(store.fileName()), 0600);
    QVERIFY(store.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    SettingsStore reread;
    QCOMPARE(reread.read(QString(), QStringLiteral("E-Mail")).toString(),
             QStringLiteral("  a@b  "));
}

LW_TEST_MAIN(tst_common)
#include "tst_common.moc"
