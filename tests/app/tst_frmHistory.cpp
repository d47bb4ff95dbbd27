#include "ScriptedUserInterface.h"
#include "TestMain.h"

#include "app/frmHistory.h"
#include "history/CHistory.h"
#include "platform/txSupport.h"

#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {

// The controls of frmHistory.ui, by their design names.
template <typename T> T *control(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("frmHistory has no %s", name);
    return found;
}
QListWidget *lstHistory(QWidget *dialog)
{
    return control<QListWidget>(dialog, "lstHistory");
}
QPushButton *cmdOk(QWidget *dialog)
{
    return control<QPushButton>(dialog, "cmdOk");
}
QPushButton *cmdCancel(QWidget *dialog)
{
    return control<QPushButton>(dialog, "cmdCancel");
}
QFrame *shpBack(QWidget *dialog)
{
    return control<QFrame>(dialog, "shpBack");
}

// Waits for the history dialog to be shown modally, then lets the action drive it. A
// dialog the action leaves open is cancelled later, so a fault cannot hang the test. The
// polling stops with its context, so it cannot reach into a later test.
void whenDialogShown(QObject *context, std::function<void(frmHistory *)> action,
                     int triesLeft = 300)
{
    QTimer::singleShot(10, context, [context, action, triesLeft] {
        auto *dialog = qobject_cast<frmHistory *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            action(dialog);
            QTimer::singleShot(3000, dialog, [dialog] {
                if (dialog->isVisible()) {
                    qWarning("history dialog left open");
                    dialog->reject();
                }
            });
            return;
        }
        if (triesLeft > 0)
            whenDialogShown(context, action, triesLeft - 1);
    });
}

// The widgets that Tab visits, in order, starting at the first.
QList<QWidget *> tabChain(QWidget *first)
{
    QList<QWidget *> chain;
    QWidget *w = first;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
        w = w->nextInFocusChain();
    } while (w && w != first);
    return chain;
}

} // namespace

class tst_frmHistory : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_ui.clear(); }

    void entriesListed();
    void dialogLayout();
    void oneBackgroundColour();
    void emptyHistoryShowsNote();
    void pick_data();
    void pick();
    void sameEntryStillSignalsChange();
    void secondOpeningStartsAfresh();

private:
    ScriptedUserInterface m_ui;
};

void tst_frmHistory::entriesListed()
{
    frmHistory dialog({"first", "second", "third"});
    QListWidget *list = lstHistory(&dialog);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("first"));
    QCOMPARE(list->item(2)->text(), QStringLiteral("third"));
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().first(), list->item(0));
    QCOMPARE(dialog.selectedEntry(), QStringLiteral("first"));

    frmHistory empty;
    QCOMPARE(lstHistory(&empty)->count(), 0);
    QVERIFY(empty.selectedEntry().isEmpty());
}

void tst_frmHistory::dialogLayout()
{
    frmHistory dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Linkwright :: History"));
    QCOMPARE(dialog.minimumSize(), QSize(401, 253));
    QCOMPARE(dialog.maximumSize(), QSize(401, 253));
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    QCOMPARE(dialog.font().family(), programFont().family());
    QCOMPARE(lstHistory(&dialog)->geometry(), QRect(8, 8, 385, 200));
    QCOMPARE(lstHistory(&dialog)->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(cmdOk(&dialog)->geometry(), QRect(200, 216, 93, 29));
    // As Qt's own boxes spell it.
    QCOMPARE(cmdOk(&dialog)->text(), QStringLiteral("OK"));
    QCOMPARE(cmdOk(&dialog)->accessibleName(), QStringLiteral("OK"));
    QVERIFY(cmdOk(&dialog)->isDefault());
    QCOMPARE(cmdCancel(&dialog)->geometry(), QRect(300, 216, 93, 29));
    QCOMPARE(cmdCancel(&dialog)->text(), QStringLiteral("Cancel"));
    QCOMPARE(shpBack(&dialog)->geometry(), QRect(-4, -8, 149, 265));
    QCOMPARE(shpBack(&dialog)->focusPolicy(), Qt::NoFocus);
    // Behind the list: earlier among the children is lower in the stack.
    const QObjectList children = dialog.children();
    QVERIFY(children.indexOf(shpBack(&dialog)) < children.indexOf(lstHistory(&dialog)));
    QCOMPARE(tabChain(lstHistory(&dialog)),
             (QList<QWidget *>{lstHistory(&dialog), cmdOk(&dialog), cmdCancel(&dialog)}));
    // No icon: the program's own icon must not show up here.
    const QImage icon = dialog.windowIcon().pixmap(16, 16).toImage();
    QVERIFY(!icon.isNull());
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            QCOMPARE(qAlpha(icon.pixel(x, y)), 0);
}

// Around the list and the buttons the dialog is one colour: the band behind the list, its
// left edge and the bottom row are the same as the rest.
void tst_frmHistory::oneBackgroundColour()
{
    frmHistory dialog({"first"});
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    const QRgb background = shot.pixel(398, 4); // right of the list, outside the band
    for (const QPoint &at : {QPoint(2, 4), QPoint(4, 230), QPoint(140, 250), QPoint(160, 230),
                             QPoint(2, 250), QPoint(398, 250), QPoint(196, 212)})
        QVERIFY2(shot.pixel(at) == background, qPrintable(QStringLiteral("%1,%2: %3 against %4")
                                                              .arg(at.x())
                                                              .arg(at.y())
                                                              .arg(shot.pixel(at), 8, 16)
                                                              .arg(background, 8, 16)));
}

void tst_frmHistory::emptyHistoryShowsNote()
{
    QObject guard;
    CHistory history(m_ui);
    QLineEdit field(QStringLiteral("typed"));
    bool dialogOpened = false;
    whenDialogShown(&guard, [&](frmHistory *dialog) {
        dialogOpened = true;
        dialog->reject();
    });
    QVERIFY(!ShowHistoryDialog(history, &field, m_ui, nullptr));
    QCOMPARE(m_ui.messageTexts(), QStringList{"History empty."});
    QCOMPARE(m_ui.messages().first().style, 64);
    QCOMPARE(m_ui.messages().first().caption, QStringLiteral("Tarvix - Linkwright"));
    QCOMPARE(field.text(), QStringLiteral("typed"));
    QTest::qWait(50);
    QVERIFY(!dialogOpened);
}

void tst_frmHistory::pick_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("picked");
    QTest::newRow("Ok click") << "ok" << 1 << true;
    QTest::newRow("Enter") << "enter" << 2 << true;
    QTest::newRow("double click") << "double click" << 1 << true;
    QTest::newRow("Ok on first item") << "ok" << 0 << true;
    QTest::newRow("Cancel click") << "cancel" << 1 << false;
    QTest::newRow("Esc") << "esc" << 1 << false;
    QTest::newRow("close box") << "close" << 1 << false;
}

