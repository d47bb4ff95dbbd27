#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>

class QDBusConnection;

// The session bus's address as the environment gives it, or $XDG_RUNTIME_DIR/bus when
// that socket is there; empty when there is no bus to reach, or the probe found none.
QString sessionBusAddress();

// Before the application object exists: asks the session bus for its Hello within
// timeoutMs. A bus that is missing, silent or frozen counts as none, for Qt and GIO too:
// the environment then names an address that fails at once, so that no library waits on
// the bus or autolaunches one through X11 that would outlive us. True when it answered.
bool probeSessionBus(int timeoutMs);

// What the environment holds after a failed probe.
inline constexpr char kNoSessionBusAddress[] = "unix:path=/dev/null/no-session-bus";

// How long one of our connections to the bus may take.
inline constexpr int kSessionBusConnectMs = 1500;

// Qt's connection under name, made within timeoutMs. Qt's own connect waits for the bus's
// answer without bound, so our Hello goes first on a socket of our own; Qt's connect then
// runs on a thread of its own, and one that outlives the bound is ended by cutting its new
// socket to the bus. A bus that fails either counts as none from then on, as after the
// probe. Nothing when there is no bus: no call of Qt's may follow a connect that it left
// waiting, its D-Bus thread is stuck in it.
std::optional<QDBusConnection> connectSessionBus(const QString &name,
                                                 int timeoutMs = kSessionBusConnectMs);

// The same for the connection that Qt's own users share (the accessibility bridge, the
// keyring's jobs), made before any of them asks for it, so that each finds it made.
void connectQtSessionBus(int timeoutMs = kSessionBusConnectMs);

// True once a connect of Qt's was left waiting even after its socket was cut: Qt's D-Bus
// thread is stuck in it, and Qt waits for that thread at exit.
bool sessionBusConnectAbandoned();

// What the programs we start get: our environment with the session bus we were started with,
// whatever the probe put there for our own libraries. A bus that was only slow at our start
// is still the user's.
QProcessEnvironment programEnvironment();
