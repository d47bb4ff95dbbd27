#include "platform/FolderMetadata.h"

#include "platform/SessionBus.h"

#include <QFile>

// GIO's headers use "signals" as a name, which Qt makes a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace {

struct Unref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using File = std::unique_ptr<GFile, Unref>;

File fileFor(const QString &path)
{
    return File(g_file_new_for_path(QFile::encodeName(path).constData()));
}

} // namespace

bool setFolderCustomIcon(const QString &folder, const QString &iconPath)
{
    // The metadata lives in a daemon on the session bus. Without a bus GIO would try to
    // autolaunch one, which can block; there is nothing to set then anyway.
    if (sessionBusAddress().isEmpty())
        return false;
    const File target = fileFor(folder);
    const File icon = fileFor(iconPath);
    gchar *uri = g_file_get_uri(icon.get());
    GError *error = nullptr;
    const bool set = g_file_set_attribute_string(target.get(), "metadata::custom-icon", uri,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, &error) != FALSE;
    g_clear_error(&error);
    g_free(uri);
    return set;
}

QByteArray takeFolderCustomIcon(const QString &folder)
{
    if (sessionBusAddress().isEmpty())
        return QByteArray();
    const File file = fileFor(folder);
    GFileInfo *info = g_file_query_info(file.get(), "metadata::custom-icon",
                                        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    if (!info)
        return QByteArray();
    const char *value = g_file_info_get_attribute_string(info, "metadata::custom-icon");
    const QByteArray uri = value ? QByteArray(value) : QByteArray();
    g_object_unref(info);
    if (!uri.isEmpty())
        g_file_set_attribute(file.get(), "metadata::custom-icon", G_FILE_ATTRIBUTE_TYPE_INVALID,
                             nullptr, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    return uri;
}

void giveFolderCustomIcon(const QString &from, const QString &to, const QByteArray &uri)
{
    if (uri.isEmpty() || sessionBusAddress().isEmpty())
        return;
    const File source = fileFor(from);
    const File target = fileFor(to);
    // An icon inside the folder moved with it.
    gchar *sourceUri = g_file_get_uri(source.get());
    gchar *targetUri = g_file_get_uri(target.get());
    const QByteArray inside = QByteArray(sourceUri) + '/';
    const QByteArray moved =
        uri.startsWith(inside) ? QByteArray(targetUri) + '/' + uri.mid(inside.size()) : uri;
    g_free(sourceUri);
    g_free(targetUri);
    g_file_set_attribute_string(target.get(), "metadata::custom-icon", moved.constData(),
                                G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
}
