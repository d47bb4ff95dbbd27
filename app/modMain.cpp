#include "app/modMain.h"

#include "app/Accessibility.h"
#include "app/CommandLineCreate.h"
#include "app/QtUserInterface.h"
#include "app/ShortcutOpener.h"
#include "app/Translations.h"
#include "app/frmMain.h"
#include "common/AppIdentity.h"
#include "platform/Activation.h"
#include "platform/DisplayPlatforms.h"
#include "platform/SessionBus.h"
#include "platform/Signals.h"
#include "platform/StartupGuard.h"
#include "platform/modRibbolt.h"
#include "platform/txSupport.h"

#include <QApplication>
#include <QByteArrayView>
#include <QCommandLineParser>
#include <QLocale>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// A bus that works answers its Hello within milliseconds.
constexpr int kSessionBusProbeMs = 500;

// Qt names the platform plugin it could not find before its fatal error.
bool waylandPluginMissing = false;

void fatalToExit(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (message.contains(QLatin1String("platform plugin \"wayland\"")))
        waylandPluginMissing = true;
    // Qt's fatal errors (no display, say) end the process with a plain failure code
    // rather than an abort and a core dump. Only the platform's start can fail here, and
    // Qt's words do not tell a newcomer what is missing.
    if (type == QtFatalMsg) {
        // At a Wayland desktop without XWayland, only Qt's Wayland plugin can help.
        if (waylandPluginMissing && qEnvironmentVariableIsEmpty("DISPLAY"))
            std::fputs("Linkwright needs a graphical session: install qt6-wayland, or start it "
                       "in an X11 session.\n",
                       stderr);
        else
            std::fputs("Linkwright needs a graphical session: an X11 or Wayland desktop, or "
                       "xvfb-run.\n",
                       stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

// What the command line asks for. Parsed before any platform starts, so that --help and
// --version answer without a display and the opener can still choose its platform.
struct CommandLine
{
    std::optional<int> exitCode; // set when the answer is given and the process ends
    QStringList files;
    std::optional<CommandLineCreateOptions> create;
};

// The command's name, whatever path or link started it.
constexpr char kCommandName[] = "linkwright";

void printUsageError(const QString &error)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kCommandName, qPrintable(error),
                 kCommandName);
}

CommandLine parseCommandLine(int argc, char **argv)
{
    QCoreApplication core(argc, argv);
    const AppIdentity &identity = appIdentity();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes links to the blogs of a Tumblr account, or opens Internet "
                       "Shortcut (.URL) files in the default browser."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Internet Shortcut (.URL) files to open in the default browser, with "
                       "no window. Without files or a Create option, the window opens."),
        QStringLiteral("[FILE.URL...]"));
    addCommandLineCreateOptions(parser);
    // QApplication takes these out later; they must not count as unknown here.
    static constexpr const char *qtValued[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "qwindowicon",
                                               "qwindowtitle",
                                               "display",
                                               "geometry",
                                               "title",
                                               "icon",
                                               "name",
                                               "style",
                                               "stylesheet",
                                               "session",
                                               "qmljsdebugger"};
    static constexpr const char *qtFlags[] = {"reverse", "widgetcount", "testability", "nograb",
                                              "dograb",  "sync",        "qdevel",      "qdebug"};
    for (const char *name : qtValued) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : qtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(QCoreApplication::arguments())) {
        printUsageError(parser.errorText());
        return {2, {}, {}};
    }
    const bool all = parser.isSet(QStringLiteral("help-all"));
    if (all || parser.isSet(QStringLiteral("help"))) {
        // The parser names the program by argv[0], which may be a whole path.
        QString help = parser.helpText();
        const QString usage = QStringLiteral("Usage: ");
        const qsizetype end = help.indexOf(QLatin1Char(' '), usage.size());
        if (help.startsWith(usage) && end > 0)
            help.replace(usage.size(), end - usage.size(), QLatin1String(kCommandName));
        std::fputs(qPrintable(help), stdout);
        // The parser here runs before QApplication, so it cannot list Qt's options itself.
        if (all)
            std::fputs("\nQt's own options are accepted too, among them -platform NAME, "
                       "-platformtheme NAME,\n-style NAME, -stylesheet FILE, -reverse, "
                       "-qwindowgeometry GEOMETRY, -qwindowtitle TITLE\nand, on X11, "
                       "-display DISPLAY.\n",
                       stdout);
        return {EXIT_SUCCESS, {}, {}};
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(identity.ExecutableName), qPrintable(identity.Version));
        return {EXIT_SUCCESS, {}, {}};
    }
    QString usage;
    auto create = commandLineCreateOptions(parser, usage);
    if (!usage.isEmpty()) {
        printUsageError(usage);
        return {2, {}, {}};
    }
    return {std::nullopt, parser.positionalArguments(), create};
}

