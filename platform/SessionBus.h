#pragma once

#include <QString>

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
