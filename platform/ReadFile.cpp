/*
 * Reads a whole file into memory under a size limit, through a single descriptor: open, check type
 * and size with fstat, then read to the end. A step that fails throws a ReadFileError with its
 * kind and a translated sentence, so a caller gets either the complete content or an exception,
 * never a part.
 */
#include "platform/ReadFile.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(ReadFileError::Kind kind, const QString &path, const QString &why)
{
    throw ReadFileError(
        kind, QCoreApplication::translate("FileErrors", "Cannot read \"%1\": %2").arg(path, why));
}

QString sizeText(qint64 bytes)
{
    // A larger unit is used only when it divides evenly: 2097152 gives "2 MiB", 2048 gives "2
    // KiB", but 1536 stays "1536 bytes".
    constexpr qint64 kib = 1024;
    if (bytes >= kib * kib && bytes % (kib * kib) == 0)
        return QCoreApplication::translate("FileErrors", "%1 MiB").arg(bytes / (kib * kib));
    if (bytes >= kib && bytes % kib == 0)
        return QCoreApplication::translate("FileErrors", "%1 KiB").arg(bytes / kib);
    return QCoreApplication::translate("FileErrors", "%1 bytes").arg(bytes);
}

// Closes the file on return and also when fail throws midway.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QByteArray readFile(const QString &path, qint64 maxBytes)
{
    using Kind = ReadFileError::Kind;
    // Reads errno when called, so it has to run before another system call can change it.
    const auto lastError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    const QString tooLarge = QCoreApplication::translate("FileErrors", "the file is larger than %1")
                                 .arg(sizeText(maxBytes));
    // Non-blocking, so a pipe without a writer cannot hold the open; the type is checked on
    // what was opened, so nothing can be swapped in between.
    Descriptor in;
    in.fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in.fd < 0) {
        if (errno == ENOENT)
            fail(Kind::Missing, path, QCoreApplication::translate("FileErrors", "no such file"));
        fail(Kind::Failed, path, lastError());
    }
    struct stat info = {};
    if (::fstat(in.fd, &info) != 0)
        fail(Kind::Failed, path, lastError());
    if (S_ISDIR(info.st_mode))
        fail(Kind::Folder, path, QCoreApplication::translate("FileErrors", "it is a folder"));
    if (!S_ISREG(info.st_mode))
        fail(Kind::NotRegular, path,
             QCoreApplication::translate("FileErrors", "it is not a regular file"));
    if (info.st_size > maxBytes)
        fail(Kind::TooLarge, path, tooLarge);

    // One byte beyond the bound tells a file that grew since the check.
    QByteArray data(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        // A full buffer does not mean the end of the file; only a read of 0 does. With maxBytes
        // 100 and a file of 10 bytes that keeps growing, the buffer goes from 11 to 101, and
        // filling that is too large. Files that report size 0 but have content, as in /proc, are
        // read this way too.
        if (done == data.size()) {
            if (done > maxBytes)
                fail(Kind::TooLarge, path, tooLarge);
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(done) * 2 + 4096)));
        }
        const ssize_t n = ::read(in.fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(Kind::Failed, path, lastError());
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes)
        fail(Kind::TooLarge, path, tooLarge);
    data.truncate(done);
    return data;
}
