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
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

namespace {

// The metadata daemon answers in milliseconds; one that does not must not hold a Create.
constexpr int kBoundMs = 1500;

// GIO is loaded when a folder icon is first touched, not at start-up: loading it and the
// libraries it needs took a tenth of the time to the first window.
struct Gio
{
    decltype(&g_file_new_for_path) newForPath = nullptr;
    decltype(&g_file_get_uri) getUri = nullptr;
    decltype(&g_file_set_attribute_string) setAttributeString = nullptr;
    decltype(&g_file_set_attribute) setAttribute = nullptr;
    decltype(&g_file_query_info) queryInfo = nullptr;
    decltype(&g_file_info_get_attribute_string) infoAttributeString = nullptr;
    decltype(&g_cancellable_new) cancellableNew = nullptr;
    decltype(&g_cancellable_cancel) cancel = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_free) free = nullptr;

    // Null when the library or one of its functions is missing.
    static const Gio *get()
    {
        static const Gio gio = load();
        return gio.free ? &gio : nullptr;
    }

private:
    static Gio load()
    {
        // Never unloaded: GIO keeps threads and types of its own once used.
        void *library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return {};
        const auto find = [library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                ::dlsym(library, name));
            return function != nullptr;
        };
        Gio gio;
        if (!find(gio.newForPath, "g_file_new_for_path") || !find(gio.getUri, "g_file_get_uri") ||
            !find(gio.setAttributeString, "g_file_set_attribute_string") ||
            !find(gio.setAttribute, "g_file_set_attribute") ||
            !find(gio.queryInfo, "g_file_query_info") ||
            !find(gio.infoAttributeString, "g_file_info_get_attribute_string") ||
            !find(gio.cancellableNew, "g_cancellable_new") ||
            !find(gio.cancel, "g_cancellable_cancel") || !find(gio.unref, "g_object_unref") ||
            !find(gio.errorFree, "g_error_free") || !find(gio.free, "g_free"))
            return {};
        return gio;
    }
};

struct Unref
{
    const Gio *gio;
    void operator()(gpointer object) const { gio->unref(object); }
};
using File = std::unique_ptr<GFile, Unref>;

// Even making a GFile may wait: GIO's first use loads the gvfs module, which asks the bus
// for its daemon. So this runs on the call's thread only.
File fileFor(const Gio &gio, const QByteArray &path)
{
    return File(gio.newForPath(path.constData()), Unref{&gio});
}

// One call, shared by the waiting window and the thread that makes it: the thread may
// outlive the wait when the daemon or the bus does not answer.
struct Call
{
    const Gio &gio;
    std::function<void(Call &)> job;
    GCancellable *cancellable;
    bool ok = false;
    QByteArray value;
    std::atomic<bool> done{false};

    Call(const Gio &library, std::function<void(Call &)> work)
        : gio(library), job(std::move(work)), cancellable(library.cancellableNew())
    {
    }
    ~Call() { gio.unref(cancellable); }
};

// GIO blocks without a bound on a silent daemon or a frozen bus: job runs on a thread of
// its own, and the window waits a bounded time, taking input meanwhile. None when GIO is
// missing or the bound ran out (or the user stopped the run, where stop is honoured).
std::shared_ptr<Call> runBounded(std::function<void(Call &)> job, UserWait::Stop stop)
{
    const Gio *gio = Gio::get();
    if (!gio)
        return nullptr;
    auto call = std::make_shared<Call>(*gio, std::move(job));
    std::thread([call] {
        call->job(*call);
        call->done.store(true, std::memory_order_release);
    }).detach();

    UserWait::Wait wait;
    if (wait.run([&call] { return call->done.load(std::memory_order_acquire); }, kBoundMs, stop))
        return call;
    gio->cancel(call->cancellable);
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
            const Gio &gio = call.gio;
            const File target = fileFor(gio, folderName);
            const File image = fileFor(gio, iconName);
            gchar *uri = gio.getUri(image.get());
            GError *error = nullptr;
            call.ok =
                gio.setAttributeString(target.get(), "metadata::custom-icon", uri,
                                       G_FILE_QUERY_INFO_NONE, call.cancellable, &error) != FALSE;
            if (error)
                gio.errorFree(error);
            gio.free(uri);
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
            const Gio &gio = call.gio;
            const File file = fileFor(gio, folderName);
            GFileInfo *info =
                gio.queryInfo(file.get(), "metadata::custom-icon",
                              G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, call.cancellable, nullptr);
            if (!info)
                return;
            const char *value = gio.infoAttributeString(info, "metadata::custom-icon");
            call.value = value ? QByteArray(value) : QByteArray();
            gio.unref(info);
            if (!call.value.isEmpty())
                gio.setAttribute(file.get(), "metadata::custom-icon", G_FILE_ATTRIBUTE_TYPE_INVALID,
                                 nullptr, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, call.cancellable,
                                 nullptr);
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
            const Gio &gio = call.gio;
            const File source = fileFor(gio, fromName);
            const File target = fileFor(gio, toName);
            // An icon inside the folder moved with it.
            gchar *sourceUri = gio.getUri(source.get());
            gchar *targetUri = gio.getUri(target.get());
            const QByteArray inside = QByteArray(sourceUri) + '/';
            const QByteArray moved =
                uri.startsWith(inside) ? QByteArray(targetUri) + '/' + uri.mid(inside.size()) : uri;
            gio.free(sourceUri);
            gio.free(targetUri);
            gio.setAttributeString(target.get(), "metadata::custom-icon", moved.constData(),
                                   G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, call.cancellable, nullptr);
        },
        UserWait::Stop::Ignored);
}
