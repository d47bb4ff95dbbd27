#pragma once

#include <QString>

// The application identifier given to the start-up guard.
inline const QString AppGuid = QStringLiteral("{BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}");

// The process's entry: start-up, then the event loop until the main window has gone.
int Main(int argc, char **argv);
