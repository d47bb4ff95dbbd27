/*
 * Runs Qt Test cases against the main window frmMain and against the texts and boxes that go with
 * it. Most cases build a fresh Window, whose form talks to a scripted user interface, put it into
 * a state by setting fields, options or IsBusy, and then read the widgets back. The kDesign table
 * is the shared reference for positions, captions and mnemonics, and its names are the object
 * names by which controls are found. Cases that depend on stored settings clear them, write what
 * they need before the form is constructed, and clear them again through a scope guard. Real modal
 * boxes appear only in the last case, which inspects them from a timer.
 */
#include "ScriptedUserInterface.h"
#include "StopRequests.h"
#include "StoredState.h"
#include "TestMain.h"

#include "app/Accessibility.h"
#include "app/QtUserInterface.h"
#include "app/ShortcutOpener.h"
#include "app/Translations.h"
#include "app/frmMain.h"
#include "common/HttpRequest.h"
#include "common/MessageBoxes.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "links/LinkSet.h"
#include "platform/PlatformError.h"
#include "platform/ReadFile.h"
#include "service/BrowserSignIn.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// One main window together with the user interface it talks to. The arrow reaches the form, as in
// w->txtEMail, while the dot reaches the fixture itself, as in w.ui.records or w.control(name).
struct Window
{
    // Declared before form because members are constructed in order and destroyed in reverse: the
    // form receives this object in its constructor and is gone before it.
    ScriptedUserInterface ui;
    std::unique_ptr<frmMain> form = std::make_unique<frmMain>(ui);
    frmMain *operator->() const { return form.get(); }
    // Looks a child up by its object name. An unknown name ends the whole run through qFatal
    // instead of returning null, so callers use the result without a check and a misspelt table
    // row cannot pass unnoticed.
    QWidget *control(const QString &name) const
    {
        auto *w = form->findChild<QWidget *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
};

// The window's design: control, left, top, width, height, caption (with its mnemonic).
struct DesignRow
{
    // The object name of the control, also used as the test row's name and in failure messages.
    const char *name;
    // Pixels relative to the window's client area at a 9 point font. The larger font test
    // multiplies them by points / 9.
    int x, y, w, h;
    // Null for edit fields and separators, so readers must test it before they convert it to a
    // string.
    const char *caption;
};
// The boxes fit a client area of 409 by 269: cmdCancel ends at 320 + 81 = 401 and at 232 + 29 =
// 261, which leaves 8 pixels on both sides. A control added to the window is not covered by the
// table-driven tests until it has a row here.
const DesignRow kDesign[] = {
    {"lblTag_0", 12, 11, 34, 14, "&E-Mail:"},
    {"txtEMail", 76, 8, 297, 21, nullptr},
    {"cmdEMailHistory", 376, 8, 25, 21, "H!"},
    {"lblTag_1", 12, 39, 55, 14, "&Password:"},
    {"txtPassword", 76, 36, 297, 21, nullptr},
    {"optCreateWhat_0", 12, 64, 97, 17, "Create &folder"},
    {"hzsSeparator_0", 120, 72, 277, 2, nullptr},
    {"lblTag_2", 32, 91, 88, 14, "Create folder &in:"},
    {"txtCreateFolderIn", 136, 88, 209, 21, nullptr},
    {"cmdBrowseFolder", 348, 88, 25, 21, "..."},
    {"cmdCreateFolderInHistory", 376, 88, 25, 21, "H!"},
    {"lblTag_3", 32, 119, 71, 14, "Folder &name:"},
    {"txtFolderName", 136, 116, 237, 21, nullptr},
    {"cmdFolderNameHistory", 376, 116, 25, 21, "H!"},
    {"optCreateWhat_1", 12, 144, 117, 17, "Create &HTML file"},
    {"hzsSeparator_1", 136, 152, 261, 2, nullptr},
    {"lblTag_4", 32, 171, 55, 14, "Fi&le name:"},
    {"txtFileName", 136, 168, 209, 21, nullptr},
    {"cmdBrowseFile", 348, 168, 25, 21, "..."},
    {"cmdFileNameHistory", 376, 168, 25, 21, "H!"},
    {"lblTag_5", 32, 199, 71, 14, "&Group name:"},
    {"txtGroupName", 136, 196, 237, 21, nullptr},
    {"cmdGroupNameHistory", 376, 196, 25, 21, "H!"},
    {"cmdProxy", 8, 232, 81, 29, "P&roxy..."},
    {"cmdSignIn", 96, 232, 81, 29, "&Sign-in..."},
    {"cmdCreate", 232, 232, 81, 29, "&Create"},
    {"cmdCancel", 320, 232, 81, 29, "E&xit"},
};

// The situations that controlStates checks. They travel through an int test column and are cast
// back. IdleBrowser selects the folder option just as IdleFolder does; the two differ in the
// stored sign-in method and in the emptied e-mail and password.
enum State { Busy, IdleFolder, IdleHtml, IdleBrowser };

// Fills the fields of both output groups, so the rule for the Create button holds whichever option
// is selected. Setting the text from code also works on the two read-only path fields, which a
// user cannot type into.
void fillAll(frmMain *form)
{
    form->txtEMail->setText(QStringLiteral("a@b.c"));
    form->txtPassword->setText(QStringLiteral("pw"));
    form->txtCreateFolderIn->setText(QStringLiteral("/tmp"));
    form->txtFolderName->setText(QStringLiteral("Links"));
    form->txtFileName->setText(QStringLiteral("/tmp/b.html"));
    form->txtGroupName->setText(QStringLiteral("Tumblr"));
}

// Stores the sign-in method for a window that is built afterwards. In controlStates 1 stands for
// signing in with the browser and 0 for e-mail and password.
void useSignInMethod(int method)
{
    SettingsStore store;
    Settings::write(store, Settings::SignInMethod, method);
    store.sync();
}

// Selects the option first and sets the busy flag second. A busy window disables both options, and
// click() on a disabled button does nothing, so the reverse order could leave the wrong group
// selected. The refresh at the end applies the flag to the controls.
void enterState(frmMain *form, State state)
{
    form->optCreateWhat[state == IdleHtml ? 1 : 0]->click();
    form->IsBusy = state == Busy;
    form->RefreshControlStates();
}

// One text the user would see, made afresh, so that it is made under the translation in force.
using MakeText = std::function<QString()>;

} // namespace

