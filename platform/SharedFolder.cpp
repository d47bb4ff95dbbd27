/*
 * Judges from a folder's stat data whether someone else could create names in it, and asks the
 * user and group databases only when the owner is ours and the group write bit decides.
 */
#include "platform/SharedFolder.h"

#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// A group the user alone is in (Debian's own group per user) shares nothing.
bool groupHasOthers(gid_t gid)
{
    const struct group *entry = ::getgrgid(gid);
    const struct passwd *self = ::getpwuid(::geteuid());
    // A failed lookup counts as shared, as does a group not named after the user.
    if (!entry || !self || std::strcmp(entry->gr_name, self->pw_name) != 0 || gid != self->pw_gid)
        return true;
    for (char **member = entry->gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, self->pw_name) != 0)
            return true;
    }
    return false;
}

} // namespace

bool isSharedFolder(const struct stat &folder)
{
    if (folder.st_uid != ::geteuid() || (folder.st_mode & S_IWOTH))
        return true;
    return (folder.st_mode & S_IWGRP) && groupHasOthers(folder.st_gid);
}
