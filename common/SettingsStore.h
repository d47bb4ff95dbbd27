#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The one text for settings that could not be saved; the box's detail names the file.
inline QString cantSaveSettingsMessage()
{
    return QCoreApplication::translate("SettingsStore", "Can't save settings.");
}

// The settings store: QSettings of organization "Corvantis", application "Linkwright".
// The empty section is the unnamed one ([General] in the file).
class SettingsStore
{
public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    bool contains(const QString &section, const QString &key) const;
    QVariant read(const QString &section, const QString &key,
                  const QVariant &defaultValue = QVariant()) const;
    void write(const QString &section, const QString &key, const QVariant &value);
    // Takes the key out of the file at the next sync.
    void remove(const QString &section, const QString &key);

    // Writes pending changes; throws PlatformError naming the file when it cannot.
    void sync();
    QString fileName() const;

private:
    static QString keyPath(const QString &section, const QString &key);
    void writeVerified(const QString &file);
    std::unique_ptr<QSettings> m_settings;
    // Written values wait here until sync, so the file is only ever replaced by a copy that
    // was read back whole.
    // An invalid value marks a key to remove.
    QMap<QString, QVariant> m_pending;
};
