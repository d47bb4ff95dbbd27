/*
 * Keeps the table of outputs and answers questions about it: which row belongs to a kind, which
 * file output suits a file name, and what the Save dialog offers. The table is constant data, and
 * two compile-time checks stop the build when a kind or a text is missing, which the lookups rely
 * on. The window texts are stored untranslated and are translated only when text() is called. Row
 * order matters beyond listing: the first file output is the fallback for names that match no
 * pattern.
 */
#include "writers/Outputs.h"

#include "writers/BookmarkWriter.h"
#include "writers/JsonWriter.h"
#include "writers/ShortcutFolderWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace {

// A new output is a row here: its writer, its texts. The command line lists the rows in
// this order.
constexpr std::array kOutputs{
    OutputInfo{
        .kind = OutputKind::BookmarkFile,
        .name = "html",
        .option = "create-html",
        .valueName = "FILE",
        .optionHelp = "Writes the bookmark file FILE with no window, then ends. A file there is "
                      "replaced only by a whole new one.",
        .noun = "the bookmark file",
        .wroteStep = QT_TRANSLATE_NOOP("Outputs", "Wrote the bookmark file "),
        .fileBytes = BookmarkFileBytes,
        .filter = QT_TRANSLATE_NOOP("Outputs", "HTML files|*.html;*.htm"),
        .progress = QT_TRANSLATE_NOOP("Outputs", "Writing %1 links"),
        .cantSave = QT_TRANSLATE_NOOP("Outputs", "Can't save HTML file."),
        .created = QT_TRANSLATE_NOOP("Outputs",
                                     "HTML file with links was created. Now you can import in in "
                                     "your browser favorites. Check browser's help to know how "
                                     "to do it."),
        .openQuestion = QT_TRANSLATE_NOOP("Outputs", "Open this file?"),
        .cantOpen = QT_TRANSLATE_NOOP("Outputs", "Can't open file. Find it and open manually."),
    },
    OutputInfo{
        .kind = OutputKind::JsonFile,
        .name = "json",
        .option = nullptr,
        .valueName = "FILE",
        .optionHelp = nullptr,
        .noun = "the JSON file",
        .wroteStep = QT_TRANSLATE_NOOP("Outputs", "Wrote the JSON file "),
        .fileBytes = JsonFileBytes,
        .filter = QT_TRANSLATE_NOOP("Outputs", "JSON|*.json"),
        .progress = QT_TRANSLATE_NOOP("Outputs", "Writing %1 links"),
        .cantSave = QT_TRANSLATE_NOOP("Outputs", "Can't save JSON file."),
        .created = QT_TRANSLATE_NOOP("Outputs", "JSON file with links was created."),
        .openQuestion = QT_TRANSLATE_NOOP("Outputs", "Open this file?"),
        .cantOpen = QT_TRANSLATE_NOOP("Outputs", "Can't open file. Find it and open manually."),
    },
    OutputInfo{
        .kind = OutputKind::ShortcutFolder,
        .name = "folder",
        .option = "create-folder",
        .valueName = "FOLDER",
        .optionHelp = "Makes the folder of shortcuts inside FOLDER with no window, then ends. An "
                      "existing one is left as it is, and the run fails, unless --replace is "
                      "given.",
        .noun = "the folder of shortcuts",
        .wroteStep = QT_TRANSLATE_NOOP("Outputs", "Wrote the shortcut folder "),
        .writeFolder = WriteShortcutFolder,
    },
};

// Counts the rows for each number between the first and last kind, so both a missing kind and a
// doubled one fail.
constexpr bool everyKindOnce()
{
    for (int number = outputKindNumber(kFirstOutputKind);
         number <= outputKindNumber(kLastOutputKind); ++number) {
        int rows = 0;
        for (const OutputInfo &output : kOutputs)
            rows += outputKindNumber(output.kind) == number ? 1 : 0;
        if (rows != 1)
            return false;
    }
    // The loop cannot see a row whose kind lies outside the range; the size does. Kinds numbered 0
    // to 2 allow exactly 2 - 0 + 1 = 3 rows.
    return kOutputs.size() ==
           size_t(outputKindNumber(kLastOutputKind) - outputKindNumber(kFirstOutputKind) + 1);
}
static_assert(everyKindOnce(), "every OutputKind has exactly one row");

