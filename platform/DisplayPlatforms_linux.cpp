/*
 * Names the Qt platforms the session's environment offers, and on Wayland lets fixed-size windows
 * fill the screen while maximized. An application-wide event filter connects to a window's state
 * changes when it is shown; maximizing calls grow, which saves the size and the layout's rule as
 * properties on the widget, and the return to normal calls shrink, which reads them back.
 */
#include "platform/DisplayPlatforms.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

QByteArray sessionDisplayPlatforms()
{
    QByteArray platforms;
    // A variable set to nothing counts as absent; with both set the result is "xcb;wayland;".
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms += "xcb;";
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        platforms += "wayland;";
    return platforms;
}

namespace {

// The size a fixed window had before it grew, and its layout's rule, kept on the widget.
constexpr const char *kFixedSize = "linkwright-fixed-size";
constexpr const char *kConstraint = "linkwright-size-constraint";
constexpr const char *kWatched = "linkwright-maximize-watched";

void grow(QWidget *widget)
{
    QWindow *handle = widget->windowHandle();
    // A saved size means the window has grown already; saving again would take the large size for
    // the fixed one.
    if (!handle || !handle->screen() || widget->property(kFixedSize).isValid())
        return;
    widget->setProperty(kFixedSize, widget->size());
    if (QLayout *layout = widget->layout()) {
        widget->setProperty(kConstraint, int(layout->sizeConstraint()));
        // Under SetFixedSize the layout would force the window back to its size hint.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    }
    const QMargins frame = handle->frameMargins();
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The margins come off because resize sets the size without the frame: 1920x1080 with a 30
    // pixel title bar gives 1920x1050.
    widget->resize(handle->screen()->availableGeometry().size().shrunkBy(frame));
}

void shrink(QWidget *widget)
{
    const QSize fixed = widget->property(kFixedSize).toSize();
    if (!fixed.isValid())
        return;
    // An invalid value removes the property, so the next maximize can grow the window again.
    widget->setProperty(kFixedSize, QVariant());
    widget->setFixedSize(fixed);
    if (QLayout *layout = widget->layout(); layout && widget->property(kConstraint).isValid())
        layout->setSizeConstraint(QLayout::SizeConstraint(widget->property(kConstraint).toInt()));
}

class FixedWindowWatch final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // The mark sits on the QWindow, so a repeated show adds no second connection and a newly
        // created handle gets its own.
        if (!widget->isWindow() || !widget->windowHandle() ||
            widget->windowHandle()->property(kWatched).toBool())
            return false;
        widget->windowHandle()->setProperty(kWatched, true);
        const QPointer<QWidget> guarded(widget);
        connect(widget->windowHandle(), &QWindow::windowStateChanged, widget,
                [guarded](Qt::WindowState state) {
                    if (!guarded)
                        return;
                    if (state == Qt::WindowMaximized &&
                        guarded->minimumSize() == guarded->maximumSize()) {
                        grow(guarded);
                    } else if (state == Qt::WindowNoState) {
                        // The state changes here when asked; the compositor confirms it a
                        // moment later, and until then the large size is the one it expects.
                        QTimer::singleShot(200, guarded, [guarded] {
                            if (guarded && !guarded->isMaximized())
                                shrink(guarded);
                        });
                    }
                });
        return false;
    }
};

} // namespace

void letFixedWindowsGrowWhenMaximized()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    qApp->installEventFilter(new FixedWindowWatch(qApp));
}
