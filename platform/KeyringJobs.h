#pragma once

#include "platform/LateLibrary.h"

#include <QString>
#include <functional>

// What the keyring library (keyring/, loaded when the keyring is first asked) does: one
// QtKeychain job under a service name. The waiting and its bounds stay with Keyring.
namespace KeyringJobs {

enum class Kind { Read, Write, Remove };
enum class Error { None, NotFound, Other };

// done runs once, on this thread, when the keyring answers; the job keeps itself until
// then. The secret is the one read (empty for the other kinds).
using Done = std::function<void(Error error, const QString &secret)>;

struct Table
{
    LateLibrary::Header header;
    void (*start)(Kind kind, const QString &service, const QString &key, const QString &secret,
                  Done done);
};

// The table, from the library linked in (the tests) or loaded on the first call; null
// with why in error when the library cannot be loaded.
const Table *table(QString *error);

} // namespace KeyringJobs

extern "C" const KeyringJobs::Table *linkwright_keyring_jobs();
