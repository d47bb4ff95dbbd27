#pragma once

#include "common/OutputKind.h"

#include <QString>
#include <optional>

class QCommandLineParser;

// What "linkwright --create-html FILE" or "--create-folder FOLDER" (each output's option in
// the table of outputs) asks for. A value that is
// not given comes from the stored settings, as the window would use it.
struct CommandLineCreateOptions
{
    OutputKind output = OutputKind::BookmarkFile;
    QString target; // a file output's file, or the folder in which a folder output is made
    QString option; // the option that named it, without its "--"

    std::optional<QString> groupName;
    std::optional<QString> folderName;
    std::optional<QString> email;
    bool replace = false;
    bool passwordFromStdin = false;
    bool quiet = false;
    bool noAvatars = false;
};

// Adds the options of a Create from the command line to parser.
void addCommandLineCreateOptions(QCommandLineParser &parser);

// After parsing: nothing when no Create is asked for, else its options. A combination that
// makes no sense sets usageError and gives nothing.
std::optional<CommandLineCreateOptions> commandLineCreateOptions(const QCommandLineParser &parser,
                                                                 QString &usageError);

// Runs the Create with no window, no display and no start-up lock, telling each step on
// the error output. Writes neither the window's settings nor its histories, only renewed
// tokens. Returns the exit status: 0 written, 1 failed, 2 a usage error. A run stopped by
// SIGINT, SIGTERM or SIGHUP ends by that signal once nothing is left half done.
int RunCommandLineCreate(int argc, char **argv, const CommandLineCreateOptions &options);
