#pragma once

#include <QString>
#include <functional>

class QObject;

// The desktop's keyring (the Secret Service, or KWallet) through QtKeychain, under the
// service name "Linkwright". Each call waits a short bound at most: a keyring that does not
// answer in time (no session bus, no keyring daemon, an unlock prompt left open) counts as
// absent, so the caller falls back to its own store; once a call has waited its bound, the
// keyring counts as absent for the rest of the process. A read also ends when the user
// stops the run (UserWait::StopCheck).
namespace Keyring {

enum class Outcome { Done, NotFound, Absent };

struct ReadResult
{
    Outcome outcome = Outcome::Absent;
    QString secret;
};

ReadResult read(const QString &key);
// The same without waiting: done runs once, on this thread, with the answer or, at the
// bound, Absent; right away when no keyring can be reached. Never once context is gone.
void readLater(const QString &key, QObject *context, std::function<void(ReadResult)> done);
// Done or Absent.
Outcome write(const QString &key, const QString &secret);
// Done (also when nothing was stored) or Absent.
Outcome remove(const QString &key);

// How long a call waits for the keyring's answer.
inline constexpr int kBoundMs = 1500;

} // namespace Keyring
