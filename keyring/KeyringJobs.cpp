#include "platform/KeyringJobs.h"

#include <qt6keychain/keychain.h>

namespace {

QKeychain::Job *newJob(KeyringJobs::Kind kind, const QString &service, const QString &secret)
{
    switch (kind) {
    case KeyringJobs::Kind::Read:
        return new QKeychain::ReadPasswordJob(service);
    case KeyringJobs::Kind::Write: {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setTextData(secret);
        return job;
    }
    case KeyringJobs::Kind::Remove:
        break;
    }
    // Remove leaves the switch by its break, so the function ends in a return on every path.
    return new QKeychain::DeletePasswordJob(service);
}

// A job of ours deletes itself when done and never falls back to a plain-text copy in some
// other file.
void start(KeyringJobs::Kind kind, const QString &service, const QString &key,
           const QString &secret, KeyringJobs::Done done)
{
    QKeychain::Job *job = newJob(kind, service, secret);
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job *answered) {
        KeyringJobs::Error error = KeyringJobs::Error::Other;
        if (answered->error() == QKeychain::NoError)
            error = KeyringJobs::Error::None;
        else if (answered->error() == QKeychain::EntryNotFound)
            error = KeyringJobs::Error::NotFound;
        // The cast gives null for a write or delete job, so those report an empty string beside
        // the error.
        const auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(answered);
        done(error, reader ? reader->textData() : QString());
    });
    job->start();
}

const KeyringJobs::Table table = {{LateLibrary::kAbiVersion, sizeof(KeyringJobs::Table)}, start};

} // namespace

extern "C" __attribute__((visibility("default"))) const KeyringJobs::Table *
linkwright_keyring_jobs()
{
    return &table;
}
