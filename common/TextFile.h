#pragma once

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QString>

// The text-file object's writes; whole files are read with readFile (platform/ReadFile.h).
// Every failure throws PlatformError with a readable detail.
namespace TextFile {

enum class Access { Default, OwnerOnly };

// Atomic: the data goes to a temporary file beside the target, which then replaces the
// target, so a crash or a full disk leaves the old file whole. A target the user may not
// write (read-only) is refused rather than replaced.
void writeAll(const QString &path, const QByteArray &data, Access access = Access::Default);
// The same with the bytes handed over piece by piece while they are written; beforeReplace
// runs when they are on the disk, and whatever it throws leaves the old file.
void writeAll(const QString &path, const FileBytes &bytes, Access access = Access::Default,
              const std::function<void()> &beforeReplace = {});

} // namespace TextFile
