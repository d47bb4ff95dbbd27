#pragma once

#include <QString>
#include <QStringList>

class IUserInterface;
class QWidget;

// The earlier values of one input field, oldest first, without case-insensitive
// duplicates, kept in a ".DAT" file of their own: the entries joined by NUL. Saved as
// UTF-8; read as UTF-8, or as Windows-1252 when the file is not UTF-8 (the Windows program's).
class CHistory
{
public:
    explicit CHistory(IUserInterface &ui, QWidget *owner = nullptr);

    // An empty DataPath means the program's history folder; the folder is created.
    void InitFileName(QString DataPath, QString OnlyFileName);
    QString FileName() const { return m_fileName; }

    void LoadHistory();
    // Writes nothing after a failed load, so the file that failed stays as it is.
    void SaveHistory();

    int Count() const { return static_cast<int>(m_entries.size()); }
    void Add(const QString &Text);
    // Throws PlatformError for an index outside 0 .. Count() - 1.
    QString Item(int Index) const;
    const QStringList &Entries() const { return m_entries; }

    // The history folder below the user's application-data folder.
    static QString defaultFolder();

private:
    IUserInterface &m_userInterface;
    QWidget *m_owner;
    QStringList m_entries;
    QString m_fileName;
    bool m_loadFailed = false;
};