bool platformChosenByUser(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        if (arg == "-platform" || arg == "--platform")
            return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The window and the opener take the session's platforms in one order
// (sessionDisplayPlatforms), unless the user chose one. A file manager may start the opener
// without a reachable display (or with a stale DISPLAY), and a shortcut needs no window:
// it falls back to offscreen. Only a box about a bad shortcut would go unseen then.
bool chooseDisplayPlatform(int argc, char **argv, const QByteArray &fallback)
{
    if (platformChosenByUser(argc, argv))
        return false;
    const QByteArray platforms = sessionDisplayPlatforms() + fallback;
    if (platforms.isEmpty())
        return false;
    qputenv("QT_QPA_PLATFORM", platforms);
    return true;
}

// Every window names the desktop entry, so the shell shows its icon and name.
void nameDesktopEntry()
{
    QApplication::setOrganizationName(QStringLiteral("Corvantis"));
    QApplication::setApplicationName(QStringLiteral("Linkwright"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvantis.Linkwright"));
}

// Where we fell back to offscreen, nobody could see or close a box, so it would wait
// forever: its text goes to the error output instead, answered as a user who is not there.
class ConsoleUserInterface final : public AbsentUserInterface
{
public:
    int showMessage(QWidget *owner, const MessageRequest &request) override
    {
        QString text = request.text;
        if (!request.detail.isEmpty())
            text += QStringLiteral("\r\n\r\n") + request.detail;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(text));
        return AbsentUserInterface::showMessage(owner, request);
    }
    bool openInShell(QWidget *owner, const QString &path) override
    {
        return m_qt.openInShell(owner, path);
    }
    bool openUrl(const QUrl &url) override { return m_qt.openUrl(url); }

private:
    QtUserInterface m_qt;
};

// Opens the shortcuts named on the command line and ends: no window, no start-up lock,
// no settings or histories, so it works beside a running window.
int openFiles(int argc, char **argv, const QStringList &files)
{
    const bool chosen = chooseDisplayPlatform(argc, argv, "offscreen");
    qInstallMessageHandler(fatalToExit);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    // The browser that we start must not inherit our fallback.
    if (chosen)
        qunsetenv("QT_QPA_PLATFORM");
    nameDesktopEntry();
    letFixedWindowsGrowWhenMaximized();
    const ProgramTranslations translations{QLocale()};
    if (chosen && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        ConsoleUserInterface console;
        return OpenShortcuts(files, console);
    }
    QtUserInterface ui;
    return OpenShortcuts(files, ui);
}

} // namespace

int Main(int argc, char **argv)
{
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    // Like the opener, a Create from the command line needs no window, display or lock.
    // It holds the same secrets and meets the same bus and disk as the window.
    if (commandLine.create) {
        forbidCoreDumps();
        ignoreFileSizeLimitSignal();
        probeSessionBus(kSessionBusProbeMs);
        return RunCommandLineCreate(argc, argv, *commandLine.create);
    }
    if (!commandLine.files.isEmpty())
        return openFiles(argc, argv, commandLine.files);

    forbidCoreDumps();
    ignoreFileSizeLimitSignal();
    holdTerminationSignals();
    const QVariantMap activation = ActivationPlatformData();
    // Before Qt: its accessibility bridge and D-Bus code wait on a silent bus without
    // bound, and where there is no bus they would autolaunch one.
    probeSessionBus(kSessionBusProbeMs);
    const bool chosen = chooseDisplayPlatform(argc, argv, QByteArray());
    qInstallMessageHandler(fatalToExit);
    QApplication app(argc, argv);
    // The programs that we start choose their own.
    if (chosen)
        qunsetenv("QT_QPA_PLATFORM");
    nameDesktopEntry();
    const ProgramTranslations translations{QLocale()};
    qInstallMessageHandler(nullptr);
    letFixedWindowsGrowWhenMaximized();

    txSetWindowResIconAll(nullptr, QStringLiteral("A_MAIN"));

    // Held until the process ends. The second lock sits beside the settings (where QSettings
    // keeps them), so one home means one window whatever the runtime folder.
    static StartupGuard StartupGuard;
    if (!StartupGuard.startCheck(
            AppGuid, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Corvantis"))) {
        // A start from a terminal would otherwise seem to have done nothing.
        Activation asked = RequestActivation(QGuiApplication::desktopFileName(), activation);
        // Without a bus, through the socket in the private runtime folder.
        if (asked == Activation::NoAnswer)
            asked = RequestLocalActivation(activation);
        switch (asked) {
        case Activation::CameForward:
            std::puts(qPrintable(QCoreApplication::translate(
                "modMain", "Linkwright is already running: its window was brought forward.")));
            break;
        case Activation::Asked:
            std::puts(qPrintable(QCoreApplication::translate(
                "modMain",
                "Linkwright is already running: its window was asked to come forward.")));
            break;
        case Activation::NoAnswer:
            std::puts(qPrintable(
                QCoreApplication::translate("modMain", "Linkwright is already running.")));
            break;
        }
        return 0;
    }

    // Qt's accessibility bridge and the keyring connect to the bus without bound: the
    // connection they share is made here, within one.
    connectQtSessionBus();
    installAccessibleSeparators();
    ToolbarShow();
    QtUserInterface ui;
    frmMain window(ui);
    routeTerminationTo(&window);
    window.show();
    // Served once the window is on the screen: the name on the bus costs round trips that
    // the first paint need not wait for. A second start before then finds the lock held.
    window.afterFirstPaint([&window] {
        ServeActivation(QGuiApplication::desktopFileName(), &window);
        ServeLocalActivation(&window);
    });
    const int exitCode = app.exec();
    if (sessionBusConnectAbandoned()) {
        // Qt's D-Bus thread still waits on a bus that stopped answering, and Qt would wait
        // for that thread at exit. Everything is saved by now.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
