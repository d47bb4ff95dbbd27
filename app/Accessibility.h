#pragma once

// Process-wide, so that screen readers meet the program's windows as they are: separator
// lines as separators rather than nameless frames, the main window as a window rather than
// a filler, and read-only fields as text that cannot be edited. Called once at start-up,
// before any window exists.
void installAccessibleSeparators();