// The texts only: a function's address is no constant under the sanitizers, so that a row
// has its one writer is the table test's to check.
constexpr bool rowsWhole()
{
    for (const OutputInfo &output : kOutputs) {
        // The filter stands in for isFile(), which would have to compare a function's address.
        const bool file = output.filter != nullptr;
        const bool fileTexts = output.progress && output.cantSave && output.created &&
                               output.openQuestion && output.cantOpen;
        // Only a file output may go without an option of its own (--create-file reaches it).
        const bool reachable = output.option ? output.optionHelp != nullptr : file;
        // The texts around a file write are required only of rows with a filter; a folder row may
        // leave them null. A row with an option must also have its help text.
        if ((file && !fileTexts) || !output.name || !reachable || !output.valueName ||
            !output.noun || !output.wroteStep)
            return false;
    }
    return true;
}
static_assert(rowsWhole(), "a row has all of its texts");

// The patterns of a filter entry, "Description|*.A;*.B".
QStringList patternsOf(const QString &filter)
{
    // Takes what follows the first bar: "HTML files|*.html;*.htm" gives "*.html" and "*.htm".
    // Empty parts, as from a trailing semicolon, are dropped.
    return filter.section(QLatin1Char('|'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

QString OutputInfo::text(const char *source) const
{
    // The context must be the one the table's QT_TRANSLATE_NOOP marks use, or the lookup finds no
    // translation and gives back the English source.
    return QCoreApplication::translate("Outputs", source);
}

std::span<const OutputInfo> outputs()
{
    // The span points into the static table, so it stays valid for the whole run.
    return kOutputs;
}

const OutputInfo &outputInfo(OutputKind kind)
{
    for (const OutputInfo &output : kOutputs) {
        if (output.kind == kind)
            return output;
    }
    // everyKindOnce holds for every value of the enum, and nothing makes another.
    Q_UNREACHABLE();
}

OutputKind fileOutputFor(const QString &fileName)
{
    // Only the last part of the path counts, so a folder called "old.json" does not decide the
    // format.
    const QString name = QFileInfo(fileName).fileName();
    const OutputInfo *first = nullptr;
    for (const OutputInfo &output : kOutputs) {
        if (!output.isFile())
            continue;
        // Remembered before its patterns are tried, as the answer when no row matches: "links.txt"
        // ends up as the bookmark file.
        if (!first)
            first = &output;
        // Uses the untranslated filter, so the language of the program cannot change which format
        // a name selects.
        for (const QString &pattern : patternsOf(QString::fromLatin1(output.filter))) {
            // The expression built from a wildcard is anchored at both ends: "LINKS.JSON" matches
            // "*.json", but "links.json.bak" does not.
            const QRegularExpression match(
                QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                QRegularExpression::CaseInsensitiveOption);
            if (match.match(name).hasMatch())
                return output.kind;
        }
    }
    // Needs at least one file output in the table; without one, first would be null here.
    return first->kind;
}

QString saveDialogFilter()
{
    // Each entry already has a bar between description and patterns, so joining with bars gives
    // alternating fields: "HTML files|*.html;*.htm|JSON|*.json|All files|*.*" when untranslated.
    QStringList entries;
    for (const OutputInfo &output : kOutputs) {
        if (output.isFile())
            entries.append(output.text(output.filter));
    }
    // Belongs to no row and is translated in another context, so it does not go through text().
    entries.append(QCoreApplication::translate("DestinationPickers", "All files|*.*"));
    return entries.join(QLatin1Char('|'));
}
