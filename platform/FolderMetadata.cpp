#include "platform/FolderMetadata.h"

#include "platform/SessionBus.h"

#include <QFile>

// GIO's headers use "signals" as a name, which Qt makes a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <dlfcn.h>
#include <memory>
#include <type_traits>

namespace {

// GIO is loaded when a folder icon is first set, not at start-up: loading it and the
// libraries it needs took a tenth of the time to the first window.
struct Gio
{
    decltype(&g_file_new_for_path) newForPath = nullptr;
    decltype(&g_file_get_uri) getUri = nullptr;
    decltype(&g_file_set_attribute_string) setAttributeString = nullptr;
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
            !find(gio.unref, "g_object_unref") || !find(gio.errorFree, "g_error_free") ||
            !find(gio.free, "g_free"))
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

File fileFor(const Gio &gio, const QString &path)
{
    return File(gio.newForPath(QFile::encodeName(path).constData()), Unref{&gio});
}

} // namespace

bool setFolderCustomIcon(const QString &folder, const QString &iconPath)
{
    // The metadata lives in a daemon on the session bus. Without a bus GIO would try to
    // autolaunch one, which can block; there is nothing to set then anyway.
    if (sessionBusAddress().isEmpty())
        return false;
    const Gio *gio = Gio::get();
    if (!gio)
        return false;
    const File target = fileFor(*gio, folder);
    const File icon = fileFor(*gio, iconPath);
    gchar *uri = gio->getUri(icon.get());
    GError *error = nullptr;
    const bool set = gio->setAttributeString(target.get(), "metadata::custom-icon", uri,
                                             G_FILE_QUERY_INFO_NONE, nullptr, &error) != FALSE;
    if (error)
        gio->errorFree(error);
    gio->free(uri);
    return set;
}
