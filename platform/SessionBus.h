#pragma once

#include <QString>

// The session bus's address as the environment gives it, or $XDG_RUNTIME_DIR/bus when
// that socket is there; empty when there is no bus to reach.
QString sessionBusAddress();
