#include "platform/LateLibrary.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace LateLibrary {

namespace {

QString shown(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString systemError(const std::string &path)
{
    return QStringLiteral("%1: %2").arg(shown(path), QString::fromLocal8Bit(std::strerror(errno)));
}

// As refusal(); the path it judged, with every link resolved, goes into real.
QString refusalOf(const QString &path, std::string *real)
{
    const QByteArray name = QFile::encodeName(path);
    char *resolved = ::realpath(name.constData(), nullptr);
    if (!resolved)
        return systemError(name.toStdString());
    *real = resolved;
    std::free(resolved);
    struct stat status = {};
    if (::stat(real->c_str(), &status) != 0)
        return systemError(*real);
    if (!S_ISREG(status.st_mode))
        return QCoreApplication::translate("LateLibrary", "%1 is not a regular file")
            .arg(shown(*real));
    // Whoever may write to the file or to any folder above it may put his own code in its
    // place. The path has no links left, so each step up is the folder itself.
    const uid_t me = ::geteuid();
    for (std::string at = *real;;) {
        if (::lstat(at.c_str(), &status) != 0)
            return systemError(at);
        if (status.st_uid != 0 && status.st_uid != me)
            return QCoreApplication::translate("LateLibrary", "%1 belongs to another user")
                .arg(shown(at));
        // A sticky folder (/tmp) lets no one rename or remove what is not his, so the step
        // below it, which must be ours or root's, stays in place.
        const bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX);
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !sticky)
            return QCoreApplication::translate("LateLibrary", "other users can write to %1")
                .arg(shown(at));
        if (at == "/")
            return QString();
        const std::size_t slash = at.rfind('/');
        at.erase(slash == 0 ? 1 : slash);
    }
}

} // namespace

QString folder()
{
    // The program's own path, not argv[0] nor the working folder.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return QString();
    // cleanPath folds the joined path: a relative part of ../lib turns /usr/bin into /usr/lib.
    return QDir::cleanPath(QFileInfo(program).absolutePath() + QLatin1Char('/') +
                           QLatin1String(LW_LATE_LIBRARY_DIR));
}

QString refusal(const QString &path)
{
    std::string real;
    return refusalOf(path, &real);
}

QString mismatch(const QString &path, const Header *header, std::size_t size)
{
    if (header && header->abiVersion == kAbiVersion && header->size == size)
        return QString();
    return QCoreApplication::translate("LateLibrary", "%1 is of another build of the program")
        .arg(path);
}

void *entryAt(const QString &path, const char *entryName, QString *error)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> held(lock);
    std::string real;
    const QString refused = refusalOf(path, &real);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return nullptr;
    }
    // The path just judged, so that no link can lead the loader elsewhere. A second dlopen
    // of a loaded library only counts up its references.
    void *library = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (error)
            *error = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    void *found = ::dlsym(library, entryName);
    if (!found && error)
        *error = QString::fromLocal8Bit(::dlerror());
    return found;
}

} // namespace LateLibrary
