#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <type_traits>

// A library of ours the program loads when it first needs it, so that a start does not pay
// for loading and binding what that library pulls in. It is looked for only in the
// program's own library folder, found from the program's own path: never through the
// environment or the working folder.
namespace LateLibrary {

// The head of every table a library hands out, so that a library of another build (a
// half-done upgrade, a copy from elsewhere) is refused rather than called.
struct Header
{
    quint32 abiVersion;
    quint32 size; // of the whole table
};

// Raise it whenever a table, or a type that one of its functions takes or gives, changes.
inline constexpr quint32 kAbiVersion = 2;

// Why the file at path may not be loaded, or empty when it may: the file and every folder
// from it up to / belong to root or to this user and no group or other user can write to
// them (the rule ssh applies to its keys). A link is judged where it leads.
QString refusal(const QString &path);

// The entry function the library at path exports under entry, or null with why in error:
// its refusal, or the dynamic loader's text. A library is loaded once and stays loaded.
void *entryAt(const QString &path, const char *entry, QString *error);

// Why the table (null: none) that the library at path hands out is not one of this build's,
// or empty when it is.
QString mismatch(const QString &path, const Header *header, std::size_t size);

// The folder the program's libraries are in (LW_LATE_LIBRARY_DIR relative to the program).
QString folder();

// The table the library at path hands out, when it is one of this build's; else null with
// why in error.
template <typename Table>
const Table *tableAt(const QString &path, const char *entryName, QString *error)
{
    static_assert(std::is_standard_layout_v<Table> && offsetof(Table, header) == 0,
                  "a table starts with its header");
    using Entry = const Table *(*)();
    const auto found = reinterpret_cast<Entry>(entryAt(path, entryName, error));
    if (!found)
        return nullptr;
    const Table *table = found();
    const QString wrong = mismatch(path, table ? &table->header : nullptr, sizeof(Table));
    if (wrong.isEmpty())
        return table;
    if (error)
        *error = wrong;
    return nullptr;
}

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
    static const Table *const loaded = [&]() -> const Table * {
        const QString where = folder();
        if (where.isEmpty()) {
            why = QStringLiteral("the program's own path is unknown");
            return nullptr;
        }
        return tableAt<Table>(where + QLatin1Char('/') + QLatin1String(fileName), entryName, &why);
    }();
    if (!loaded && error)
        *error = why;
    return loaded;
}

} // namespace LateLibrary
