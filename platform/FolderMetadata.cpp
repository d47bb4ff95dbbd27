#include "platform/FolderMetadata.h"

#include "platform/SessionBus.h"
#include "platform/UserWait.h"

#include <QFile>

// GIO's headers use "signals" as a name, which Qt makes a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The metadata daemon answers in milliseconds; one that does not must not hold a Create.
constexpr int kBoundMs = 1500;

// One call, shared by the waiting window and the thread that makes it: the thread may
// outlive the wait when the daemon or the bus does not answer.
struct Call
{
    QByteArray folder;
    QByteArray icon;
    GCancellable *cancellable = g_cancellable_new();
    bool set = false;
    std::atomic<bool> done{false};

    ~Call() { g_object_unref(cancellable); }

    // Even making a GFile may wait: GIO's first use loads the gvfs module, which asks the
    // bus for its daemon.
    void run()
    {
        GFile *target = g_file_new_for_path(folder.constData());
        GFile *image = g_file_new_for_path(icon.constData());
        gchar *uri = g_file_get_uri(image);
        GError *error = nullptr;
        set = g_file_set_attribute_string(target, "metadata::custom-icon", uri,
                                          G_FILE_QUERY_INFO_NONE, cancellable, &error) != FALSE;
        g_clear_error(&error);
        g_free(uri);
        g_object_unref(image);
        g_object_unref(target);
        done.store(true, std::memory_order_release);
    }
};

} // namespace

bool setFolderCustomIcon(const QString &folder, const QString &iconPath)
{
    // The metadata lives in a daemon on the session bus. Without a bus GIO would try to
    // autolaunch one, which can block; there is nothing to set then anyway.
    if (sessionBusAddress().isEmpty())
        return false;
    auto call = std::make_shared<Call>();
    call->folder = QFile::encodeName(folder);
    call->icon = QFile::encodeName(iconPath);

    // GIO blocks without a bound on a silent daemon or a frozen bus: the call runs on a
    // thread of its own, and the window waits a bounded time, taking input meanwhile.
    std::thread([call] { call->run(); }).detach();

    UserWait::Wait wait;
    if (wait.run([&call] { return call->done.load(std::memory_order_acquire); }, kBoundMs))
        return call->set;
    g_cancellable_cancel(call->cancellable);
    return false;
}
