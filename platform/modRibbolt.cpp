/*
 * Sends method calls to a toolbar program over one D-Bus connection that ToolbarShow opens and the
 * mark functions share. Until ToolbarShow has run, or when no connection came of it, a call is
 * dropped without notice.
 */
#include "platform/modRibbolt.h"

#include "platform/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QWidget>
#include <optional>

namespace {

const QString kService = QStringLiteral("Ribbolt.tarvixToolbarProxy");
const QString kConnectionName = QStringLiteral("linkwright-toolbar");

std::optional<QDBusConnection> &ToolbarProxy()
{
    static std::optional<QDBusConnection> proxy;
    return proxy;
}

void call(const QString &method, const QList<QVariant> &arguments)
{
    if (!ToolbarProxy())
        return;
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/"), kService, method);
    message.setArguments(arguments);
    ToolbarProxy()->send(message); // fire and forget: the reply is never waited for
}

// The handle as the one 32-bit argument the toolbar takes.
QVariant toolbarHandle(WId handle)
{
    // The step through quint32 keeps the low 32 bits as they are: 0x80000001 goes out as the
    // negative number with the same bits.
    return QVariant::fromValue<qint32>(static_cast<qint32>(static_cast<quint32>(handle)));
}

} // namespace

void ToolbarShow()
{
    static bool tried = false;
    if (tried)
        return;
    // Set before the attempt, so later calls do not try a failed connection again.
    tried = true;
    ToolbarProxy() = connectSessionBus(kConnectionName);
    call(QStringLiteral("ShowToolBar"), {});
}

void ToolbarMarkForm(QWidget *window)
{
    ToolbarMarkForm(window ? window->winId() : WId(0));
}

void ToolbarUnMarkForm(QWidget *window)
{
    ToolbarUnMarkForm(window ? window->winId() : WId(0));
}

void ToolbarMarkForm(WId handle)
{
    call(QStringLiteral("MarkForm"), {toolbarHandle(handle)});
}

void ToolbarUnMarkForm(WId handle)
{
    call(QStringLiteral("UnMarkForm"), {toolbarHandle(handle)});
}
