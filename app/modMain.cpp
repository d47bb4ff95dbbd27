#include "app/modMain.h"

#include "app/Accessibility.h"
#include "app/frmMain.h"
#include "common/QtUserInterface.h"
#include "platform/Signals.h"
#include "platform/StartupGuard.h"
#include "platform/modRibbolt.h"
#include "platform/txSupport.h"

#include <QApplication>
#ifdef LINKWRIGHT_START_PROBE
#include "ExitAfterFirstPaint.h"
#endif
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

} // namespace

int Main(int argc, char **argv)
{
    ignoreFileSizeLimitSignal();
    holdTerminationSignals();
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
    if (!StartupGuard.startCheck(AppGuid))
        return 0;

    installAccessibleSeparators();
    ToolbarShow();
    QtUserInterface ui;
    frmMain window(ui);
    routeTerminationTo(&window);
    window.show();
#ifdef LINKWRIGHT_START_PROBE
    // Start-up timing build only (bench/).
    window.installEventFilter(new ExitAfterFirstPaint(&window));
#endif
    return app.exec();
}
