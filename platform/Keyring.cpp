#include "platform/Keyring.h"

#include "platform/SessionBus.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace Keyring {

namespace {

const QString kService = QStringLiteral("Linkwright");

struct Answer
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString secret;
};

// Runs the job until it answers or the bound passes. A job that is still running is left
// to finish on its own and delete itself: the keyring calls back into it later.
std::shared_ptr<Answer> runBounded(QKeychain::Job *job)
{
    auto answer = std::make_shared<Answer>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never a plain-text copy in some other file
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [answer, &loop](QKeychain::Job *done) {
        answer->finished = true;
        answer->error = done->error();
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            answer->secret = reader->textData();
        loop.quit();
    });
    QTimer::singleShot(kBoundMs, &loop, &QEventLoop::quit);
    job->start();
    if (!answer->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The connection goes with the loop; a late answer reaches no one.
    return answer;
}

// Without a bus no keyring can answer, and asking would start an X11 autolaunch.
bool reachable()
{
    return !sessionBusAddress().isEmpty();
}

} // namespace

ReadResult read(const QString &key)
{
    if (!reachable())
        return {};
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    const auto answer = runBounded(job);
    if (!answer->finished)
        return {};
    if (answer->error == QKeychain::NoError)
        return {Outcome::Done, answer->secret};
    if (answer->error == QKeychain::EntryNotFound)
        return {Outcome::NotFound, QString()};
    return {};
}

Outcome write(const QString &key, const QString &secret)
{
    if (!reachable())
        return Outcome::Absent;
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setTextData(secret);
    const auto answer = runBounded(job);
    return answer->finished && answer->error == QKeychain::NoError ? Outcome::Done
                                                                   : Outcome::Absent;
}

Outcome remove(const QString &key)
{
    if (!reachable())
        return Outcome::Absent;
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    const auto answer = runBounded(job);
    if (!answer->finished)
        return Outcome::Absent;
    return answer->error == QKeychain::NoError || answer->error == QKeychain::EntryNotFound
               ? Outcome::Done
               : Outcome::Absent;
}

} // namespace Keyring
