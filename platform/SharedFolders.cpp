/*
 * Walks a path one name at a time, as the system would, to find a symbolic link that another user
 * may have planted. The walk keeps the link-free folder reached so far and a list of names still
 * to come; a followed link puts its target's names at the front of that list. Ownership and write
 * bits decide whether the folder holding a link is shared, and the refusing function turns a find
 * into an exception.
 */
#include "platform/SharedFolders.h"

#include "platform/PlatformError.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A group the user alone is in (Debian's own group per user) shares nothing.
bool groupHasOthers(gid_t gid)
{
    const struct group *entry = ::getgrgid(gid);
    const struct passwd *self = ::getpwuid(::geteuid());
    // When either lookup fails, the group counts as having others.
    if (!entry || !self || std::strcmp(entry->gr_name, self->pw_name) != 0 || gid != self->pw_gid)
        return true;
    for (char **member = entry->gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, self->pw_name) != 0)
            return true;
    }
    return false;
}

// As the system allows on one lookup.
constexpr int kMaxLinks = 40;

QString joined(const QString &folder, const QString &name)
{
    // The root already ends in a slash: "/" and "usr" give "/usr".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

bool isSharedFolder(const struct stat &folder)
{
    if (folder.st_uid != ::geteuid() || (folder.st_mode & S_IWOTH))
        return true;
    return (folder.st_mode & S_IWGRP) && groupHasOthers(folder.st_gid);
}

QString foreignLinkOnTheWay(const QString &path)
{
    // The name cleaned as the writers clean it; the links' own targets as the system reads
    // them, ".." from where the link led.
    QStringList pending = QDir::cleanPath(QFileInfo(path).absoluteFilePath())
                              .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = QStringLiteral("/");
    for (int links = 0; !pending.isEmpty();) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // No links remain in at, so its textual parent is the real one.
            at = QFileInfo(at).path();
            continue;
        }
        const QString next = joined(at, part);
        struct stat entry = {};
        if (::lstat(QFile::encodeName(next).constData(), &entry) != 0)
            return QString();
        if (!S_ISLNK(entry.st_mode)) {
            at = next;
            continue;
        }
        struct stat folder = {};
        // Links of ours or root's pass without a look at the folder; for the rest, a folder that
        // cannot be examined counts as shared.
        if (entry.st_uid != ::geteuid() && entry.st_uid != 0 &&
            (::stat(QFile::encodeName(at).constData(), &folder) != 0 || isSharedFolder(folder)))
            return next;
        // Links that lead in a circle end here, at the 41st.
        if (++links > kMaxLinks)
            return QString(); // the system refuses the path itself
        char target[PATH_MAX];
        const ssize_t size = ::readlink(QFile::encodeName(next).constData(), target, sizeof target);
        if (size <= 0)
            return QString();
        const QString to = QFile::decodeName(QByteArray(target, size));
        if (to.startsWith(QLatin1Char('/')))
            at = QStringLiteral("/");
        // With at "/a", a link to "../b" and "x" still pending, the list becomes "..", "b", "x",
        // and at moves to "/", "/b", then "/b/x".
        pending = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    return QString();
}

void refuseForeignLinkOnTheWay(const QString &path)
{
    const QString link = foreignLinkOnTheWay(path);
    if (link.isEmpty())
        return;
    throw PlatformError(
        QCoreApplication::translate("FileErrors", "Cannot create folder \"%1\": %2")
            .arg(path, QCoreApplication::translate("FileErrors",
                                                   "the way there goes through \"%1\", another "
                                                   "user's symbolic link in a folder that other "
                                                   "users can write to")
                           .arg(link)));
}
