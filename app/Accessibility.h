#pragma once

// Process-wide: the window's separator lines reach screen readers as separators rather
// than as nameless frames. Called once at start-up, before any window exists.
void installAccessibleSeparators();
