// The floor of start-up for the real window: the same 24 controls from the same
// frmMain.ui in the same font, shown, and nothing else (no settings, histories, lock,
// toolbar, icons or connections). It leaves once the window has painted itself.

#include "platform/txSupport.h"
#include "ui_frmMain.h"

#include "ExitAfterFirstPaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    Ui::frmMain form;
    form.setupUi(&window);
    window.setFont(programFont());
    window.installEventFilter(new ExitAfterFirstPaint(&window));
    window.show();
    return app.exec();
}
