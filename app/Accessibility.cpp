/*
 * Decides what assistive tools are told about three kinds of widget. A factory registered with Qt
 * looks at an object's class name and state and returns an interface for a horizontal line, the
 * main window or a read-only line edit; for other objects it returns null and Qt looks further.
 * The line-edit interface keeps no text of its own: its calls go to the live widget, so answers
 * follow the field.
 */
#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLineEdit>

namespace {

// Qt's own interface for a line edit calls every field editable on the accessibility bus;
// a read-only one offers its text to read and select, and nothing to change.
class ReadOnlyField : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReadOnlyField(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The text interface is the second base class, so its address differs from that of the
        // object's first base. The cast adjusts the pointer before it loses its type as void *.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        return state;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }

    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        // A line edit has at most one selection, so only index 0 can have a range. Without one,
        // selectionStart() is -1, and the 0, 0 set above stands instead.
        if (index == 0 && edit()->hasSelectedText()) {
            *start = edit()->selectionStart();
            *end = edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { edit()->deselect(); }
    void setSelection(int, int start, int end) override
    {
        // The interface speaks of an end offset, QLineEdit of a length: 2 and 5 become
        // setSelection(2, 3).
        edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        return edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return QString();
    }

private:
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
};

QAccessibleInterface *programAccessible(const QString &className, QObject *object)
{
    auto *frame = qobject_cast<QFrame *>(object);
    // Qt asks with the object's own class name first and then with those of its base classes, so
    // subclasses of QFrame arrive here too; the shape test keeps them out unless they are lines.
    if (className == QLatin1String("QFrame") && frame && frame->frameShape() == QFrame::HLine)
        return new QAccessibleWidget(frame, QAccessible::Separator);
    // A plain QWidget that is a top-level window is otherwise a "filler".
    auto *widget = qobject_cast<QWidget *>(object);
    if (className == QLatin1String("frmMain") && widget && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    auto *edit = qobject_cast<QLineEdit *>(object);
    // Tested when the interface is made. Qt caches it for the object, so a field has to be
    // read-only before it is first asked about.
    if (className == QLatin1String("QLineEdit") && edit && edit->isReadOnly())
        return new ReadOnlyField(edit);
    return nullptr;
}

} // namespace

void installAccessibleSeparators()
{
    QAccessible::installFactory(programAccessible);
}