// Lets a function travel through a QTest data column. The macro specialises a Qt template, so it
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MakeText)

class tst_frmMain : public QObject
{
    Q_OBJECT

private slots:
    // Every part of every box is plain text, whatever its source.
    void boxesShowPlainText_data();
    void boxesShowPlainText();
    void initTestCase() { installAccessibleSeparators(); } // as the program's start-up does
    void window();
    void geometry_data();
    void geometry();
    void followsALargerDesktopFont_data();
    void followsALargerDesktopFont();
    void tabOrder_data();
    void tabOrder();
    void accessibility();
    void speaksGerman();
    void messagesSpeakGerman_data();
    void messagesSpeakGerman();
    void mnemonics_data();
    void mnemonics();
    void controlStates_data();
    void controlStates();
    void createRule_data();
    void createRule();
    // A screen reader's Toggle checks the option without a click: the fields follow it.
    void optionWithoutClick_data();
    void optionWithoutClick();
    void disabledFieldsKeepTheirText();
    void tabSelectsWholeText();
    void keys_data();
    void keys();
    void enterPressesCreateOnlyWhenEnabled();
    void closeWhileBusyIsACancel_data();
    void closeWhileBusyIsACancel();
    void exitWhileIdleCloses();
};

// Checks what a freshly built window shows before anyone touches it: title, fixed size, title bar
// buttons, icon, font and the initial state of its fields.
void tst_frmMain::window()
{
    Window w;
    QCOMPARE(w->windowTitle(), QStringLiteral("Linkwright"));
    QCOMPARE(w->size(), QSize(409, 269));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!w->windowIcon().isNull());
    for (int size : {16, 32}) { // the program's own pictures, as drawn
        const QImage drawn(QStringLiteral(":/icons/A_MAIN-%1.png").arg(size));
        QVERIFY(!drawn.isNull());
        // Two QImages with different formats do not compare equal, so both sides are brought to
        // one format. In the premultiplied one, fully transparent pixels also lose whatever colour
        // they carried.
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        QCOMPARE(w->windowIcon().pixmap(size, size).toImage().convertToFormat(premultiplied),
                 drawn.convertToFormat(premultiplied));
    }
    // Either family is accepted, so the test does not depend on which of the two the desktop
    // provides.
    QVERIFY(QStringList({"Tahoma", "DejaVu Sans Condensed"}).contains(w->font().family()));
    QCOMPARE(w->font().pointSize(), 9);
    QVERIFY(w->optCreateWhat[0]->isChecked());
    QCOMPARE(w->txtPassword->echoMode(), QLineEdit::Password);
    // The style is asked with the widget itself as argument, so a setting that applies to this one
    // field is taken into account.
    QCOMPARE(w->txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                w->txtPassword),
             int('*'));
    QVERIFY(w->txtCreateFolderIn->isReadOnly());
    QVERIFY(w->txtFileName->isReadOnly());
    QVERIFY(!w->txtFolderName->isReadOnly());
    // The read-only path field is painted with the button colour instead of the usual white of an
    // edit field.
    QCOMPARE(w->txtFileName->palette().color(QPalette::Base),
             w->txtFileName->palette().color(QPalette::Button));
    QVERIFY(w->cmdCreate->isDefault());
    for (QPushButton *b : {w->cmdEMailHistory, w->cmdCreateFolderInHistory, w->cmdFolderNameHistory,
                           w->cmdFileNameHistory, w->cmdGroupNameHistory})
        QCOMPARE(b->toolTip(), QStringLiteral(" History "));
}

// Makes one test row per control, so a failure names the control and the others are still checked.
void tst_frmMain::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QString>("caption");
    for (const DesignRow &row : kDesign)
        QTest::newRow(row.name) << QString::fromLatin1(row.name)
                                << QRect(row.x, row.y, row.w, row.h)
                                << (row.caption ? QString::fromUtf8(row.caption) : QString());
}

