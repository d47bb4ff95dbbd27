#include "platform/Keyring.h"

#include "platform/KeyringJobs.h"
#include "platform/SessionBus.h"
#include "platform/UserWait.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace Keyring {

namespace {

const QString kService = QStringLiteral("Linkwright");

// Set once a call reached its bound: a keyring (or a bus) that did not answer then is not
// asked again, so a Create or an exit waits once at most, not once per secret.
bool gaveUp = false;

struct Answer
{
    bool finished = false;
    KeyringJobs::Error error = KeyringJobs::Error::Other;
    QString secret;
    UserWait::Wait *wait = nullptr; // while someone waits for it
};

// The keyring library, loaded on first use; without it no keyring can answer.
const KeyringJobs::Table *jobs()
{
    QString why;
    const KeyringJobs::Table *table = KeyringJobs::table(&why);
    if (!table) {
        static bool told = false;
        if (!std::exchange(told, true))
            qWarning("linkwright: the keyring library could not be loaded: %s", qPrintable(why));
        gaveUp = true;
    }
    return table;
}

// Runs the job until it answers or the bound passes, the user's input flowing meanwhile. A
// job that is still running is left to finish on its own and delete itself: the keyring
// calls back into it later, and that late answer reaches no one. A read also ends when the
// user stops the run; a write or a removal does not, or its secret would fall back into
// the settings file.
std::shared_ptr<Answer> runBounded(const KeyringJobs::Table &table, KeyringJobs::Kind kind,
                                   const QString &key, const QString &secret, UserWait::Stop stop)
{
    auto answer = std::make_shared<Answer>();
    UserWait::Wait wait;
    answer->wait = &wait;
    table.start(kind, kService, key, secret,
                [answer](KeyringJobs::Error error, const QString &text) {
                    answer->finished = true;
                    answer->error = error;
                    answer->secret = text;
                    if (answer->wait)
                        answer->wait->wake();
                });
    if (!answer->finished && !wait.run([&answer] { return answer->finished; }, kBoundMs, stop) &&
        !UserWait::stopRequested())
        gaveUp = true;
    answer->wait = nullptr;
    return answer;
}

// Without a bus no keyring can answer, and asking would start an X11 autolaunch.
bool reachable()
{
    return !gaveUp && !sessionBusAddress().isEmpty();
}

ReadResult resultOf(KeyringJobs::Error error, const QString &secret)
{
    if (error == KeyringJobs::Error::None)
        return {Outcome::Done, secret};
    if (error == KeyringJobs::Error::NotFound)
        return {Outcome::NotFound, QString()};
    return {};
}

} // namespace

void readLater(const QString &key, QObject *context, std::function<void(ReadResult)> done)
{
    const KeyringJobs::Table *table = reachable() ? jobs() : nullptr;
    if (!table) {
        done({});
        return;
    }
    struct Pending
    {
        QPointer<QObject> context;
        std::function<void(ReadResult)> done;
        void deliver(const ReadResult &result)
        {
            if (!done)
                return;
            const auto call = std::exchange(done, nullptr);
            if (context)
                call(result);
        }
    };
    auto pending = std::make_shared<Pending>(Pending{context, std::move(done)});
    QTimer::singleShot(kBoundMs, context, [pending] { pending->deliver({}); });
    table->start(KeyringJobs::Kind::Read, kService, key, QString(),
                 [pending](KeyringJobs::Error error, const QString &secret) {
                     pending->deliver(resultOf(error, secret));
                 });
}

ReadResult read(const QString &key)
{
    const KeyringJobs::Table *table = reachable() ? jobs() : nullptr;
    if (!table)
        return {};
    const auto answer =
        runBounded(*table, KeyringJobs::Kind::Read, key, QString(), UserWait::Stop::Honoured);
    if (!answer->finished)
        return {};
    return resultOf(answer->error, answer->secret);
}

Outcome write(const QString &key, const QString &secret)
{
    const KeyringJobs::Table *table = reachable() ? jobs() : nullptr;
    if (!table)
        return Outcome::Absent;
    const auto answer =
        runBounded(*table, KeyringJobs::Kind::Write, key, secret, UserWait::Stop::Ignored);
    return answer->finished && answer->error == KeyringJobs::Error::None ? Outcome::Done
                                                                         : Outcome::Absent;
}

Outcome remove(const QString &key)
{
    const KeyringJobs::Table *table = reachable() ? jobs() : nullptr;
    if (!table)
        return Outcome::Absent;
    const auto answer =
        runBounded(*table, KeyringJobs::Kind::Remove, key, QString(), UserWait::Stop::Ignored);
    if (!answer->finished)
        return Outcome::Absent;
    return answer->error == KeyringJobs::Error::None ||
                   answer->error == KeyringJobs::Error::NotFound
               ? Outcome::Done
               : Outcome::Absent;
}

} // namespace Keyring
