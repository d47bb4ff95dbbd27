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
#include <functional>
#include <memory>
#include <thread>

namespace {

// The metadata daemon answers in milliseconds; one that does not must not hold a Create.
constexpr int kBoundMs = 1500;

struct Unref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using File = std::unique_ptr<GFile, Unref>;

// Even making a GFile may wait: GIO's first use loads the gvfs module, which asks the bus
// for its daemon. So this runs on the call's thread only.
File fileFor(const QByteArray &path)
{
    return File(g_file_new_for_path(path.constData()));
}

// One call, shared by the waiting window and the thread that makes it: the thread may
// outlive the wait when the daemon or the bus does not answer.
struct Call
{
    std::function<void(Call &)> job;
    GCancellable *cancellable = g_cancellable_new();
    bool ok = false;
    QByteArray value;
    std::atomic<bool> done{false};

    ~Call() { g_object_unref(cancellable); }
};

// GIO blocks without a bound on a silent daemon or a frozen bus: job runs on a thread of
// its own, and the window waits a bounded time, taking input meanwhile. None when the
// bound ran out (or the user stopped the run, where stop is honoured).
std::shared_ptr<Call> runBounded(std::function<void(Call &)> job, UserWait::Stop stop)
{
    auto call = std::make_shared<Call>();
    call->job = std::move(job);
    std::thread([call] {
        call->job(*call);
        call->done.store(true, std::memory_order_release);
    }).detach();

    UserWait::Wait wait;
    if (wait.run([&call] { return call->done.load(std::memory_order_acquire); }, kBoundMs, stop))
        return call;
    g_cancellable_cancel(call->cancellable);
    return nullptr;
}

} // namespace

bool setFolderCustomIcon(const QString &folder, const QString &iconPath)
{
    // The metadata lives in a daemon on the session bus. Without a bus GIO would try to
    // autolaunch one, which can block; there is nothing to set then anyway.
    if (sessionBusAddress().isEmpty())
        return false;
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray iconName = QFile::encodeName(iconPath);
    const auto call = runBounded(
        [folderName, iconName](Call &call) {
            const File target = fileFor(folderName);
            const File image = fileFor(iconName);
            gchar *uri = g_file_get_uri(image.get());
            GError *error = nullptr;
            call.ok = g_file_set_attribute_string(target.get(), "metadata::custom-icon", uri,
                                                  G_FILE_QUERY_INFO_NONE, call.cancellable,
                                                  &error) != FALSE;
            g_clear_error(&error);
            g_free(uri);
        },
        UserWait::Stop::Honoured);
    return call && call->ok;
}

QByteArray takeFolderCustomIcon(const QString &folder)
{
    if (sessionBusAddress().isEmpty())
        return QByteArray();
    const QByteArray folderName = QFile::encodeName(folder);
    // Not cut short by a cancel: the icon is taken off and given to the trashed copy as one.
    const auto call = runBounded(
        [folderName](Call &call) {
            const File file = fileFor(folderName);
            GFileInfo *info =
                g_file_query_info(file.get(), "metadata::custom-icon",
                                  G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, call.cancellable, nullptr);
            if (!info)
                return;
            const char *value = g_file_info_get_attribute_string(info, "metadata::custom-icon");
            call.value = value ? QByteArray(value) : QByteArray();
            g_object_unref(info);
            if (!call.value.isEmpty())
                g_file_set_attribute(
                    file.get(), "metadata::custom-icon", G_FILE_ATTRIBUTE_TYPE_INVALID, nullptr,
                    G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, call.cancellable, nullptr);
        },
        UserWait::Stop::Ignored);
    return call ? call->value : QByteArray();
}

void giveFolderCustomIcon(const QString &from, const QString &to, const QByteArray &uri)
{
    if (uri.isEmpty() || sessionBusAddress().isEmpty())
        return;
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray toName = QFile::encodeName(to);
    runBounded(
        [fromName, toName, uri](Call &call) {
            const File source = fileFor(fromName);
            const File target = fileFor(toName);
            // An icon inside the folder moved with it.
            gchar *sourceUri = g_file_get_uri(source.get());
            gchar *targetUri = g_file_get_uri(target.get());
            const QByteArray inside = QByteArray(sourceUri) + '/';
            const QByteArray moved =
                uri.startsWith(inside) ? QByteArray(targetUri) + '/' + uri.mid(inside.size()) : uri;
            g_free(sourceUri);
            g_free(targetUri);
            g_file_set_attribute_string(target.get(), "metadata::custom-icon", moved.constData(),
                                        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, call.cancellable,
                                        nullptr);
        },
        UserWait::Stop::Ignored);
}