// Compares one control's caption and box with its design row at the normal font. Edit fields,
// buttons and separators must match exactly, while labels and options may be wider than designed.
void tst_frmMain::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, box);
    QFETCH(QString, caption);
    Window w;
    QWidget *control = w.control(name);
    const QRect actual = control->geometry();
    QString text;
    // QLabel and QAbstractButton share no text() of their own, hence two casts. For other controls
    // the text stays null, which equals the null caption of their rows.
    if (auto *label = qobject_cast<QLabel *>(control))
        text = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        text = button->text();
    QCOMPARE(text, caption);

    // These captions stand on the bare window with free space to their right, so a wider font may
    // stretch them. The remaining controls have a fixed box.
    const bool mayWiden =
        name.startsWith(QLatin1String("lblTag")) || name.startsWith(QLatin1String("optCreateWhat"));
    if (!mayWiden) {
        QCOMPARE(actual, box);
        // The ampersand is removed because it marks the mnemonic and is not drawn. Four pixels are
        // kept for the frame: "Create" must fit in 81 - 4 = 77 pixels, and "H!" in 25 - 4 = 21.
        if (auto *button = qobject_cast<QPushButton *>(control))
            QVERIFY(
                button->fontMetrics().horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) +
                    4 <=
                box.width());
        return;
    }
    // Captions keep their left, top and height and may only grow to the right, enough
    // to show the whole text.
    QCOMPARE(actual.topLeft(), box.topLeft());
    QCOMPARE(actual.height(), box.height());
    QVERIFY(actual.width() >= box.width());
    QVERIFY2(actual.width() >= control->sizeHint().width(), "caption clipped");
}

void tst_frmMain::followsALargerDesktopFont_data()
{
    QTest::addColumn<qreal>("points"); // the desktop's font
    QTest::newRow("12 pt") << 12.0;
    QTest::newRow("16 pt") << 16.0;
    QTest::newRow("20 pt") << 20.0;
}

// Builds the window under a larger application font and checks that it grows in proportion, with
// nothing cut off and no two controls overlapping.
void tst_frmMain::followsALargerDesktopFont()
{
    QFETCH(qreal, points);
    const QFont desktop = QApplication::font();
    // Set up before the font changes. A failing QCOMPARE or QVERIFY returns from the function at
    // once, and without the guard the larger font would leak into the tests that follow.
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    QFont larger = desktop;
    larger.setPointSizeF(points);
    QApplication::setFont(larger);

    Window w;
    // The design is drawn for 9 points. At 12 points the scale is 1.333, so the window measures
    // 409 * 1.333 = 545 by 269 * 1.333 = 359 pixels after rounding.
    const qreal scale = points / 9;
    QCOMPARE(w->font().pointSizeF(), points);
    QCOMPARE(w->size(), QSize(qRound(409 * scale), qRound(269 * scale)));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    const QRect client(QPoint(0, 0), w->size());
    QList<QPair<QString, QRect>> boxes;
    for (const DesignRow &row : kDesign) {
        const QString name = QString::fromLatin1(row.name);
        QWidget *control = w.control(name);
        const QRect actual = control->geometry();
        QVERIFY2(client.contains(actual), row.name);
        // Position and size are rounded separately, and the form must round the same way for the
        // exact comparison below. At 16 points cmdCreate starts at 232 * 16 / 9 = 412.4, so 412,
        // and its height of 29 becomes 51.6, so 52.
        const QRect design(qRound(row.x * scale), qRound(row.y * scale), qRound(row.w * scale),
                           qRound(row.h * scale));
        // Captions take the size that their text needs, so only the left edge and the vertical
        // centre are tied to the design.
        if (qobject_cast<QLabel *>(control) || qobject_cast<QRadioButton *>(control)) {
            // Nothing of a caption is cut off, and it stays where the design has it.
            QVERIFY2(actual.width() >= control->sizeHint().width(), row.name);
            QVERIFY2(actual.height() >= control->sizeHint().height(), row.name);
            QCOMPARE(actual.left(), design.left());
            // A caption may be taller than its scaled box as long as it grows evenly up and down.
            // One pixel is allowed because both the scaling and center() round to whole pixels.
            QVERIFY(qAbs(actual.center().y() - design.center().y()) <= 1);
        } else {
            QCOMPARE(actual, design);
        }
        if (auto *button = qobject_cast<QPushButton *>(control))
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text().remove('&')) + 4 <=
                         actual.width(),
                     row.name);
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            QVERIFY2(edit->sizeHint().height() <= actual.height(), row.name);
        // Kept for the pairwise check below, which matters most for widened captions: lblTag_2
        // ends at 32 + 88 = 120 and its field starts at 136, so it has 16 design pixels to grow
        // into.
        boxes.append({name, actual});
    }
    // No control runs into another.
    for (qsizetype i = 0; i < boxes.size(); ++i)
        for (qsizetype j = i + 1; j < boxes.size(); ++j)
            QVERIFY2(!boxes[i].second.intersects(boxes[j].second),
                     qPrintable(boxes[i].first + QLatin1String(" / ") + boxes[j].first));
}

void tst_frmMain::tabOrder_data()
{
    QTest::addColumn<OutputKind>("output");
    // Starts with the control after txtPassword and ends with txtPassword itself, which makes 13
    // steps for either option.
    QTest::addColumn<QStringList>("forward"); // Tab from txtPassword round to it again
    // Only the selected option is a tab stop; the other group's fields are disabled.
    QTest::newRow("Create folder")
        << OutputKind::ShortcutFolder << QStringList{"optCreateWhat_0", "txtCreateFolderIn",
                                                     "cmdBrowseFolder", "cmdCreateFolderInHistory",
                                                     "txtFolderName",   "cmdFolderNameHistory",
                                                     "cmdProxy",        "cmdSignIn",
                                                     "cmdCreate",       "cmdCancel",
                                                     "txtEMail",        "cmdEMailHistory",
                                                     "txtPassword"};
    QTest::newRow("Create HTML file")
        << OutputKind::BookmarkFile
        << QStringList{"optCreateWhat_1",    "txtFileName",  "cmdBrowseFile",
                       "cmdFileNameHistory", "txtGroupName", "cmdGroupNameHistory",
                       "cmdProxy",           "cmdSignIn",    "cmdCreate",
                       "cmdCancel",          "txtEMail",     "cmdEMailHistory",
                       "txtPassword"};
}

