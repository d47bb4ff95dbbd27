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

// The table a library hands out from its entry function: linkedIn's when the library is
// linked into this program (the tests; its weak symbol is null otherwise), else the one of
// the library loaded on the first call. Null with why in error when it cannot be loaded.
template <typename Table>
const Table *table(const Table *(*linkedIn)(), const char *fileName, const char *entryName,
                   QString *error)
{
    if (linkedIn)
        return linkedIn();
    static QString why;
    static const Table *const loaded = [&] {
        using Entry = const Table *(*)();
        const auto found = reinterpret_cast<Entry>(entry(fileName, entryName, &why));
        return found ? found() : nullptr;
    }();
    if (!loaded && error)
        *error = why;
    return loaded;
}

} // namespace LateLibrary
