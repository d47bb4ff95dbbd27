#include "app/modMain.h"

#include "app/Accessibility.h"
#include "app/ShortcutOpener.h"
#include "app/frmMain.h"
#include "common/QtUserInterface.h"
#include "platform/Activation.h"
#include "platform/Signals.h"
#include "platform/StartupGuard.h"
#include "platform/modRibbolt.h"
#include "platform/txSupport.h"

#include <QApplication>
#include <QByteArrayView>
#ifdef LINKWRIGHT_START_PROBE
#include "ExitAfterFirstPaint.h"
#endif
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

void fatalToExit(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    // Qt's fatal errors (no display, say) end the process with a plain failure code
    // rather than an abort and a core dump.
    if (type == QtFatalMsg)
        std::_Exit(EXIT_FAILURE);
}

// True when the command line names files, before QApplication has taken its own options
// out: the platform must be chosen before it starts.
bool namesFiles(int argc, char **argv)
{
    // Qt's options that take the next argument as their value.
    static constexpr QByteArrayView valued[] = {"platform",
                                                "platformpluginpath",
                                                "platformtheme",
                                                "plugin",
                                                "qwindowgeometry",
                                                "qwindowicon",
                                                "qwindowtitle",
                                                "display",
                                                "geometry",
                                                "title",
                                                "name",
                                                "style",
                                                "stylesheet",
                                                "session"};
    for (int i = 1; i < argc; ++i) {
        QByteArrayView arg(argv[i]);
        if (!arg.startsWith('-'))
            return true;
        arg = arg.sliced(arg.startsWith("--") ? 2 : 1);
        if (std::find(std::begin(valued), std::end(valued), arg) != std::end(valued))
            ++i;
    }
    return false;
}

// Arguments that are left once QApplication has taken its own options out.
QStringList fileArguments()
{
    QStringList files;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (const QString &arg : args) {
        if (!arg.startsWith(QLatin1Char('-')))
            files.append(arg);
    }
    return files;
}

// A file manager may start us without a reachable display (or with a stale DISPLAY), and a
// shortcut needs no window: fall back to offscreen unless the user chose a platform. Only
// a box about a bad shortcut would go unseen then.
bool choosePlatformForFiles(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        if (arg == "-platform" || arg == "--platform")
            return false;
    }
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    QByteArray platforms;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms += "xcb;";
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        platforms += "wayland;";
    qputenv("QT_QPA_PLATFORM", platforms + "offscreen");
    return true;
}

// Where we fell back to offscreen, nobody could see or close a box, so it would wait
// forever: its text goes to the error output instead, answered as a user who is not there.
class ConsoleUserInterface final : public IUserInterface
{
public:
    int showMessage(QWidget *, const MessageRequest &request) override
    {
        QString text = request.text;
        if (!request.detail.isEmpty())
            text += QStringLiteral("\r\n\r\n") + request.detail;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(text));
        return buttonsOf(request.style) == MsgStyle::OkOnly ? MsgResult::Ok : MsgResult::Cancel;
    }
    QString askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    std::optional<QString> chooseFolder(QWidget *, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(QWidget *, const QString &, const QString &,
                                          const QString &) override
    {
        return std::nullopt;
    }
    bool openInShell(QWidget *owner, const QString &path) override
    {
        return m_qt.openInShell(owner, path);
    }
    bool openUrl(const QUrl &url) override { return m_qt.openUrl(url); }
    void showAbout(QWidget *, const AppIdentity &, const QString &, const QString &) override {}

private:
    QtUserInterface m_qt;
};

// Opens the shortcuts named on the command line and ends: no window, no start-up lock,
// no settings or histories, so it works beside a running window.
int openFiles(int argc, char **argv)
{
    const bool chosen = choosePlatformForFiles(argc, argv);
    qInstallMessageHandler(fatalToExit);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    // The browser that we start must not inherit our fallback.
    if (chosen)
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setOrganizationName(QStringLiteral("Corvantis"));
    QApplication::setApplicationName(QStringLiteral("Linkwright"));
    if (chosen && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        ConsoleUserInterface console;
        return OpenShortcuts(fileArguments(), console);
    }
    QtUserInterface ui;
    return OpenShortcuts(fileArguments(), ui);
}

} // namespace

int Main(int argc, char **argv)
{
    if (namesFiles(argc, argv))
        return openFiles(argc, argv);

    ignoreFileSizeLimitSignal();
    holdTerminationSignals();
    const QVariantMap activation = ActivationPlatformData();
    qInstallMessageHandler(fatalToExit);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvantis"));
    QApplication::setApplicationName(QStringLiteral("Linkwright"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvantis.Linkwright"));
    qInstallMessageHandler(nullptr);

    txRegisterAppPath();
    if (!txIsInIDE())
        txSetWindowResIconAll(txGetThunderMainHandle(), QStringLiteral("A_MAIN"));

    // Held until the process ends.
    static StartupGuard StartupGuard;
    if (!StartupGuard.startCheck(AppGuid)) {
        RequestActivation(QGuiApplication::desktopFileName(), activation);
        return 0;
    }

    installAccessibleSeparators();
    ToolbarShow();
    QtUserInterface ui;
    frmMain window(ui);
    routeTerminationTo(&window);
    window.show();
    ServeActivation(QGuiApplication::desktopFileName(), &window);
#ifdef LINKWRIGHT_START_PROBE
    // Start-up timing build only (bench/).
    window.installEventFilter(new ExitAfterFirstPaint(&window));
#endif
    return app.exec();
}