// Walks the window with Tab and then with Shift+Tab, and compares the names of the focused
// controls with the expected ring. It then moves the selection with an arrow key and checks that
// the tab stop went along.
void tst_frmMain::tabOrder()
{
    QFETCH(OutputKind, output);
    QFETCH(QStringList, forward);
    // A start with the option stored, as the user meets it.
    forgetStoredState();
    // Clears the stored option even when a check fails half-way, since a later window would
    // otherwise start with it.
    const auto forget = qScopeGuard([] { forgetStoredState(); });
    {
        SettingsStore store;
        store.write(QString(), QStringLiteral("Save What Index"), outputKindNumber(output));
        store.sync();
    }
    Window w;
    QVERIFY(w->outputOption(output)->isChecked());
    // With empty fields cmdCreate would be disabled and drop out of the tab order, and the
    // expected lists contain it.
    fillAll(w.form.get());
    w->show();
    // Focus and key handling need an active window; before that, focusWidget() may still be null.
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w->txtPassword->setFocus();

    // Sends each key to whichever control has the focus at that moment, as a keyboard would, and
    // records the object name of the control that has it afterwards.
    const auto walk = [](Qt::Key key, int steps) {
        QStringList seen;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            seen << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                 : QStringLiteral("(none)"));
        }
        return seen;
    };
    QCOMPARE(walk(Qt::Key_Tab, int(forward.size())), forward);

    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());
    // Turns the forward list into the backward one. Reversed, it begins with txtPassword, which is
    // the start and not a step, so that entry goes to the end: the walk runs from cmdEMailHistory
    // back to the selected option and then to txtPassword.
    backward.removeFirst();
    backward << QStringLiteral("txtPassword");
    QCOMPARE(walk(Qt::Key_Backtab, int(backward.size())), backward);

    // Arrows move within the pair as usual; the tab stop follows the selection.
    const bool folder = output == OutputKind::ShortcutFolder;
    // Down leads from the folder option to the HTML option, and Up leads back, so the key depends
    // on the starting option.
    w->outputOption(output)->setFocus();
    QTest::keyClick(w->outputOption(output), folder ? Qt::Key_Down : Qt::Key_Up);
    QRadioButton *other =
        w->outputOption(folder ? OutputKind::BookmarkFile : OutputKind::ShortcutFolder);
    QCOMPARE(QApplication::focusWidget(), other);
    QVERIFY(other->isChecked());
    QCOMPARE(w->txtFileName->isEnabled(), folder); // the states followed the selection
    w->txtPassword->setFocus();
    QTest::keyClick(w->txtPassword, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), other);
}

// Checks what a screen reader is told about the controls: names, roles, and the read-only state of
// the path fields.
void tst_frmMain::accessibility()
{
    Window w;
    const QList<QLineEdit *> fields{w->txtEMail,      w->txtPassword, w->txtCreateFolderIn,
                                    w->txtFolderName, w->txtFileName, w->txtGroupName};
    // Labels and fields are paired by index. The buddy link is also what lets a label's Alt+letter
    // move the focus into its field.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(w->lblTag[i]->buddy(), fields[i]);
    for (const DesignRow &row : kDesign) {
        QWidget *control = w.control(QString::fromLatin1(row.name));
        // QLabel derives from QFrame, so the second cast keeps the labels in the check and skips
        // just the separator lines.
        if (qobject_cast<QFrame *>(control) && !qobject_cast<QLabel *>(control))
            continue; // separator lines are decoration
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(item && !item->text(QAccessible::Name).isEmpty(), row.name);
    }
    const auto role = [](QWidget *widget) {
        return QAccessible::queryAccessibleInterface(widget)->role();
    };
    QCOMPARE(role(w->txtEMail), QAccessible::EditableText);
    QCOMPARE(role(w->cmdCreate), QAccessible::PushButton);
    QCOMPARE(role(w->optCreateWhat[1]), QAccessible::RadioButton);
    QCOMPARE(role(w->hzsSeparator[0]), QAccessible::Separator);
    QCOMPARE(role(w.form.get()), QAccessible::Window);
    // The path fields are filled through their browse buttons. They must be announced as
    // read-only, yet their content must still be readable through the text interface.
    for (QLineEdit *path : {w->txtCreateFolderIn, w->txtFileName}) {
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(path);
        QVERIFY(item->state().readOnly && !item->state().editable);
        path->setText(QStringLiteral("/tmp/x"));
        QCOMPARE(item->textInterface()->text(0, item->textInterface()->characterCount()),
                 QStringLiteral("/tmp/x"));
    }
    QVERIFY(QAccessible::queryAccessibleInterface(w->txtFolderName)->state().editable);
    // The button's caption is "H!", which says nothing when read aloud, so its accessible name has
    // to differ from the caption.
    QCOMPARE(QAccessible::queryAccessibleInterface(w->cmdEMailHistory)->text(QAccessible::Name),
             QStringLiteral("E-Mail history"));
}