void tst_frmHistory::pick()
{
    QObject guard;
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(bool, picked);
    const QStringList entries{"one@example.org", "two@example.org", "three@example.org"};
    CHistory history(m_ui);
    for (const QString &entry : entries)
        history.Add(entry);

    QWidget window;
    auto *field = new QLineEdit(QStringLiteral("typed"), &window);
    auto *other = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();

    bool firstSelected = false;
    bool hiddenButAlive = false;
    whenDialogShown(&guard, [&](frmHistory *dialog) {
        QListWidget *list = lstHistory(dialog);
        firstSelected = list->selectedItems().size() == 1 && list->item(0)->isSelected();
        const QRect itemRect = list->visualItemRect(list->item(row));
        if (action == QLatin1String("double click")) {
            // What a double click delivers: press and release, then the double click.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
            return;
        }
        list->setCurrentRow(row);
        if (action == QLatin1String("ok"))
            QTest::mouseClick(cmdOk(dialog), Qt::LeftButton);
        else if (action == QLatin1String("enter"))
            QTest::keyClick(list, Qt::Key_Return);
        else if (action == QLatin1String("cancel"))
            QTest::mouseClick(cmdCancel(dialog), Qt::LeftButton);
        else if (action == QLatin1String("esc"))
            QTest::keyClick(list, Qt::Key_Escape);
        else if (action == QLatin1String("close")) {
            QVERIFY(!dialog->close()); // refused: the dialog only hides
            hiddenButAlive = !dialog->isVisible();
        }
    });
    const bool result = ShowHistoryDialog(history, field, m_ui, nullptr);

    QVERIFY(firstSelected);
    QCOMPARE(result, picked);
    QCOMPARE(field->text(), picked ? entries.at(row) : QStringLiteral("typed"));
    // The focus the window gives back once it is active again.
    QCOMPARE(window.focusWidget(), picked ? field : other);
    if (action == QLatin1String("close"))
        QVERIFY(hiddenButAlive);
    QVERIFY(m_ui.records.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_frmHistory::sameEntryStillSignalsChange()
{
    QObject guard;
    CHistory history(m_ui);
    history.Add(QStringLiteral("same"));
    QLineEdit field(QStringLiteral("same"));
    QSignalSpy changes(&field, &QLineEdit::textChanged);
    whenDialogShown(&guard, [](frmHistory *dialog) { cmdOk(dialog)->click(); });
    QVERIFY(ShowHistoryDialog(history, &field, m_ui, nullptr));
    QCOMPARE(field.text(), QStringLiteral("same"));
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).toString(), QString());
    QCOMPARE(changes.at(1).at(0).toString(), QStringLiteral("same"));
}

void tst_frmHistory::secondOpeningStartsAfresh()
{
    QObject guard;
    CHistory history(m_ui);
    history.Add(QStringLiteral("one"));
    history.Add(QStringLiteral("two"));
    QLineEdit field;
    whenDialogShown(&guard, [](frmHistory *dialog) { cmdOk(dialog)->click(); });
    QVERIFY(ShowHistoryDialog(history, &field, m_ui, nullptr));
    QCOMPARE(field.text(), QStringLiteral("one"));

    field.setText(QStringLiteral("typed"));
    bool okAtStart = true;
    int itemsAtStart = 0;
    whenDialogShown(&guard, [&](frmHistory *dialog) {
        okAtStart = dialog->result() == QDialog::Accepted;
        itemsAtStart = lstHistory(dialog)->count();
        lstHistory(dialog)->setCurrentRow(1);
        cmdCancel(dialog)->click();
    });
    QVERIFY(!ShowHistoryDialog(history, &field, m_ui, nullptr));
    QVERIFY(!okAtStart);
    QCOMPARE(itemsAtStart, 2);
    QCOMPARE(field.text(), QStringLiteral("typed"));
}

LW_TEST_MAIN(tst_frmHistory)
#include "tst_frmHistory.moc"
