#pragma once

#include "common/HttpRequest.h"
#include "common/OutputKind.h"
#include "links/CLinkGroup.h"
#include "platform/AtomicFile.h"

#include <QString>
#include <functional>
#include <span>

class MessageBoxes;

// One output as the window, the command line and the Create see it: a row of the table in
// Outputs.cpp. The texts of the program are translated in the context "Outputs" (text());
// the command line's stay English, as all its texts do.
struct OutputInfo
{
    OutputKind kind;
    const char *name; // a short name for it: "folder", "html"

    // The command line: --option VALUE asks for it; its help, and its words for the target.
    // A file output without an option of its own is asked for with --create-file FILE and
    // its name in --format (or its file name's extension).
    const char *option;
    const char *valueName;
    const char *optionHelp;
    const char *noun;

    const char *wroteStep; // the step line once it is written; where it is written follows

    // A folder output: the folder folderName inside createFolderIn, written whole; its writer
    // talks to the user itself.
    bool (*writeFolder)(const CLinkGroup &root, const QString &createFolderIn,
                        const QString &folderName, const MessageBoxes &boxes,
                        const ShouldStop &shouldStop) = nullptr;

    // A file output: its bytes, made while they are written (again at a Retry), and what
    // writeFileOutput (writers/FileOutput.h) says around them. The stop check is asked
    // between the pieces they hand on, so a writer need not ask it itself.
    FileBytes (*fileBytes)(const CLinkGroup &root, const ShouldStop &shouldStop) = nullptr;
    const char *filter = nullptr;   // its entry of the Save dialog: "Description|*.A;*.B"
    const char *progress = nullptr; // %1 the number of links
    const char *cantSave = nullptr;
    const char *created = nullptr;
    const char *openQuestion = nullptr;
    const char *cantOpen = nullptr;

    bool isFile() const { return fileBytes != nullptr; }
    QString text(const char *source) const;
};

// Every output, in the order the command line's help and the Save dialog list them.
std::span<const OutputInfo> outputs();
const OutputInfo &outputInfo(OutputKind kind);

// The file output for a file of this name: the first whose filter has a pattern the name
// matches in any case, else the first file output.
OutputKind fileOutputFor(const QString &fileName);

// The Save dialog's filter in the form qtFileFilter reads: each file output's entry, then
// every file.
QString saveDialogFilter();
