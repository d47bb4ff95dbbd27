#include "writers/Outputs.h"

#include "writers/BookmarkWriter.h"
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
        .filter = QT_TRANSLATE_NOOP("Outputs", "HTML files|*.HTM;*.HTML"),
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
    return kOutputs.size() ==
           size_t(outputKindNumber(kLastOutputKind) - outputKindNumber(kFirstOutputKind) + 1);
}
static_assert(everyKindOnce(), "every OutputKind has exactly one row");

constexpr bool rowsWhole()
{
    for (const OutputInfo &output : kOutputs) {
        const bool folder = output.writeFolder != nullptr;
        const bool file = output.fileBytes && output.filter && output.progress && output.cantSave &&
                          output.created && output.openQuestion && output.cantOpen;
        if (folder == file || !output.name || !output.option || !output.valueName ||
            !output.optionHelp || !output.noun || !output.wroteStep)
            return false;
    }
    return true;
}
static_assert(rowsWhole(), "a row is a folder or a file output, with all of its texts");

// The patterns of a filter entry, "Description|*.A;*.B".
QStringList patternsOf(const QString &filter)
{
    return filter.section(QLatin1Char('|'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

QString OutputInfo::text(const char *source) const
{
    return QCoreApplication::translate("Outputs", source);
}

std::span<const OutputInfo> outputs()
{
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
    const QString name = QFileInfo(fileName).fileName();
    const OutputInfo *first = nullptr;
    for (const OutputInfo &output : kOutputs) {
        if (!output.isFile())
            continue;
        if (!first)
            first = &output;
        for (const QString &pattern : patternsOf(QString::fromLatin1(output.filter))) {
            const QRegularExpression match(
                QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                QRegularExpression::CaseInsensitiveOption);
            if (match.match(name).hasMatch())
                return output.kind;
        }
    }
    return first->kind;
}

QString saveDialogFilter()
{
    QStringList entries;
    for (const OutputInfo &output : kOutputs) {
        if (output.isFile())
            entries.append(output.text(output.filter));
    }
    entries.append(QCoreApplication::translate("DestinationPickers", "All files|*.*"));
    return entries.join(QLatin1Char('|'));
}
