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
    GFile *target = nullptr;
    gchar *uri = nullptr;
    GCancellable *cancellable = g_cancellable_new();
    bool set = false;
    std::atomic<bool> done{false};

    ~Call()
    {
        g_object_unref(cancellable);
        g_free(uri);
        if (target)
            g_object_unref(target);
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
    call->target = g_file_new_for_path(QFile::encodeName(folder).constData());
    GFile *icon = g_file_new_for_path(QFile::encodeName(iconPath).constData());
    call->uri = g_file_get_uri(icon);
    g_object_unref(icon);

    // GIO's call blocks without a bound on a silent daemon or a frozen bus: it runs on a
    // thread of its own, and the window waits a bounded time, taking input meanwhile.
    std::thread([call] {
        GError *error = nullptr;
        call->set =
            g_file_set_attribute_string(call->target, "metadata::custom-icon", call->uri,
                                        G_FILE_QUERY_INFO_NONE, call->cancellable, &error) != FALSE;
        g_clear_error(&error);
        call->done.store(true, std::memory_order_release);
    }).detach();

    UserWait::Wait wait;
    if (wait.run([&call] { return call->done.load(std::memory_order_acquire); }, kBoundMs))
        return call->set;
    g_cancellable_cancel(call->cancellable);
    return false;
}
