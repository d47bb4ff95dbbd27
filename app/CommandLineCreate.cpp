#include "app/CommandLineCreate.h"

#include "app/CreatePipeline.h"
#include "app/frmSignIn.h"
#include "common/MessageBoxes.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/SettingsMigration.h"
#include "common/SettingsStore.h"
#include "common/StoredInputs.h"
#include "common/UserInterface.h"
#include "common/txStrings.h"
#include "platform/FolderHandle.h"
#include "platform/PlatformError.h"
#include "platform/Shell.h"
#include "platform/Signals.h"
#include "platform/Terminal.h"
#include "platform/UserWait.h"
#include "platform/txSupport.h"
#include "service/BrowserSignIn.h"
#include "writers/Outputs.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <utility>

namespace {

const QString kGroup = QStringLiteral("group");
const QString kFolderName = QStringLiteral("folder-name");
const QString kReplace = QStringLiteral("replace");
const QString kEMail = QStringLiteral("email");
const QString kPasswordStdin = QStringLiteral("password-stdin");
const QString kQuiet = QStringLiteral("quiet");
// Any file output, by its name in --format or else by the file's extension.
const QString kCreateFile = QStringLiteral("create-file");
const QString kFormat = QStringLiteral("format");
const QString kNoAvatars = QStringLiteral("no-avatars");

// A password is one short line; more than this is not one.
constexpr qsizetype kMaxPasswordLine = 4 * 1024;

// A counting step shown in place at a terminal, which the next line takes over.
bool stepInPlace = false;

void printLine(const QString &line)
{
    // Carriage return and clear to the line's end: the next line starts clean.
    if (std::exchange(stepInPlace, false))
        std::fputs("\r\033[K", stderr);
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

// The detail goes in parentheses after the text, and an empty one leaves no empty pair behind.
void printError(const QString &text, const QString &detail = QString())
{
    printLine(QStringLiteral("linkwright: ") + text +
              (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QLatin1Char(')')));
}

// A box's text as one line: the path before its empty line ends with a colon.
QString oneLine(QString text)
{
    // The double break has to go first: "/a/b\r\n\r\nIt exists" becomes "/a/b: It exists". If
    // single breaks were replaced before it, two spaces would stand where the colon belongs.
    text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral(": "));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

// The user-interface seam for a run with nobody at a window: the options answer the
// questions, and what a box would show becomes a line on the error output. Choosers and
// the shell's "open" are given up, as nobody is there to use them.
class CommandLineUserInterface final : public AbsentUserInterface, public IRunFeedback
{
public:
    CommandLineUserInterface(bool quiet, bool replace, int browserWaitMs)
        : m_quiet(quiet), m_replace(replace), m_browserWaitMs(browserWaitMs)
    {
    }

    int showMessage(QWidget *, const MessageRequest &request) override
    {
        const MsgStyle buttons = buttonsOf(request.style);
        const MsgStyle icon = iconOf(request.style);
        if (buttons == MsgStyle::OkCancel && icon == MsgStyle::Information)
            return MsgResult::Cancel; // the offer to open the output; its step line says where
        if (buttons == MsgStyle::OkCancel && icon == MsgStyle::Question) {
            // The one such question: may the existing shortcut folder go?
            if (m_replace) {
                reportStep(oneLine(request.text) +
                           QStringLiteral(" Yes (--replace): it goes to the trash."));
                return MsgResult::Ok;
            }
            printError(oneLine(request.text),
                       QStringLiteral("No: it stays as it is; --replace moves it to the trash"));
            return MsgResult::Cancel;
        }
        // Nobody is there to retry, so every other box is a failure told. A next step after
        // it (a lone line end) gets a line of its own, after the failure's detail.
        QString text = request.text;
        QString nextStep;
        const qsizetype end = text.lastIndexOf(QLatin1Char('\n'));
        if (end > 0 && text.at(end - 1) != QLatin1Char('\r')) {
            nextStep = text.mid(end + 1);
            text.truncate(end);
        }
        printError(oneLine(text), oneLine(request.detail));
        if (!nextStep.isEmpty())
            printError(oneLine(nextStep));
        return buttons == MsgStyle::OkOnly ? MsgResult::Ok : MsgResult::Cancel;
    }

    QString askText(QWidget *, const QString &prompt, const QString &,
                    const QString &defaultText) override
    {
        // The question is printed as an error with its default in parentheses, and the answer is a
        // null string: the default is not accepted on the user's behalf.
        printError(oneLine(prompt), defaultText);
        return QString();
    }

    // A new approval: the address always goes out, even with --quiet, since the run waits
    // for it; a browser opens it only where a graphical session can show one.
    bool openUrl(const QUrl &url) override
    {
        printLine(QStringLiteral("To sign in, open this address in a browser: ") +
                  url.toString(QUrl::FullyEncoded));
        const bool graphical = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                               !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        const bool opened = !graphical || openWithDesktop(url);
        printLine(QStringLiteral("Waiting up to %1 minutes for the browser's answer; Ctrl-C stops.")
                      .arg(m_browserWaitMs / 60000));
        return opened;
    }

    // The address is out already; a note (no browser started) goes with it.
    void beginBrowserWait(const QUrl &, const std::function<QUrl()> &, const QString &note) override
    {
        if (!note.isEmpty())
            printLine(note);
    }

    void reportStep(const QString &step) override
    {
        if (!m_quiet)
            printLine(step);
    }

    // What the output lacks, even with --quiet.
    void reportNote(const QString &note) override { printLine(note); }
    // At a terminal the counting steps rewrite one line, at most every 50 ms and always
    // their last; a log gets only the steps, one line each.
    void reportProgress(const QString &what) override { m_progress = what; }
    void reportCount(int done, int total) override
    {
        if (m_quiet || !m_terminal || m_progress.isEmpty())
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (done < total && now - m_shownAt < 50)
            return;
        m_shownAt = now;
        std::fputs(("\r" + m_progress + QStringLiteral("\033[K")).toUtf8().constData(), stderr);
        std::fflush(stderr);
        stepInPlace = true;
    }
    void endWork() override
    {
        if (std::exchange(stepInPlace, false))
            std::fputs("\n", stderr);
    }

private:
    const bool m_terminal = errorOutputIsTerminal();
    QString m_progress;
    qint64 m_shownAt = 0;
    bool m_quiet;
    bool m_replace;
    int m_browserWaitMs;
};

// The settings file as the user finds it, under "~".
QString shownSettingsFile(const SettingsStore &store)
{
    const QString file = store.fileName();
    const QString home = QDir::homePath() + QLatin1Char('/');
    return file.startsWith(home) ? QStringLiteral("~/") + file.mid(home.size()) : file;
}

// The command line takes its sign-in way from the settings alone.
QString browserInsteadLine(const SettingsStore &store)
{
    return QStringLiteral("You can sign in in the browser instead: set %1=%2 in [%3] of %4")
        .arg(QLatin1String(Settings::SignInMethod.key))
        .arg(int(SignInSettings::Browser))
        .arg(QLatin1String(Settings::SignInMethod.section), shownSettingsFile(store));
}

// The first line of standard input, without its line end: at a terminal after a prompt and
// unseen. Nothing, after telling the user, when it is not a password.
std::optional<QString> passwordFromStdin()
{
    const SecretLine line = readSecretLine("Password: ", kMaxPasswordLine);
    if (line.tooLong) {
        printError(QStringLiteral("The password on standard input is longer than 4 KiB."),
                   QStringLiteral("give it as one line of at most 4096 bytes"));
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(line.text);
    if (utf8.hasError() || line.text.contains('\0')) {
        printError(QStringLiteral("The password on standard input is not text."),
                   QStringLiteral("give it as UTF-8, without NUL bytes"));
        return std::nullopt;
    }
    return text;
}

QString absolutePath(const QString &path)
{
    // An empty path stays empty. Made absolute, it would name the current directory, and a missing
    // folder would pass for the one the command was started in.
    return path.isEmpty() ? path : QDir::current().absoluteFilePath(path);
}

// The values of the run, checked as the window checks its fields; 2 after telling the
// user what is missing, 1 for a folder that --replace would have to move, else 0.
int prepare(const CommandLineCreateOptions &options, const MessageBoxes &boxes,
            CreateRequest &request)
{
    const SettingsStore store; // read only: nothing of the window's is written back
    const StoredInputs stored = readStoredFields(store);
    const OutputInfo &output = outputInfo(options.output);
    request.output = options.output;
    request.browser = Settings::read(store, Settings::SignInMethod) == SignInSettings::Browser;
    request.groupName = options.groupName.value_or(stored.GroupName);
    request.avatars = !options.noAvatars && Settings::read(store, Settings::Avatars);
    request.folderName = options.folderName.value_or(stored.FolderName);
    if (output.isFile()) {
        const QString file = absolutePath(options.target);
        request.fileName = [file] { return file; };
    } else {
        request.createFolderIn = absolutePath(options.target);
    }

    if (request.browser) {
        if (options.email || options.passwordFromStdin)
            boxes.feedback().reportStep(QStringLiteral(
                "The browser sign-in is chosen: --email and --password-stdin are not used."));
    } else {
        request.browserInstead = browserInsteadLine(store);
        // Trimmed, as the window trims its fields.
        request.email = txTrimEx(options.email.value_or(stored.EMail));
        if (request.email.isEmpty()) {
            printError(emptyEMailMessage(), QStringLiteral("give --email ADDRESS; none is stored"));
            return 2;
        }
        Secrets::Value password{QString(), true};
        if (options.passwordFromStdin) {
            const std::optional<QString> typed = passwordFromStdin();
            if (!typed)
                return 2;
            password.text = *typed;
        } else
            password = Secrets::read(store, Secrets::AccountPassword);
        request.password = txTrimEx(password.text);
        if (request.password.isEmpty()) {
            QString where = QStringLiteral("none is stored; give it with --password-stdin");
            if (options.passwordFromStdin)
                where = QStringLiteral("standard input (--password-stdin) gave none");
            else if (!password.known)
                where = QStringLiteral(
                    "none in the settings, and no keyring answered; give it with --password-stdin");
            printError(emptyPasswordMessage(), where);
            return 2;
        }
    }

    if (output.isFile() && options.target.isEmpty()) {
        printError(QStringLiteral("--%1 needs the name of %2.")
                       .arg(options.option, QLatin1String(output.noun)));
        return 2;
    }
    if (output.isFile() && txTrimEx(request.groupName).isEmpty()) {
        printError(QStringLiteral("The group name is empty."), QStringLiteral("give --group NAME"));
        return 2;
    }
    if (!output.isFile() && txTrimEx(request.folderName).isEmpty()) {
        printError(QStringLiteral("The folder name is empty."),
                   QStringLiteral("give --folder-name NAME"));
        return 2;
    }
    // The destination is named, as a script may give several.
    const QString destination =
        output.isFile() ? QFileInfo(request.fileName()).absolutePath() : request.createFolderIn;
    if (!txIsDirectoryExist(destination)) {
        printError(destination.isEmpty()
                       ? destinationMissingMessage()
                       : destination + QStringLiteral(": ") + destinationMissingMessage());
        return 2;
    }
    if (CheckCreateInputs(request, boxes) != CreateCheck::Passed)
        return 2;
    // The writer would only refuse it after the sign-in.
    if (!output.isFile() && !options.replace) {
        const QString top = txBuildFileName(request.createFolderIn, request.folderName);
        if (txIsFileOrDirectoryExist(top)) {
            boxes.plain(
                pathMessage(top, QCoreApplication::translate("ShortcutFolderWriter",
                                                             "Folder already exist. Delete it?")),
                MsgStyle::Question | MsgStyle::OkCancel);
            return 1;
        }
    }
    return 0;
}

int create(const CommandLineCreateOptions &options)
{
    CommandLineUserInterface ui(options.quiet, options.replace, kBrowserWaitMs);
    const MessageBoxes boxes(ui, nullptr, ui);
    CreateRequest request;
    request.browserWaitMs = kBrowserWaitMs;
    try {
        if (const int refused = prepare(options, boxes, request))
            return refused;
        // A link-set file that cannot be used stops the run before anything is sent.
        if (!LoadCreateLinkSet(request.browser, boxes, request.links))
            return 1;
    } catch (const std::exception &error) {
        printError(QStringLiteral("Can't read the settings."), errorDetail(error));
        return 1;
    }

    // Until here a signal ends the process at once: nothing has been sent or written.
    noteTerminationSignals();
    // Nothing to keep responsive here: a caught signal is the only cancel, for the requests
    // and the keyring's waits alike.
    const auto stopOnSignal = [] { return terminationSignal() != 0; };
    const UserWait::StopCheck stop(stopOnSignal);
    bool written = false;
    request.processEndsAfter = true;
    try {
        written = RunCreate(request, ui, ui, nullptr, stopOnSignal);
    } catch (const std::exception &error) {
        printError(QStringLiteral("The command stopped because of an error."), errorDetail(error));
    }
    // The process may end by the signal, past every destructor: what a stopped write made
    // goes first.
    FolderHandle::waitForRemovals();
    if (const int signal = terminationSignal()) {
        printError(QStringLiteral("Stopped by %1.").arg(signalName(signal)),
                   written ? QStringLiteral("the output was written whole before")
                           : QStringLiteral("nothing was written"));
        return 1;
    }
    return written ? 0 : 1;
}

} // namespace

void addCommandLineCreateOptions(QCommandLineParser &parser)
{
    QStringList formats;
    for (const OutputInfo &output : outputs()) {
        if (output.isFile())
            formats.append(QLatin1String(output.name));
        if (output.option)
            parser.addOption({QLatin1String(output.option), QLatin1String(output.optionHelp),
                              QLatin1String(output.valueName)});
    }
    parser.addOptions({
        {kCreateFile,
         QStringLiteral("Writes FILE with no window, then ends, in the format that --format "
                        "names, else the one of its extension (.json: JSON, else the bookmark "
                        "file). A file there is replaced only by a whole new one."),
         QStringLiteral("FILE")},
        {kFormat,
         QStringLiteral("With --create-file: the format, %1.")
             .arg(formats.join(QStringLiteral(" or "))),
         QStringLiteral("FORMAT")},
        {kGroup, QStringLiteral("With --create-html: the title of the top bookmark folder."),
         QStringLiteral("NAME")},
        {kFolderName, QStringLiteral("With --create-folder: the name of the folder of shortcuts."),
         QStringLiteral("NAME")},
        {kReplace, QStringLiteral("With --create-folder: moves an existing folder of shortcuts "
                                  "to the trash and makes it anew.")},
        {kEMail, QStringLiteral("The account's e-mail address."), QStringLiteral("ADDRESS")},
        {kPasswordStdin,
         QStringLiteral("Reads the account's password from the first line of standard input "
                        "(at a terminal: asked for, and not shown as it is typed).")},
        {kQuiet, QStringLiteral("Prints only errors.")},
        {kNoAvatars, QStringLiteral("Leaves out the blogs' pictures ([Links] Avatars).")},
    });
}

std::optional<CommandLineCreateOptions> commandLineCreateOptions(const QCommandLineParser &parser,
                                                                 QString &usageError)
{
    const auto any = [&parser](std::initializer_list<QString> names) {
        for (const QString &name : names)
            if (parser.isSet(name))
                return true;
        return false;
    };
    // "--a", "--a or --b", "--a, --b or --c", for the outputs that pass, and --create-file
    // when a file output passes and it is given or not asked about.
    const auto options = [&parser](const auto &pass, const QString &last, bool onlyGiven = false) {
        QStringList names;
        bool file = false;
        for (const OutputInfo &output : outputs()) {
            if (!pass(output))
                continue;
            file |= output.isFile();
            if (output.option)
                names.append(QStringLiteral("--") + QLatin1String(output.option));
        }
        if (file && (!onlyGiven || parser.isSet(kCreateFile)))
            names.append(QStringLiteral("--") + kCreateFile);
        const QString end = names.isEmpty() ? QString() : names.takeLast();
        return names.isEmpty() ? end : names.join(QStringLiteral(", ")) + last + end;
    };
    const auto all = [](const OutputInfo &) { return true; };
    const auto folders = [](const OutputInfo &output) { return !output.isFile(); };
    const auto files = [](const OutputInfo &output) { return output.isFile(); };
    const auto given = [&parser](const OutputInfo &output) {
        return output.option ? parser.isSet(QLatin1String(output.option))
                             : output.isFile() && parser.isSet(kCreateFile);
    };

    const OutputInfo *chosen = nullptr;
    QString chosenOption;
    int count = 0;
    for (const OutputInfo &output : outputs()) {
        if (output.option && given(output)) {
            if (!chosen) {
                chosen = &output;
                chosenOption = QLatin1String(output.option);
            }
            ++count;
        }
    }
    if (parser.isSet(kCreateFile)) {
        ++count;
        const OutputInfo *file = nullptr;
        if (parser.isSet(kFormat)) {
            QStringList names;
            for (const OutputInfo &output : outputs()) {
                if (!output.isFile())
                    continue;
                names.append(QLatin1String(output.name));
                if (parser.value(kFormat) == QLatin1String(output.name))
                    file = &output;
            }
            if (!file) {
                usageError =
                    QStringLiteral("--format takes %1.").arg(names.join(QStringLiteral(" or ")));
                return std::nullopt;
            }
        } else {
            file = &outputInfo(fileOutputFor(parser.value(kCreateFile)));
        }
        if (!chosen) {
            chosen = file;
            chosenOption = kCreateFile;
        }
    } else if (parser.isSet(kFormat)) {
        usageError = QStringLiteral("--format goes with --create-file.");
        return std::nullopt;
    }
    if (!chosen) {
        if (any({kGroup, kFolderName, kReplace, kEMail, kPasswordStdin, kQuiet}))
            usageError = QStringLiteral("--group, --folder-name, --replace, --email, "
                                        "--password-stdin and --quiet go with ") +
                         options(all, QStringLiteral(" or ")) + QLatin1Char('.');
        return std::nullopt;
    }
    const bool file = chosen->isFile();
    if (count > 1)
        usageError = options(given, QStringLiteral(" and "), true) +
                     QStringLiteral(" cannot be given together.");
    else if (file && any({kFolderName, kReplace}))
        usageError = QStringLiteral("--folder-name and --replace go with ") +
                     options(folders, QStringLiteral(" or ")) + QLatin1Char('.');
    else if (!file && parser.isSet(kGroup))
        usageError = QStringLiteral("--group goes with ") + options(files, QStringLiteral(" or ")) +
                     QLatin1Char('.');
    else if (!parser.positionalArguments().isEmpty())
        usageError = QStringLiteral("unexpected argument '%1'")
                         .arg(parser.positionalArguments().constFirst());
    if (!usageError.isEmpty())
        return std::nullopt;

    CommandLineCreateOptions result;
    result.output = chosen->kind;
    result.option = chosenOption;
    result.target = parser.value(chosenOption);
    if (parser.isSet(kGroup))
        result.groupName = parser.value(kGroup);
    if (parser.isSet(kFolderName))
        result.folderName = parser.value(kFolderName);
    if (parser.isSet(kEMail))
        result.email = parser.value(kEMail);
    result.replace = parser.isSet(kReplace);
    result.passwordFromStdin = parser.isSet(kPasswordStdin);
    result.quiet = parser.isSet(kQuiet);
    result.noAvatars = parser.isSet(kNoAvatars);
    return result;
}

int RunCommandLineCreate(int argc, char **argv, const CommandLineCreateOptions &options)
{
    int status = 1;
    int signal = 0;
    {
        ignoreFileSizeLimitSignal();
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Corvantis"));
        QCoreApplication::setApplicationName(QStringLiteral("Linkwright"));
        Settings::migrate();
        status = create(options);
        signal = terminationSignal();
    }
    // Only now, with everything closed: the caller sees the interruption as such.
    if (signal != 0)
        endBySignal(signal);
    return status;
}
