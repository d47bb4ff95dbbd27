#include "platform/Keyring.h"

#include "platform/SessionBus.h"
#include "platform/UserWait.h"

#include <qt6keychain/keychain.h>

#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace Keyring {

namespace {

const QString kService = QStringLiteral("Linkwright");

// A job of ours: under our service, deleting itself when done, and never falling back to a
// plain-text copy in some other file.
template <typename JobType> JobType *newJob(const QString &key)
{
    auto *job = new JobType(kService);
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    return job;
}

// Set once a call reached its bound: a keyring (or a bus) that did not answer then is not
// asked again, so a Create or an exit waits once at most, not once per secret.
bool gaveUp = false;

struct Answer
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString secret;
};

// Runs the job until it answers or the bound passes, the user's input flowing meanwhile. A
// job that is still running is left to finish on its own and delete itself: the keyring
// calls back into it later. A read also ends when the user stops the run; a write or a
// removal does not, or its secret would fall back into the settings file.
std::shared_ptr<Answer> runBounded(QKeychain::Job *job, UserWait::Stop stop)
{
    auto answer = std::make_shared<Answer>();
    UserWait::Wait wait;
    // The connection goes with this receiver: a late answer reaches no one.
    QObject receiver;
    QObject::connect(job, &QKeychain::Job::finished, &receiver,
                     [answer, &wait](QKeychain::Job *done) {
                         answer->finished = true;
                         answer->error = done->error();
                         if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                             answer->secret = reader->textData();
                         wait.wake();
                     });
    job->start();
    if (!wait.run([&answer] { return answer->finished; }, kBoundMs, stop) &&
        !UserWait::stopRequested())
        gaveUp = true;
    return answer;
}

// Without a bus no keyring can answer, and asking would start an X11 autolaunch.
bool reachable()
{
    return !gaveUp && !sessionBusAddress().isEmpty();
}

ReadResult resultOf(QKeychain::Error error, const QString &secret)
{
    if (error == QKeychain::NoError)
        return {Outcome::Done, secret};
    if (error == QKeychain::EntryNotFound)
        return {Outcome::NotFound, QString()};
    return {};
}

} // namespace

void readLater(const QString &key, QObject *context, std::function<void(ReadResult)> done)
{
    if (!reachable()) {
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
    auto *job = newJob<QKeychain::ReadPasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, [pending](QKeychain::Job *answered) {
        pending->deliver(resultOf(answered->error(),
                                  static_cast<QKeychain::ReadPasswordJob *>(answered)->textData()));
    });
    QTimer::singleShot(kBoundMs, context, [pending] { pending->deliver({}); });
    job->start();
}

ReadResult read(const QString &key)
{
    if (!reachable())
        return {};
    auto *job = newJob<QKeychain::ReadPasswordJob>(key);
    const auto answer = runBounded(job, UserWait::Stop::Honoured);
    if (!answer->finished)
        return {};
    return resultOf(answer->error, answer->secret);
}

Outcome write(const QString &key, const QString &secret)
{
    if (!reachable())
        return Outcome::Absent;
    auto *job = newJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    const auto answer = runBounded(job, UserWait::Stop::Ignored);
    return answer->finished && answer->error == QKeychain::NoError ? Outcome::Done
                                                                   : Outcome::Absent;
}

Outcome remove(const QString &key)
{
    if (!reachable())
        return Outcome::Absent;
    auto *job = newJob<QKeychain::DeletePasswordJob>(key);
    const auto answer = runBounded(job, UserWait::Stop::Ignored);
    if (!answer->finished)
        return Outcome::Absent;
    return answer->error == QKeychain::NoError || answer->error == QKeychain::EntryNotFound
               ? Outcome::Done
               : Outcome::Absent;
}

} // namespace Keyring
