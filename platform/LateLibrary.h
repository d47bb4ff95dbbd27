#pragma once

#include <QString>

// A library of ours the program loads when it first needs it, so that a start does not pay
// for loading and binding what that library pulls in. It is looked for only in the
// program's own library folder, found from the program's own path: never through the
// environment or the working folder.
namespace LateLibrary {

// The entry function fileName exports under entry, or null with why in error (the dynamic
// loader's text). A library is loaded once and stays loaded.
void *entry(const char *fileName, const char *entry, QString *error);

// The folder the program's libraries are in (LW_LATE_LIBRARY_DIR relative to the program).
QString folder();

} // namespace LateLibrary