// Builds one window while the German translation is in force and another after it has gone. The
// window reads its captions during construction, so the order of the translation object and the
// window matters.
void tst_frmMain::speaksGerman()
{
    {
        const ProgramTranslations german{QLocale(QStringLiteral("de_DE"))};
        Window w;
        QCOMPARE(w->lblTag[1]->text(), QStringLiteral("&Passwort:"));
        QCOMPARE(w->optCreateWhat[1]->text(), QStringLiteral("&HTML-Datei anlegen"));
        QCOMPARE(w->cmdCancel->text(), QStringLiteral("&Beenden"));
        // Qt's own texts too: the standard buttons of every box and the file picker.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // Qt may place a mnemonic in its standard button texts, so the ampersand is removed before
        // the comparison.
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'),
                 QStringLiteral("Abbrechen"));
        QFileDialog picker;
        // A native picker would take its labels from the desktop; Qt's own dialog takes them from
        // Qt's translation, which is what is tested here.
        picker.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(picker.labelText(QFileDialog::FileType), QStringLiteral("Dateien des Typs:"));
        // Still a caption that fits, and separators right of the longer options.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(w->optCreateWhat[i]->width() >= w->optCreateWhat[i]->sizeHint().width());
            // German captions are longer and widen the option, so the separator has to start
            // further right than in the design.
            QVERIFY(w->hzsSeparator[i]->x() > w->optCreateWhat[i]->geometry().right());
        }
    }
    // Gone with the translations: English, byte for byte.
    Window w;
    QCOMPARE(w->lblTag[1]->text(), QStringLiteral("&Password:"));
}

void tst_frmMain::messagesSpeakGerman_data()
{
    QTest::addColumn<MakeText>("make");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    // The sign-in's texts are constants made before main(), so before any translation.
    QTest::newRow("browser sign-in without a key")
        << MakeText([] {
               ScriptedUserInterface ui;
               BrowserAccessToken(
                   ui, MessageBoxes(ui, nullptr), [] { return false; }, 1000);
               // value(0) gives an empty string when no message was shown, so a missing message
               // appears as a failed comparison and not as an index out of range.
               return ui.messageTexts().value(0);
           })
        << "Sign-in in the browser needs the application key and secret."
        << QStringLiteral("Die Anmeldung im Browser braucht den Anwendungsschlüssel und das "
                          "Anwendungsgeheimnis.");
    QTest::newRow("shortcut file missing")
        << MakeText([] {
               ScriptedUserInterface ui;
               OpenShortcuts({QStringLiteral("/nonexistent/a.URL")}, ui);
               return ui.messageTexts().value(0);
           })
        << "/nonexistent/a.URL\r\n\r\nCan't find this shortcut file."
        << QStringLiteral(
               "/nonexistent/a.URL\r\n\r\nDiese Verknüpfungsdatei wurde nicht gefunden.");
    QTest::newRow("link-set file")
        << MakeText([] {
               LinkSet set;
               LinkSetError error;
               parseLinkSet("[Links]\n", set, error);
               return linkSetErrorMessage(QStringLiteral("/a.linkset"), error);
           })
        << "/a.linkset\r\n\r\nLine 1: Unknown section [Links]. The sections are [Account], "
           "[Administered], [Public] and [Private]."
        << "/a.linkset\r\n\r\nZeile 1: Unbekannter Abschnitt [Links]. Die Abschnitte sind "
           "[Account], [Administered], [Public] und [Private].";
    QTest::newRow("transfer cancelled") << MakeText([] {
        // A local server that listens on a free port but does not answer. The cancel callback
        // returns true from its first call, so the request ends as cancelled and not with a
        // response.
        QTcpServer silent;
        silent.listen(QHostAddress::LocalHost);
        HttpRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())),
                            10000);
        request.setUserAgent(QStringLiteral("tst_frmMain"));
        return request.send("GET", QByteArray(), QString(), [] { return true; }).detail;
    }) << "The transfer was cancelled." << QStringLiteral("Die Übertragung wurde abgebrochen.");
    QTest::newRow("platform error")
        << MakeText([] {
               const QTemporaryDir dir;
               try {
                   readFile(dir.path(), 1024);
               } catch (const PlatformError &e) {
                   // The temporary folder has a different name in each run, so its path is
                   // replaced by DIR to match the fixed expected text.
                   return QString(e.detail()).replace(dir.path(), QStringLiteral("DIR"));
               }
               return QString();
           })
        << "Cannot read \"DIR\": it is a folder"
        << QStringLiteral("„DIR“ kann nicht gelesen werden: Es ist ein Ordner");
    QTest::newRow("settings") << MakeText(cantSaveSettingsMessage) << "Can't save settings."
                              << QStringLiteral(
                                     "Die Einstellungen können nicht gespeichert werden.");
}

// Makes the same text twice, first in German and then after the translation object is gone. A text
// that was cached on the first call would still be German on the second and fail.
void tst_frmMain::messagesSpeakGerman()
{
    QFETCH(MakeText, make);
    QFETCH(QString, english);
    QFETCH(QString, german);
    {
        const ProgramTranslations translations{QLocale(QStringLiteral("de_DE"))};
        QCOMPARE(make(), german);
    }
    QCOMPARE(make(), english);
}

