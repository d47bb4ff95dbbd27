#include "common/Settings.h"

#include "common/SettingsStore.h"
#include "platform/txSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

namespace Settings {

namespace {

QString sectionOf(const char *own, const QString &given)
{
    // Null, not empty, selects the key's own section: an empty string that is not null names the
    // unnamed section.
    return given.isNull() ? QString::fromLatin1(own) : given;
}

} // namespace

QString desktopFolder()
{
    // A fresh account may have no desktop folder yet: home is there to take the folder.
    const QString desktop = txGetSpecialFolder(CSIDL_DESKTOP);
    if (QFileInfo(desktop).isDir())
        return desktop;
    return QDir::toNativeSeparators(QDir::homePath());
}

QString read(const SettingsStore &store, const Text &key, const QString &section)
{
    const QVariant value = store.read(sectionOf(key.section, section), QLatin1String(key.key));
    // A hand-edited value that QSettings reads as a list or a byte array is not text.
    if (value.typeId() != QMetaType::QString)
        return key.fallback();
    QString text = value.toString();
    // An emptied ServiceBaseUrl falls back to its default address, while an emptied FolderName
    // stays empty because its flag is off.
    if (key.emptyMeansDefault && text.isEmpty())
        return key.fallback();
    return text;
}

int read(const SettingsStore &store, const Number &key, const QString &section)
{
    const QVariant value = store.read(sectionOf(key.section, section), QLatin1String(key.key));
    bool ok = false;
    int number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = value.toInt(&ok);
        break;
    case QMetaType::QString:
        // A number kept as text counts too: " 8080 " gives 8080, while "80a" leaves ok false and
        // ends in the fallback.
        number = value.toString().trimmed().toInt(&ok, 10);
        break;
    default:
        break;
    }
    // Out of bounds means the fallback, not the nearest bound: a ProxyPort of 70000 gives 8080,
    // not 65535.
    return ok && number >= key.min && number <= key.max ? number : key.fallback;
}

bool read(const SettingsStore &store, const Flag &key, const QString &section)
{
    const QVariant value = store.read(sectionOf(key.section, section), QLatin1String(key.key));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
        text == QLatin1String("0"))
        return false;
    return key.fallback;
}

void write(SettingsStore &store, const Flag &key, bool value, const QString &section)
{
    store.write(sectionOf(key.section, section), QLatin1String(key.key),
                value ? QStringLiteral("true") : QStringLiteral("false"));
}

void write(SettingsStore &store, const Text &key, const QString &value, const QString &section)
{
    store.write(sectionOf(key.section, section), QLatin1String(key.key), value);
}

void write(SettingsStore &store, const Number &key, int value, const QString &section)
{
    store.write(sectionOf(key.section, section), QLatin1String(key.key), qint32(value));
}

void remove(SettingsStore &store, const Text &key, const QString &section)
{
    store.remove(sectionOf(key.section, section), QLatin1String(key.key));
}

bool storeInFile(const SettingsStore &store)
{
    const QString value = read(store, StoreInFile).trimmed();
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           value == QLatin1String("1");
}

QString serviceBaseUrl()
{
    const SettingsStore store;
    return read(store, ServiceBaseUrl);
}

QString defaultLinkSet(int signInMethod)
{
    return signInMethod == 1 ? QStringLiteral("current") : QStringLiteral("classic");
}

QString linkSetChoice(const SettingsStore &store, int signInMethod)
{
    const QString stored = read(store, LinkSetChoice).trimmed();
    // The default is worked out at each read and not stored, so it follows a change of sign-in
    // method until a set is chosen.
    return stored.isEmpty() ? defaultLinkSet(signInMethod) : stored;
}

} // namespace Settings
