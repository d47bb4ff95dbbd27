// The floor of start-up: a Qt Widgets program that shows an empty window of the main
// window's size and leaves as soon as it is up. With "--text" the window carries one
// label, which shows what loading the fonts costs on its own.

#include "ExitAfterFirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(409, 269);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text")))
        new QLabel(QStringLiteral("E-Mail:"), &window);
    window.installEventFilter(new ExitAfterFirstPaint(&window));
    window.show();
    return app.exec();
}
