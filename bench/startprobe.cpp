// The real program's start-up, ended once its main window has painted itself. The program
// knows nothing of this: the probe runs the same Main and watches from outside it, through
// a routine Qt runs whenever an application object is made.

#include "app/modMain.h"

#include "ExitAfterFirstPaint.h"

#include <QApplication>

namespace {

// Watches every object of the application, and acts on the main window's first paint.
class ExitAfterMainWindowPaint : public ExitAfterFirstPaint
{
public:
    using ExitAfterFirstPaint::ExitAfterFirstPaint;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched->inherits("frmMain"))
            ExitAfterFirstPaint::eventFilter(watched, event);
        return false;
    }
};

// Main makes a QCoreApplication for the command line before the window's QApplication.
void watchForMainWindow()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->installEventFilter(new ExitAfterMainWindowPaint(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForMainWindow)

int main(int argc, char **argv)
{
    return Main(argc, argv);
}
