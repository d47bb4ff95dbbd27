#include "platform/KeyringJobs.h"

#include "platform/LateLibrary.h"

// Defined when the keyring library is linked in, as in the tests; the program loads it.
extern "C" const KeyringJobs::Table *linkwright_keyring_jobs() __attribute__((weak));

namespace KeyringJobs {

const Table *table(QString *error)
{
    return LateLibrary::table(linkwright_keyring_jobs, "liblinkwright-keyring.so",
                              "linkwright_keyring_jobs", error);
}

} // namespace KeyringJobs
