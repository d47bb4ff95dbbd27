#pragma once

#include <qwindowdefs.h>

class QWidget;

// The maker's toolbar product, reached over the D-Bus session bus when it is there.
// None of these ever fails visibly or waits for an answer.
void ToolbarShow();

// Take the window's handle now, creating its native window when it has none yet: for a
// window whose native window lives as long as the window (the main window).
void ToolbarMarkForm(QWidget *window);
void ToolbarUnMarkForm(QWidget *window);

// For a window whose native window Qt replaces while the window lives (a dialog run with
// exec()): mark and unmark with the one handle read while it was shown.
void ToolbarMarkForm(WId handle);
void ToolbarUnMarkForm(WId handle);