void tst_frmMain::mnemonics_data()
{
    QTest::addColumn<QString>("key");
    // The option is chosen so that the target starts in the right state: a field's row selects its
    // own group, because a disabled field cannot take the focus, while an option's row selects the
    // opposite option so that the key has something to change.
    QTest::addColumn<int>("option");      // the output selected before the key
    QTest::addColumn<QString>("focused"); // the control the Alt+key leaves with the focus
    QTest::newRow("E-Mail") << "E" << 0 << "txtEMail";
    QTest::newRow("Password") << "P" << 0 << "txtPassword";
    QTest::newRow("Create folder in") << "I" << 0 << "txtCreateFolderIn";
    QTest::newRow("Folder name") << "N" << 0 << "txtFolderName";
    QTest::newRow("Create HTML file") << "H" << 0 << "optCreateWhat_1";
    QTest::newRow("Create folder") << "F" << 1 << "optCreateWhat_0";
    QTest::newRow("File name") << "L" << 1 << "txtFileName";
    QTest::newRow("Group name") << "G" << 1 << "txtGroupName";
}

// Presses Alt with one letter and checks which control gets the focus, then checks the captions of
// the design for missing or doubled letters.
void tst_frmMain::mnemonics()
{
    QFETCH(QString, key);
    QFETCH(int, option);
    QFETCH(QString, focused);
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w->optCreateWhat[option]->click();
    // The proxy button is not the target of any row, so finding the focus on the expected control
    // proves that the key moved it.
    w->cmdProxy->setFocus();
    QTest::keyClick(w.form.get(), key.at(0).toLatin1(), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), w.control(focused));
    // An option's letter selects it, with the fields of its group.
    if (auto *opt = qobject_cast<QRadioButton *>(w.control(focused)))
        QTRY_VERIFY(opt->isChecked() && w->optCreateWhat[option]->isEnabled() &&
                    (option == 0 ? w->txtFileName : w->txtFolderName)->isEnabled());

    // Every caption of the window has one, and no letter serves two.
    QSet<QChar> letters;
    // This reads the design table and not the widgets; geometry() is what ties the table's
    // captions to the real ones.
    for (const DesignRow &row : kDesign) {
        const QString caption = QString::fromUtf8(row.caption ? row.caption : "");
        const qsizetype amp = caption.indexOf(QLatin1Char('&'));
        if (caption.isEmpty() || caption == QLatin1String("H!") || caption == QLatin1String("..."))
            continue;
        // Guards the at() below, which needs an index inside the string. In "Fi&le name:" the
        // ampersand is at 2, so the letter is the one at 3, compared as L.
        QVERIFY2(amp >= 0 && amp + 1 < caption.size(), row.name);
        const QChar letter = caption.at(amp + 1).toUpper();
        QVERIFY2(!letters.contains(letter), row.name);
        letters.insert(letter);
    }
}

void tst_frmMain::controlStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    // name, busy, idle folder, idle HTML (all fields filled, so Create's rule holds), and
    // idle folder signing in with the browser (e-mail and password emptied: not needed)
    const struct
    {
        const char *name;
        // Whether the control is enabled in each of the four states. In the busy column only
        // cmdCancel is true, because it is the way to stop a run.
        bool busy, folder, html, browser;
    } table[] = {
        {"lblTag_0", false, true, true, false},
        {"txtEMail", false, true, true, false},
        {"cmdEMailHistory", false, true, true, false},
        {"lblTag_1", false, true, true, false},
        {"txtPassword", false, true, true, false},
        {"optCreateWhat_0", false, true, true, true},
        {"lblTag_2", false, true, false, true},
        {"txtCreateFolderIn", false, true, false, true},
        {"cmdBrowseFolder", false, true, false, true},
        {"cmdCreateFolderInHistory", false, true, false, true},
        {"lblTag_3", false, true, false, true},
        {"txtFolderName", false, true, false, true},
        {"cmdFolderNameHistory", false, true, false, true},
        {"optCreateWhat_1", false, true, true, true},
        {"lblTag_4", false, false, true, false},
        {"txtFileName", false, false, true, false},
        {"cmdBrowseFile", false, false, true, false},
        {"cmdFileNameHistory", false, false, true, false},
        {"lblTag_5", false, false, true, false},
        {"txtGroupName", false, false, true, false},
        {"cmdGroupNameHistory", false, false, true, false},
        {"cmdProxy", false, true, true, true},
        {"cmdSignIn", false, true, true, true},
        {"cmdCreate", false, true, true, true},
        {"cmdCancel", true, true, true, true},
    };
    // Each table row becomes four tests, one per state, named for example "html txtFileName".
    for (const auto &row : table) {
        QTest::addRow("busy %s", row.name) << int(Busy) << row.name << row.busy;
        QTest::addRow("folder %s", row.name) << int(IdleFolder) << row.name << row.folder;
        QTest::addRow("html %s", row.name) << int(IdleHtml) << row.name << row.html;
        QTest::addRow("browser %s", row.name) << int(IdleBrowser) << row.name << row.browser;
    }
}

// Brings a new window into one state and checks the enabled flag of one control.
void tst_frmMain::controlStates()
{
    QFETCH(int, state);
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    forgetStoredState();
    const auto forget = qScopeGuard([] { forgetStoredState(); });
    // Has to come before the window is constructed, since the test relies on the form finding the
    // stored method when it starts.
    useSignInMethod(state == IdleBrowser ? 1 : 0); // as a start finds it
    Window w;
    fillAll(w.form.get());
    // Create is expected to be enabled in this state, so emptying both fields proves that the
    // browser sign-in does not require them.
    if (state == IdleBrowser) {
        w->txtEMail->clear();
        w->txtPassword->clear();
    }
    enterState(w.form.get(), State(state));
    QCOMPARE(w.control(name)->isEnabled(), enabled);
    // The caption stays the same while busy, even though the button then cancels the run instead
    // of closing the window.
    if (name == QLatin1String("cmdCancel"))
        QCOMPARE(w->cmdCancel->text(), QStringLiteral("E&xit"));
}

