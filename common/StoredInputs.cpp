#include "common/StoredInputs.h"

#include "common/SettingsStore.h"
#include "common/modPasswordCryptor.h"
#include "platform/txSupport.h"

#include <QVariant>

namespace {

const QString kEMail = QStringLiteral("E-Mail");
const QString kPassword = QStringLiteral("Password");
const QString kCreateFolderIn = QStringLiteral("Create Folder In");
const QString kFolderName = QStringLiteral("Folder Name");
const QString kFileName = QStringLiteral("File Name");
const QString kGroupName = QStringLiteral("Group Name");
const QString kSaveWhatIndex = QStringLiteral("Save What Index");

// A hand-edited value QSettings reads as a list, a byte array or a variant is not text.
QString readText(const SettingsStore &store, const QString &key, const QString &fallback)
{
    const QVariant value = store.read(QString(), key);
    if (value.typeId() != QMetaType::QString)
        return fallback;
    return value.toString();
}

int readIndex(const SettingsStore &store, const QString &key)
{
    const QVariant value = store.read(QString(), key);
    bool ok = false;
    int index = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        index = value.toInt(&ok);
        break;
    case QMetaType::QString:
        index = value.toString().trimmed().toInt(&ok, 10);
        break;
    default:
        break;
    }
    return ok && (index == 0 || index == 1) ? index : 0;
}

} // namespace

StoredInputs readStoredInputs(const SettingsStore &store)
{
    StoredInputs inputs;
    inputs.EMail = readText(store, kEMail, QString());
    inputs.Password =
        UnscramblePassword(readText(store, kPassword, QString()), ScramblerConstant(store));
    inputs.CreateFolderIn = readText(store, kCreateFolderIn, txGetSpecialFolder(CSIDL_DESKTOP));
    inputs.FolderName = readText(store, kFolderName, QStringLiteral("Linkwright"));
    inputs.FileName = readText(store, kFileName, QString());
    inputs.GroupName = readText(store, kGroupName, QStringLiteral("Tumblr"));
    inputs.SaveWhatIndex = readIndex(store, kSaveWhatIndex);
    return inputs;
}

void writeStoredInputs(SettingsStore &store, const StoredInputs &inputs)
{
    store.write(QString(), kEMail, inputs.EMail);
    store.write(QString(), kPassword, ScramblePassword(inputs.Password, ScramblerConstant(store)));
    store.write(QString(), kCreateFolderIn, inputs.CreateFolderIn);
    store.write(QString(), kFolderName, inputs.FolderName);
    store.write(QString(), kFileName, inputs.FileName);
    store.write(QString(), kGroupName, inputs.GroupName);
    store.write(QString(), kSaveWhatIndex, static_cast<qint32>(inputs.SaveWhatIndex));
    store.sync();
}
