#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A folder held open by its descriptor. Every name inside it is made, read and changed
// relative to that descriptor, never through the folder's path, and no link in it is ever
// followed: once the program holds the folder, renaming it away or planting another
// folder, a link or a FIFO at its path cannot redirect a write. Throws PlatformError with
// a readable detail.
class FolderHandle
{
public:
    FolderHandle() = default;
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
    ~FolderHandle();

    // Makes the folder at path as a new one (the folders above it as needed) and opens it.
    // A name that is taken already, even by a folder, fails: only a folder of our own
    // making is written into.
    static FolderHandle createNew(const QString &path);
    // Opens a folder that is there already (a link to one is followed).
    static FolderHandle open(const QString &path);

    // A new sub-folder; a taken name fails.
    FolderHandle createFolder(const QString &name) const;
    // Opens the sub-folder name that is there already, never through a link.
    FolderHandle openFolder(const QString &name) const;
    // A new file with data; false when the name is taken. readOnly gives it mode 0444.
    bool createFile(const QString &name, const QByteArray &data, bool readOnly = false) const;
    // A regular file's first maxBytes; a link, a FIFO or a device is refused unopened.
    QByteArray readFile(const QString &name, qint64 maxBytes) const;
    // Replaces a file as one step (a new file beside it, renamed over it); a link or
    // another user's file at the name is refused, and so is a read-only file.
    void replaceFile(const QString &name, const QByteArray &data) const;
    // Mode 0444, through the file itself and never through a link.
    void setReadOnly(const QString &name) const;
    // A regular file (not a link) of that name is there.
    bool hasFile(const QString &name) const;

    // Marks the folder as one a writer of ours is filling (an advisory lock, held while the
    // handle is open), so removeStaleFolders in another process passes it by.
    void holdAsWriter() const;
    // Removes everything inside, never following a link, then the folder itself if it is
    // still at its path; closes the handle. Quiet: what cannot be removed stays.
    void removeWithContents();
    // The same on a thread of its own, so that a folder of many files does not hold up a
    // stop; waitForRemovals waits for every one begun, and so does the program's end.
    static void removeInBackground(FolderHandle folder);
    static void waitForRemovals();
    // Renames the folder to newName beside it, never over anything that has that name;
    // path() becomes the new one. Fails when the folder is no longer at its path (another
    // process moved it away) or the name is taken. The caller checks with isAt afterwards.
    void renameTo(const QString &newName);
    // True when path names this very folder, with no link followed.
    bool isAt(const QString &path) const;
    // Removes the folders in parentPath whose names match: only real folders of our own
    // that no writer holds (what a killed writer left), never a link or another user's.
    static void removeStaleFolders(const QString &parentPath,
                                   const std::function<bool(const QString &)> &matches);

    bool isOpen() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const;

private:
    FolderHandle(int fd, const QString &path) : m_fd(fd), m_path(path) {}
    int m_fd = -1;
    QString m_path;
};
