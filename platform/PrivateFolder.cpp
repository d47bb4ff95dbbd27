#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool makePrivateFolder(const QString &path)
{
    // Private from the start: mkdir's mode, and chmod for one made earlier with a wider mode.
    const QString parent = QFileInfo(path).path();
    QDir().mkpath(QFileInfo(parent).path());
    for (const QString &folder : {parent, path}) {
        const QByteArray native = QFile::encodeName(folder);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat info = {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            return false;
        if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
            return false;
    }
    return true;
}
