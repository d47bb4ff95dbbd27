// Stands in for the toolbar product on a private session bus: prints each call it gets.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <cstdio>

// Each slot prints its own name and its handle, where it has one, so MarkForm(7) comes out as
// "MarkForm 7".
class ToolbarProxy : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Ribbolt.tarvixToolbarProxy")

public slots:
    void ShowToolBar() { say("ShowToolBar"); }
    void MarkForm(int handle) { say("MarkForm " + QByteArray::number(handle)); }
    void UnMarkForm(int handle) { say("UnMarkForm " + QByteArray::number(handle)); }

private:
    static void say(const QByteArray &line)
    {
        std::fprintf(stdout, "%s\n", line.constData());
        // Output to a pipe is buffered in blocks; without the flush a reader would not see the
        // call while the stub runs.
        std::fflush(stdout);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ToolbarProxy proxy;
    // The object goes first, so a caller that sees the name finds it there.
    if (!bus.registerObject(QStringLiteral("/"), &proxy, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("Ribbolt.tarvixToolbarProxy")))
        return 1;
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "RibboltStub.moc"
