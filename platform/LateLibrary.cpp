/*
 * Finds a library in a folder fixed relative to the running program, loads it and looks up one
 * exported function. It returns null with a reason when a step fails.
 */
#include "platform/LateLibrary.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <mutex>

namespace LateLibrary {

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

void *entry(const char *fileName, const char *entryName, QString *error)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> held(lock);
    const QString where = folder();
    if (where.isEmpty()) {
        if (error)
            *error = QStringLiteral("the program's own path is unknown");
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail here, with a text to report, and not at a later
    // call. The handle is never closed, so the returned pointer stays valid.
    const QByteArray path = QFile::encodeName(where + QLatin1Char('/') + QLatin1String(fileName));
    // A second dlopen of a loaded library only counts up its references.
    void *library = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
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
