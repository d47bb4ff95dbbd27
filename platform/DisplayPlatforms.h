#pragma once

#include <QByteArray>

// The window and the .URL opener follow one rule: X11 where the session offers it (at a
// Wayland desktop that is XWayland, whose window manager draws the frame and honours a
// fixed size), Wayland where it alone is there. Qt 6.4's own Wayland frame offers
// maximize on every window and its wait cursor's animation can crash the client.

// The windowing platforms this session offers, in Qt's names and in the order to try
// them, each followed by ";" as QT_QPA_PLATFORM lists them; empty when the environment
// names no display.
QByteArray sessionDisplayPlatforms();

// Where the platform's frame offers maximize on a window of fixed size (Qt's own frame at
// Wayland), such a window grows to the room given while maximized and takes its size back
// after, rather than answering the compositor with a size it did not ask for.
void letFixedWindowsGrowWhenMaximized();