// The rule wants a visible character in the e-mail, the password and both fields of the selected
// group. Three blanks count as empty, " y " counts as filled, and the fields of the other group
// have no influence either way.
void tst_frmMain::createRule_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<QStringList>("fields"); // e-mail, password, folder in, folder, file, group
    QTest::addColumn<bool>("enabled");
    const QString x = QStringLiteral("x");
    const QString blank = QStringLiteral("   ");
    QTest::newRow("folder all filled") << false << QStringList{x, x, x, x, "", ""} << true;
    QTest::newRow("folder name blanks") << false << QStringList{x, x, x, blank, "", ""} << false;
    QTest::newRow("folder one visible character")
        << false << QStringList{x, x, x, " y ", "", ""} << true;
    QTest::newRow("folder email blank") << false << QStringList{blank, x, x, x, "", ""} << false;
    QTest::newRow("folder password empty") << false << QStringList{x, "", x, x, "", ""} << false;
    QTest::newRow("folder, only HTML fields filled")
        << false << QStringList{x, x, "", "", x, x} << false;
    QTest::newRow("html all filled") << true << QStringList{x, x, "", "", x, x} << true;
    QTest::newRow("html group blanks") << true << QStringList{x, x, x, x, x, blank} << false;
    QTest::newRow("html, only folder fields filled")
        << true << QStringList{x, x, x, x, "", ""} << false;
}

void tst_frmMain::optionWithoutClick_data()
{
    QTest::addColumn<bool>("accessible"); // the accessible Toggle, else setChecked()
    QTest::newRow("accessible Toggle") << true;
    QTest::newRow("setChecked") << false;
}

// Selects the HTML option without a click event and expects the fields to follow. This fails if
// the form updates its controls from the clicked signal alone, because setChecked() emits toggled
// but not clicked.
void tst_frmMain::optionWithoutClick()
{
    QFETCH(bool, accessible);
    forgetStoredState();
    const auto forget = qScopeGuard([] { forgetStoredState(); });
    Window w;
    fillAll(w.form.get());
    // Starts from the folder option, so that selecting the HTML option is a real change and emits
    // a signal.
    enterState(w.form.get(), IdleFolder);
    QVERIFY(w->txtCreateFolderIn->isEnabled());
    QRadioButton *html = w->optCreateWhat[1];
    if (accessible) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(html);
        QVERIFY(node && node->actionInterface());
        QVERIFY(node->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    } else {
        html->setChecked(true);
    }
    QVERIFY(html->isChecked());
    QVERIFY(w->txtFileName->isEnabled());
    QVERIFY(w->txtGroupName->isEnabled());
    QVERIFY(!w->txtCreateFolderIn->isEnabled());
    QVERIFY(!w->txtFolderName->isEnabled());
}

// Writes six texts and checks the Create button against the rule. It also checks that the texts
// come back unchanged, blanks included.
void tst_frmMain::createRule()
{
    QFETCH(bool, html);
    QFETCH(QStringList, fields);
    QFETCH(bool, enabled);
    Window w;
    const QList<QLineEdit *> edits{w->txtEMail,      w->txtPassword, w->txtCreateFolderIn,
                                   w->txtFolderName, w->txtFileName, w->txtGroupName};
    w->optCreateWhat[html ? 1 : 0]->click();
    for (int i = 0; i < 6; ++i)
        edits[i]->setText(fields[i]); // each change refreshes the states
    QCOMPARE(w->cmdCreate->isEnabled(), enabled);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(edits[i]->text(), fields[i]); // the rule trims only for its test
}

// Switching the output disables the other group without clearing it, so switching back loses
// nothing. The label with index 3 belongs to the folder name and is disabled with its field.
void tst_frmMain::disabledFieldsKeepTheirText()
{
    Window w;
    fillAll(w.form.get());
    w->optCreateWhat[1]->click();
    QVERIFY(!w->txtFolderName->isEnabled());
    QCOMPARE(w->txtFolderName->text(), QStringLiteral("Links"));
    QVERIFY(!w->lblTag[3]->isEnabled());
}

// Entering a field with Tab or Shift+Tab selects its whole text, so that typing replaces it. The
// e-mail's history button lies between the two fields, which is why each direction takes two key
// presses.
void tst_frmMain::tabSelectsWholeText()
{
    Window w;
    fillAll(w.form.get());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w->txtEMail->setFocus();
    // Removes a selection that setFocus() may have made, so the one checked at the end comes from
    // Shift+Tab.
    w->txtEMail->deselect();
    QTest::keyClick(w->txtEMail, Qt::Key_Tab); // to the history button
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->txtPassword);
    QCOMPARE(w->txtPassword->selectedText(), QStringLiteral("pw"));
    QTest::keyClick(w->txtPassword, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w->txtEMail);
    QCOMPARE(w->txtEMail->selectedText(), QStringLiteral("a@b.c"));
}

