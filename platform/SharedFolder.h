#pragma once

#include <sys/stat.h>

// True when another user can plant a name in the folder: one that is not ours, one anybody
// may write, or one a group with other members may write (a setgid project folder). There
// a link or another user's file is never taken for the user's own.
bool isSharedFolder(const struct stat &folder);
