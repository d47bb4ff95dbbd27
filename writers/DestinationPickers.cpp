/*
 * Asks the user for an output folder or file through the user interface's dialogs and returns the
 * path with native separators, or nullopt when nothing was chosen. The file picker opens with the
 * folder remembered in the settings and remembers the new one after a choice. The folder picker
 * touches no settings.
 */
#include "writers/DestinationPickers.h"

#include "common/MessageBoxes.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "common/UserInterface.h"
#include "common/txStrings.h"
#include "writers/Outputs.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace {

// "*.*" is Windows' way of saying every file.
QString qtPattern(const QString &pattern)
{
    return pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
}

} // namespace

QString qtFileFilter(const QString &filter)
{
    // Labels and patterns alternate: "Web|*.htm;*.html|All|*.*" becomes "Web (*.htm *.html);;All
    // (*)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Stepping by pairs drops a last label that has no pattern, and an empty filter gives an empty
    // result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns.append(qtPattern(pattern.trimmed()));
        // Both values go into one arg() call, so a "%2" inside a label stays as text.
        entries.append(QStringLiteral("%1 (%2)").arg(parts.at(i), patterns.join(QLatin1Char(' '))));
    }
    return entries.join(QStringLiteral(";;"));
}

std::optional<QString> BrowseForFolder(const MessageBoxes &boxes, const QString &current)
{
    const std::optional<QString> folder = boxes.ui().chooseFolder(
        boxes.owner(),
        QCoreApplication::translate(
            "DestinationPickers",
            "Choose folder where program will create folder with folders with "
            "shortcuts ^^"),
        current);
    if (!folder)
        return std::nullopt;
    return QDir::toNativeSeparators(*folder);
}

std::optional<QString> BrowseForFile(const MessageBoxes &boxes, const QString &currentFileName,
                                     SettingsStore &store)
{
    const QString startFolder = Settings::read(store, Settings::LastHtmlFileDirectory);
    const std::optional<QString> chosen = boxes.ui().chooseSaveFile(
        boxes.owner(), currentFileName, qtFileFilter(saveDialogFilter()), startFolder);
    if (!chosen)
        return std::nullopt;
    const QString path = QDir::toNativeSeparators(*chosen);
    Settings::write(store, Settings::LastHtmlFileDirectory, txGetFilePath(path));
    store.sync();
    return path;
}
