/*
 * Keeps the program's settings in the user's QSettings file, addressed by section and key. Reads
 * and writes go to the QSettings object; sync brings them to disk, reports failure as a
 * PlatformError and keeps the file readable and writable by its owner only. A write therefore
 * counts as saved only once sync has returned.
 */
#include "platform/SettingsStore.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Corvantis"),
                                             QStringLiteral("Linkwright")))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::keyPath(const QString &section, const QString &key)
{
    // "Service" and "Base URL" give "Service/Base URL"; without a section the key stands alone.
    return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

bool SettingsStore::contains(const QString &section, const QString &key) const
{
    return m_settings->contains(keyPath(section, key));
}

QVariant SettingsStore::read(const QString &section, const QString &key,
                             const QVariant &defaultValue) const
{
    return m_settings->value(keyPath(section, key), defaultValue);
}

void SettingsStore::write(const QString &section, const QString &key, const QVariant &value)
{
    m_settings->setValue(keyPath(section, key), value);
}

void SettingsStore::sync()
{
    const QString file = fileName();
    // QSettings replaces the file atomically and keeps the permissions of the file it
    // replaces, so an owner-only file made first stays owner-only.
    if (!QFileInfo::exists(file)) {
        // Failures here are not reported on the spot; the check after the sync catches a file that
        // cannot be written.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile create(file);
        if (create.open(QIODevice::WriteOnly))
            create.setPermissions(kOwnerOnly);
    }
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError || !QFileInfo(file).isWritable())
        throw PlatformError(QStringLiteral("The settings could not be written to \"%1\".")
                                .arg(QDir::toNativeSeparators(file)));
    // Also narrows a file that already existed with wider permissions, which the branch above does
    // not touch.
    QFile::setPermissions(file, kOwnerOnly);
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}

QString SettingsStore::serviceBaseUrl()
{
    const SettingsStore store;
    const QVariant value = store.read(QStringLiteral("Service"), QStringLiteral("Base URL"));
    // A missing value is not a string, and QSettings reads an unquoted value with commas as a
    // list. Both end up as the default address.
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString();
    return text.isEmpty() ? QStringLiteral("https://www.tumblr.com") : text;
}
