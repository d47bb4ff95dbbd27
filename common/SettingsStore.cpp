#include "common/SettingsStore.h"

#include "common/Settings.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformError.h"
#include "platform/ReadFile.h"
#include "platform/UserWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {
// Our settings are a few lines; a larger text is not one we would write.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;

std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Corvantis"), QStringLiteral("Linkwright"));
}

bool sameValue(const QVariant &expected, const QVariant &read)
{
    if (expected.typeId() == read.typeId())
        return expected == read;
    // A number or a Boolean comes back from the file as its text.
    return expected.toString() == read.toString();
}

QMap<QString, QVariant> valuesOf(const QSettings &settings)
{
    QMap<QString, QVariant> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// What this process holds of the lock: nested holders share the one QLockFile.
struct HeldLock
{
    int depth = 0;
    std::unique_ptr<QLockFile> file;
};

HeldLock &heldLock()
{
    static HeldLock lock;
    return lock;
}

// A fresh file with data; the reason when it could not be written whole, else empty.
QString writeNewFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(data) == data.size() &&
        file.flush())
        return QString();
    return file.errorString();
}
} // namespace

SettingsLock::SettingsLock(const std::function<bool()> &stop)
{
    HeldLock &lock = heldLock();
    if (lock.depth > 0) {
        ++lock.depth;
        m_held = true;
        return;
    }
    const QString path = openStore()->fileName() + QStringLiteral(".lock");
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto file = std::make_unique<QLockFile>(path);
    // A renewal may hold it longer than Qt's 30 s: only a holder that is gone frees it.
    file->setStaleLockTime(0);
    bool taken = file->tryLock(0);
    if (!taken && file->error() == QLockFile::LockFailedError) {
        UserWait::Wait wait;
        wait.run(
            [&] {
                // Asked again after it said yes: a second try would fail on our own lock.
                taken = taken || file->tryLock(0);
                return taken || file->error() != QLockFile::LockFailedError || (stop && stop());
            },
            kWaitMs);
    }
    if (!taken)
        return;
    lock.file = std::move(file);
    lock.depth = 1;
    m_held = true;
}

SettingsLock::~SettingsLock()
{
    HeldLock &lock = heldLock();
    if (m_held && --lock.depth == 0)
        lock.file.reset(); // unlocks
}

SettingsStore::SettingsStore() : m_settings(openStore()), m_loaded(valuesOf(*m_settings)) {}

SettingsStore::~SettingsStore()
{
    // As QSettings does: what was written and not synced is saved now, quietly.
    if (m_pending.isEmpty())
        return;
    try {
        sync();
    } catch (const PlatformError &) {
    }
}

