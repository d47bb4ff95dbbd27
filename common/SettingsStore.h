#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSettings;

// The one text for settings that could not be saved; the box's detail names the file.
inline QString cantSaveSettingsMessage()
{
    return QCoreApplication::translate("SettingsStore", "Can't save settings.");
}

// The lock that the window and the command line (a cron job, a timer) take around what must
// not interleave between them: reading, renewing and storing the tokens; reading, merging
// and replacing the settings file. It is Qt's own Linkwright.conf.lock (a QLockFile, which
// QSettings takes when it writes a file), so a QSettings writer elsewhere waits for us too.
// QSettings never writes our file here (SettingsStore writes it itself), so holding the
// lock cannot block us on our own QSettings. Within one process it nests.
class SettingsLock
{
public:
    // Waits while another process holds it, keeping events running. It gives up, unlocked,
    // when stop says so, when the wait passes its bound (a holder that hangs must not stop
    // a save for good), or when no lock file can be made at all.
    explicit SettingsLock(const std::function<bool()> &stop = {});
    ~SettingsLock();
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

    bool held() const { return m_held; }

    static constexpr int kWaitMs = 60 * 1000;

private:
    bool m_held = false;
};

// The settings store: QSettings of organization "Corvantis", application "Linkwright".
// The empty section is the unnamed one ([General] in the file). A sync writes back only
// the keys this store changed from what it read when it was made, over the file as it is
// then, so a value another process (or the user, by hand) changed meanwhile stays.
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

    // For tests: changes the text QSettings wrote before it is read back and compared, so
    // that a test sees the check refuse it. Unset in the program.
    static void setReadBackHook(std::function<void(QByteArray &text)> hook);

private:
    static QString keyPath(const QString &section, const QString &key);
    void writeVerified(const QString &file);
    std::unique_ptr<QSettings> m_settings;
    // Written values wait here until sync, so the file is only ever replaced by a copy that
    // was read back whole.
    // An invalid value marks a key to remove.
    QMap<QString, QVariant> m_pending;
    // Every key as this store first read it: a pending value equal to its own is no change.
    QMap<QString, QVariant> m_loaded;
};
