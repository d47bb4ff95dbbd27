#include "platform/KeyringJobs.h"

#include "platform/LateLibrary.h"

// Defined when the keyring library is linked in, as in the tests; the program loads it.
extern "C" const KeyringJobs::Table *linkwright_keyring_jobs() __attribute__((weak));

namespace KeyringJobs {

const Table *table(QString *error)
{
    if (linkwright_keyring_jobs)
        return linkwright_keyring_jobs();
    static QString why;
    static const Table *const loaded = [] {
        using Entry = const Table *(*)();
        const auto entry = reinterpret_cast<Entry>(
            LateLibrary::entry("liblinkwright-keyring.so", "linkwright_keyring_jobs", &why));
        return entry ? entry() : nullptr;
    }();
    if (!loaded && error)
        *error = why;
    return loaded;
}

} // namespace KeyringJobs