QString SettingsStore::keyPath(const QString &section, const QString &key)
{
    return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

bool SettingsStore::contains(const QString &section, const QString &key) const
{
    const QString path = keyPath(section, key);
    const auto pending = m_pending.constFind(path);
    if (pending != m_pending.cend())
        return pending->isValid();
    return m_settings->contains(path);
}

QVariant SettingsStore::read(const QString &section, const QString &key,
                             const QVariant &defaultValue) const
{
    const QString path = keyPath(section, key);
    const auto pending = m_pending.constFind(path);
    if (pending != m_pending.cend())
        return pending->isValid() ? *pending : defaultValue;
    return m_settings->value(path, defaultValue);
}

void SettingsStore::write(const QString &section, const QString &key, const QVariant &value)
{
    m_pending.insert(keyPath(section, key), value);
}

void SettingsStore::remove(const QString &section, const QString &key)
{
    m_pending.insert(keyPath(section, key), QVariant());
}

void SettingsStore::sync()
{
    if (m_pending.isEmpty())
        return;
    const QString file = fileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    writeVerified(file);
}

namespace {
std::function<void(QByteArray &)> &readBackHook()
{
    static std::function<void(QByteArray &)> hook;
    return hook;
}

// QSettings says that it failed, never why: a file as large as its text must be at least,
// written by us in the same folder, finds the reason (a full disk, a size limit). Empty when
// that file could be written.
QString whyNotWritten(const QString &path, const QMap<QString, QVariant> &values)
{
    qint64 least = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        least += it.key().toUtf8().size() + it.value().toString().toUtf8().size() + 2;
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return probe.errorString();
    const QByteArray block(64 * 1024, ' ');
    for (qint64 left = least; left > 0;) {
        // A short write says nothing yet: the next one gets the reason.
        const qint64 put = probe.write(block.constData(), qMin<qint64>(left, block.size()));
        if (put <= 0)
            return probe.errorString();
        left -= put;
    }
    const QString why = probe.flush() ? QString() : probe.errorString();
    probe.close();
    probe.remove();
    return why;
}
} // namespace

void SettingsStore::setReadBackHook(std::function<void(QByteArray &)> hook)
{
    readBackHook() = std::move(hook);
}

// QSettings takes a short write on a full disk for success and would put a cut-off file in
// place of the whole one. So it writes the new text into a private folder beside the file,
// that text is read back and compared, and only then replaces the settings file through the
// one atomic writer, which also writes through a settings file that is a symlink. Each
// failure names the settings file and, where the system gave one, its reason.
void SettingsStore::writeVerified(const QString &file)
{
    const QString shown = QDir::toNativeSeparators(file);
    const auto fail = [&shown](const QString &why) {
        throw PlatformError(
            why.isEmpty() ? QCoreApplication::translate(
                                "SettingsStore", "The settings could not be written to \"%1\".")
                                .arg(shown)
                          : cannotWriteMessage(shown, why));
    };
    const QFileInfo target(file);
    if (target.isDir() || (target.exists() && !target.isWritable()))
        fail(QString());

    // Read, merge and replace as one step against the other process's same step.
    const SettingsLock lock;
    // Mode 0700: the text holds scrambled secrets. Fresh names, so that reading parses
    // what is on the disk rather than a copy QSettings keeps of a file it has seen.
    const QTemporaryDir scratch(QFileInfo(file).absolutePath() +
                                QStringLiteral("/.Linkwright-XXXXXX"));
    if (!scratch.isValid())
        fail(scratch.errorString());
    // The file as it is now, with changes made elsewhere; a read error tells its own reason.
    QMap<QString, QVariant> wanted;
    const bool existed = QFileInfo::exists(file);
    if (existed) {
        const QString current = scratch.filePath(QStringLiteral("current.conf"));
        const QString why = writeNewFile(current, readFile(file, kMaxSettingsBytes));
        if (!why.isEmpty())
            fail(why);
        wanted = valuesOf(QSettings(current, QSettings::IniFormat));
    }
    bool changed = false;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const auto loaded = m_loaded.constFind(it.key());
        const bool unchanged = loaded == m_loaded.cend()
                                   ? !it.value().isValid()
                                   : it.value().isValid() && sameValue(it.value(), *loaded);
        if (unchanged)
            continue; // what the file holds now stays, whoever put it there
        changed = true;
        if (it.value().isValid())
            wanted.insert(it.key(), it.value());
        else
            wanted.remove(it.key());
    }
    if (!changed) {
        m_pending.clear();
        return;
    }
    // A file made anew holds nothing of an earlier version's.
    if (!existed)
        wanted.insert(QLatin1String(Settings::SettingsVersion.key),
                      qint32(Settings::CurrentVersion));

    const QString written = scratch.filePath(QStringLiteral("written.conf"));
    const QString readBack = scratch.filePath(QStringLiteral("read-back.conf"));
    bool whole = false;
    {
        QSettings out(written, QSettings::IniFormat);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            out.setValue(it.key(), it.value());
        out.sync();
        whole = out.status() == QSettings::NoError;
    }
    QByteArray text;
    // With no key left QSettings writes no file at all: the text is then empty.
    if (whole && !(wanted.isEmpty() && !QFileInfo::exists(written)))
        text = readFile(written, kMaxSettingsBytes);
    if (whole && readBackHook())
        readBackHook()(text);
    if (whole) {
        const QString why = writeNewFile(readBack, text);
        if (!why.isEmpty())
            fail(why);
        const QSettings check(readBack, QSettings::IniFormat);
        whole = check.status() == QSettings::NoError && check.allKeys().size() == wanted.size();
        for (auto it = wanted.cbegin(); whole && it != wanted.cend(); ++it)
            whole = sameValue(it.value(), check.value(it.key()));
    }
    if (!whole)
        fail(whyNotWritten(scratch.filePath(QStringLiteral("probe")), wanted));
    writeFileAtomically(file, text, true);
    m_pending.clear();
    m_settings = openStore();
    m_loaded = wanted;
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}