// The about box answers to Shift+F1 with exactly that modifier; adding Ctrl or Alt, or leaving
// Shift out, must do nothing. Esc closes the idle window.
void tst_frmMain::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("about");
    QTest::addColumn<bool>("closes");
    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << false << false;
    QTest::newRow("Shift+F1") << int(Qt::Key_F1) << int(Qt::ShiftModifier) << true << false;
    QTest::newRow("Ctrl+Shift+F1")
        << int(Qt::Key_F1) << int(Qt::ShiftModifier | Qt::ControlModifier) << false << false;
    QTest::newRow("Alt+Shift+F1") << int(Qt::Key_F1) << int(Qt::ShiftModifier | Qt::AltModifier)
                                  << false << false;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << true;
}

void tst_frmMain::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, about);
    QFETCH(bool, closes);
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    // The window sees the key whichever control has the focus.
    w->txtFolderName->setFocus();
    QTest::keyClick(w->txtFolderName, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The scripted interface keeps a record of what it was asked to show, so a size of 0 also
    // proves that no other box appeared.
    QCOMPARE(w.ui.records.size(), about ? 1 : 0);
    if (about) {
        const auto &record = w.ui.records.first();
        QCOMPARE(record.kind, QStringLiteral("about"));
        QCOMPARE(record.caption, QStringLiteral("Tarvix - Linkwright"));
        QCOMPARE(record.extra, QStringLiteral("1.01.0010"));
        QCOMPARE(record.detail, QStringLiteral("Selvana"));
        QCOMPARE(record.text, QString());
    }
    QCOMPARE(w->isVisible(), !closes);
}

// Presses Return in an edit field twice. With empty fields the default button is disabled and must
// not fire; once the fields are filled, the same key must click it exactly once.
void tst_frmMain::enterPressesCreateOnlyWhenEnabled()
{
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QSignalSpy clicks(w->cmdCreate, &QPushButton::clicked);
    w->txtEMail->setFocus();
    QTest::keyClick(w->txtEMail, Qt::Key_Return);
    QCOMPARE(clicks.size(), 0);
    fillAll(w.form.get());
    w->txtEMail->setFocus();
    QTest::keyClick(w->txtEMail, Qt::Key_Return);
    QCOMPARE(clicks.size(), 1);
}

void tst_frmMain::closeWhileBusyIsACancel_data()
{
    // The rows, with their "how" column, come from the shared list of stop requests, so a way
    // added there is tested here as well.
    addStopRows();
}

// Asks a busy window to stop in each listed way. It must stay open and set CancelRequested,
// whichever way was used.
void tst_frmMain::closeWhileBusyIsACancel()
{
    QFETCH(QString, how);
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w->IsBusy = true;
    w->RefreshControlStates();
    // Just the row named "close" expects false from requestStop; the others expect true.
    QCOMPARE(requestStop(*w.form, how), how != QLatin1String("close"));
    QVERIFY(w->isVisible());
    QVERIFY(w->CancelRequested);

    // Once the run is over, a new close request goes through.
    w->IsBusy = false;
    w->RefreshControlStates();
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
}

// The same button that cancels a busy run closes an idle window, and then it must not leave a
// cancel request behind.
void tst_frmMain::exitWhileIdleCloses()
{
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QVERIFY(!w->CancelRequested);
}

LW_TEST_MAIN(tst_frmMain)
void tst_frmMain::boxesShowPlainText_data()
{
    // Selects the call to make: "ask" opens the text prompt, anything else the message box.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    // A heading, an image and a link. A label with Qt's default automatic format would recognise
    // this as rich text and render it.
    const QString markup = QStringLiteral("<h1>Sign in again</h1><img src=\"file:///etc/x.png\">"
                                          "<a href=\"https://evil.example/\">here</a>");
    QTest::newRow("text") << "message" << markup << QString();
    // Here the text is harmless and the detail holds the markup, so the label for the detail is
    // tested on its own.
    QTest::newRow("error from the service")
        << "message" << QStringLiteral("Access denied.") << markup;
    QTest::newRow("prompt") << "ask" << markup << QString();
}

// Opens a real box through QtUserInterface and inspects its labels while it is up. The scripted
// interface would not do, since the labels themselves are under test.
void tst_frmMain::boxesShowPlainText()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    QStringList notPlain;
    int labelsSeen = 0;
    // Scheduled before the box opens, because the call that shows it blocks until it is closed.
    // The timer fires inside the box's own event loop, and the captured locals are still alive
    // then.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        for (QLabel *label : box->findChildren<QLabel *>()) {
            // Labels without text, such as one that carries just an icon, have nothing to
            // interpret.
            if (label->text().isEmpty())
                continue;
            ++labelsSeen;
            // The format must be set to plain text explicitly. The automatic default fails here
            // even for a text without markup, as it would depend on the content.
            if (label->textFormat() != Qt::PlainText || label->openExternalLinks())
                notPlain << label->text();
        }
        // Ends the modal loop so that the blocked call returns; without it the test would wait for
        // a user.
        box->close();
    });
    QtUserInterface ui;
    if (kind == QLatin1String("ask"))
        ui.askText(nullptr, text, QStringLiteral("Caption"), QStringLiteral("default"));
    else
        ui.showMessage(nullptr, {QStringLiteral("Caption"), text, detail, MsgStyle::Critical});
    // Requires one label for the text and a second one when there is a detail. Without this, a box
    // whose labels were not found would pass with an empty list.
    QVERIFY(labelsSeen >= (detail.isEmpty() ? 1 : 2));
    // Comparing lists instead of a flag lets a failure report print an offending text.
    QCOMPARE(notPlain, QStringList());
}

#include "tst_frmMain.moc"
