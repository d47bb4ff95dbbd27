#pragma once

// Start-up probes: the process ends as soon as the window has painted itself once, the
// moment a user sees it, without the unload (the time to exit is not start-up).

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdlib>

class ExitAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { std::_Exit(EXIT_SUCCESS); });
        return false;
    }
};
