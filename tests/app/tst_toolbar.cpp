// The toolbar link inside the program: the main window and its history dialogs are marked
// and unmarked on a private session bus, where a stand-in takes the calls. On the same bus,
// the taskbar entry's progress during a Create.
#include "CreateRun.h"
#include "PrivateBus.h"
#include "ScriptedUserInterface.h"
#include "ServiceStandIn.h"
#include "TestMain.h"

#include "app/frmHistory.h"
#include "app/frmMain.h"
#include "history/CHistory.h"
#include "platform/modRibbolt.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVariantMap>
#include <memory>

namespace {

// Q_CLASSINFO below takes only a literal, so the same text stands there again as the interface
// name. A change to one needs the same change in the other.
const QString kService = QStringLiteral("Ribbolt.tarvixToolbarProxy");

class ToolbarStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Ribbolt.tarvixToolbarProxy")

public:
    // Calls in order of arrival, one text each. The test compares the whole list, so order counts
    // as well as content.
    QStringList calls;

public slots:
    void ShowToolBar() { calls << QStringLiteral("ShowToolBar"); }
    void MarkForm(int handle) { calls << QStringLiteral("MarkForm %1").arg(handle); }
    void UnMarkForm(int handle) { calls << QStringLiteral("UnMarkForm %1").arg(handle); }
};

// What a dock or task manager hears of com.canonical.Unity.LauncherEntry.
class LauncherListener : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QString app;
        double progress = -1;
        bool visible = false;
    };
    QList<Entry> updates;

public slots:
    void Update(const QString &app, const QVariantMap &properties)
    {
        updates.append({app, properties.value(QStringLiteral("progress"), -1.0).toDouble(),
                        properties.value(QStringLiteral("progress-visible")).toBool()});
    }
};

// The handle as the toolbar receives it: one 32-bit integer.
QString handleText(WId id)
{
    // Going through quint32 keeps the low 32 bits of the window id, and the second cast reads them
    // as signed: 0x80000001 becomes -2147483647.
    return QString::number(static_cast<qint32>(static_cast<quint32>(id)));
}

} // namespace

class tst_toolbar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void historyDialogKeepsItsHandle_data();
    void historyDialogKeepsItsHandle();
    void taskbarShowsTheRunsProgress();

private:
    std::unique_ptr<PrivateBus> m_bus;
    ToolbarStandIn m_standIn;
};

void tst_toolbar::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    if (m_bus->program.isEmpty())
        QSKIP("dbus-daemon is not installed");
    const QString address = m_bus->address;
    QVERIFY(!address.isEmpty());

    QDBusConnection standIn = QDBusConnection::connectToBus(address, QStringLiteral("stand-in"));
    QVERIFY(standIn.isConnected());
    QVERIFY(
        standIn.registerObject(QStringLiteral("/"), &m_standIn, QDBusConnection::ExportAllSlots));
    QVERIFY(standIn.registerService(kService));

    // The address must be set before the session bus is first used, because Qt connects once and
    // keeps that connection.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    ToolbarShow(); // once per process, as at start-up
    QTRY_COMPARE(m_standIn.calls, QStringList{"ShowToolBar"});
}

void tst_toolbar::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    m_bus.reset();
}

void tst_toolbar::historyDialogKeepsItsHandle_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<int>("openings");
    QTest::newRow("Ok") << "ok" << 1;
    QTest::newRow("close box") << "close" << 1;
    QTest::newRow("opened twice") << "cancel" << 2;
}

void tst_toolbar::historyDialogKeepsItsHandle()
{
    QFETCH(QString, leave);
    QFETCH(int, openings);
    m_standIn.calls.clear();
    ScriptedUserInterface ui;
    auto form = std::make_unique<frmMain>(ui);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QString mainHandle = handleText(form->winId());
    form->EMailHistory->Add(QStringLiteral("one@example.org"));
    form->txtEMail->setText(QStringLiteral("typed"));

    QStringList expected{"MarkForm " + mainHandle};
    for (int i = 0; i < openings; ++i) {
        QString shownHandle;
        QTimer::singleShot(50, form.get(), [&] {
            auto *dialog = qobject_cast<frmHistory *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The handle of the window the user sees.
            shownHandle = handleText(dialog->internalWinId());
            if (leave == QLatin1String("ok"))
                dialog->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
            else if (leave == QLatin1String("close"))
                dialog->close();
            else
                dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });
        form->cmdEMailHistory->click(); // returns once the dialog is gone
        QVERIFY(!shownHandle.isEmpty() && shownHandle != QLatin1String("0"));
        QVERIFY(shownHandle != mainHandle);
        expected << "MarkForm " + shownHandle << "UnMarkForm " + shownHandle;
    }
    QCOMPARE(form->txtEMail->text(), leave == QLatin1String("ok")
                                         ? QStringLiteral("one@example.org")
                                         : QStringLiteral("typed"));

    form->close();
    expected << "UnMarkForm " + mainHandle;
    QTRY_COMPARE(m_standIn.calls, expected);
    QVERIFY(ui.records.isEmpty());
}

LW_TEST_MAIN(tst_toolbar)
// The taskbar entry fills while the links are written, a few times a second at most, and
// its bar is gone when the run's last box comes.
void tst_toolbar::taskbarShowsTheRunsProgress()
{
    ServiceStandIn service;
    QVERIFY(service.port() > 0);
    service.becomeTheService();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvantis.Linkwright"));
    LauncherListener listener;
    QDBusConnection standIn(QStringLiteral("stand-in"));
    QVERIFY(
        standIn.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                        QStringLiteral("Update"), &listener, SLOT(Update(QString, QVariantMap))));
    CreateRun run(false);
    QList<LauncherListener::Entry> atBox;
    run.ui.onMessage = [&](const ScriptedUserInterface::Record &) {
        QTest::qWait(300); // the signals sent by then have arrived
        atBox = listener.updates;
    };
    run.ui.messageAnswers = {MsgResult::Cancel};
    run.create();
    QCOMPARE(run.ui.messages().size(), 1); // "Open that folder?"

    QVERIFY2(atBox.size() >= 2, qPrintable(QString::number(atBox.size())));
    for (const LauncherListener::Entry &update : atBox)
        QCOMPARE(update.app, QStringLiteral("application://com.corvantis.Linkwright.desktop"));
    // It shows from the start, counts up to the whole, and ends cleared before the box.
    QVERIFY(atBox.first().visible);
    QCOMPARE(atBox.first().progress, 0.0);
    double last = 0;
    for (const LauncherListener::Entry &update : atBox.mid(0, atBox.size() - 1)) {
        QVERIFY(update.visible);
        QVERIFY(update.progress >= last);
        last = update.progress;
    }
    QCOMPARE(last, 1.0);
    QVERIFY(!atBox.last().visible);
    // Nothing more after the run.
    QTest::qWait(200);
    QCOMPARE(listener.updates.size(), atBox.size());
}

#include "tst_toolbar.moc"
