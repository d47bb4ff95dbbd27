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

// What the running instance said: nothing, that it was asked, or that its window is now
// the active one.
enum class Activation { NoAnswer, Asked, CameForward };

// Asks the running instance to come forward; waits a bounded time.
Activation RequestActivation(const QString &appId, const QVariantMap &platformData);

// Offers Activate on the session bus for the life of the process; silent without a bus.
void ServeActivation(const QString &appId, QWidget *window);

// Shows, raises and activates the window, with the token where the platform can use it:
// the activation token, else the startup id (which Debian 12's GLib gives instead).
void BringForward(QWidget *window, const QVariantMap &platformData);

// The token of the user's latest request to this process (its start, or a second start),
// handed once to the next program we start: a browser or file manager given none may open
// behind us. Empty when there is none left.
QString takeActivationToken();

// Without a session bus the same request goes through a local socket of our own: the
// folder "linkwright" in the user's private runtime folder, the folder owner-only, the
// socket the user's alone. The running instance accepts only a peer of its own user and
// only the short fixed request with the tokens; a socket file that is not ours is left
// alone and not used.
QString LocalActivationSocketPath();
// Listens for the life of the window; silent where no private place for the socket is.
void ServeLocalActivation(QWidget *window);
// Asks the running instance over the socket; waits a bounded time.
Activation RequestLocalActivation(const QVariantMap &platformData);
