#pragma once

#include <QString>
#include <QVariantMap>

class QWidget;

// A second start hands the desktop's activation token to the running instance, which
// brings its window forward: org.freedesktop.Application on the session bus, under the
// desktop file id. The start-up lock decides who runs; the bus only carries the request.

// The token the desktop gave this start, as org.freedesktop.Application's platform data.
// Read it before QApplication exists: the X11 platform takes DESKTOP_STARTUP_ID away.
QVariantMap ActivationPlatformData();

// Asks the running instance to come forward; waits a bounded time. True when it answered.
bool RequestActivation(const QString &appId, const QVariantMap &platformData);

// Offers Activate on the session bus for the life of the process; silent without a bus.
void ServeActivation(const QString &appId, QWidget *window);

// Shows, raises and activates the window, with the token where the platform can use it.
void BringForward(QWidget *window, const QVariantMap &platformData);
