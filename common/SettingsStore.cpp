#include "common/SettingsStore.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

#include <cstdio>

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Corvantis"), QStringLiteral("Linkwright"));
}

// A name beside the settings file that no QSettings object has seen yet, so reading it
// parses what is on the disk rather than a cached copy.
QString freshName(const QString &file)
{
    for (;;) {
        const QString name =
            QStringLiteral("%1.%2.tmp")
                .arg(file, QString::number(QRandomGenerator::global()->generate64(), 36));
        if (!QFileInfo::exists(name))
            return name;
    }
}

bool sameValue(const QVariant &expected, const QVariant &read)
{
    if (expected.typeId() == read.typeId())
        return expected == read;
    // A number or a Boolean comes back from the file as its text.
    return expected.toString() == read.toString();
}

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
} // namespace

SettingsStore::SettingsStore() : m_settings(openStore()) {}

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
    QFile::setPermissions(file, kOwnerOnly);
}

// QSettings takes a short write on a full disk for success and would put a cut-off file in
// place of the whole one. So the new text goes to a file of its own first, is read back
// and compared, and only then replaces the settings file.
void SettingsStore::writeVerified(const QString &file)
{
    const auto fail = [&file] {
        throw PlatformError(QStringLiteral("The settings could not be written to \"%1\".")
                                .arg(QDir::toNativeSeparators(file)));
    };
    const QFileInfo target(file);
    if (target.isDir() || (target.exists() && !target.isWritable()))
        fail();

    m_settings->sync(); // the file as it is now, with changes made elsewhere
    QMap<QString, QVariant> wanted;
    for (const QString &key : m_settings->allKeys())
        wanted.insert(key, m_settings->value(key));
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it.value().isValid())
            wanted.insert(it.key(), it.value());
        else
            wanted.remove(it.key());
    }

    const QString written = freshName(file);
    const QString readBack = freshName(file);
    const auto cleanUp = [&] {
        QFile::remove(written);
        QFile::remove(readBack);
    };
    bool whole = false;
    {
        QFile create(written);
        if (create.open(QIODevice::WriteOnly))
            create.setPermissions(kOwnerOnly);
    }
    {
        QSettings out(written, QSettings::IniFormat);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            out.setValue(it.key(), it.value());
        out.sync();
        whole = out.status() == QSettings::NoError;
    }
    if (whole && renameOver(written, readBack)) {
        const QSettings check(readBack, QSettings::IniFormat);
        whole = check.status() == QSettings::NoError && check.allKeys().size() == wanted.size();
        for (auto it = wanted.cbegin(); whole && it != wanted.cend(); ++it)
            whole = sameValue(it.value(), check.value(it.key()));
    } else {
        whole = false;
    }
    if (!whole || !renameOver(readBack, file)) {
        cleanUp();
        fail();
    }
    m_pending.clear();
    m_settings = openStore();
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}
