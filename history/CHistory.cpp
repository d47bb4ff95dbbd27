#include "history/CHistory.h"

#include "common/AppIdentity.h"
#include "common/MessageBoxes.h"
#include "common/TextDecoding.h"
#include "common/TextFile.h"
#include "common/UserInterface.h"
#include "common/txStrings.h"
#include "platform/PlatformError.h"
#include "platform/ReadFile.h"
#include "platform/txSupport.h"

#include <QCoreApplication>

namespace {

const char *const kNotDefined = QT_TRANSLATE_NOOP("CHistory", "History file not defined.");
const char *const kCantLoad = QT_TRANSLATE_NOOP("CHistory", "Can't load history.");
const char *const kCantSave = QT_TRANSLATE_NOOP("CHistory", "Can't save history.");

// A history is a few lines typed by hand; anything this large is not one of ours.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

QString properCase(const QString &text)
{
    QString result = text;
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return result;
}

} // namespace

CHistory::CHistory(IUserInterface &ui, QWidget *owner) : m_userInterface(ui), m_owner(owner) {}

QString CHistory::defaultFolder()
{
    QString title = appIdentity().Title;
    title.remove(QStringLiteral("Tarvix - "), Qt::CaseInsensitive);
    const QString vendor =
        txBuildFileName(txGetSpecialFolder(CSIDL_APPDATA), QStringLiteral("Corvantis"));
    return txBuildFileName(vendor, properCase(title));
}

void CHistory::InitFileName(QString DataPath, QString OnlyFileName)
{
    if (DataPath.isEmpty())
        DataPath = defaultFolder();
    txCreateComplexDirectory(DataPath); // a failure shows up at load or save
    m_fileName = txBuildFileName(DataPath, OnlyFileName);
    m_loadFailed = false;
}

void CHistory::LoadHistory()
{
    const MessageBoxes boxes(m_userInterface, m_owner);
    if (m_fileName.isEmpty()) {
        boxes.plain(QCoreApplication::translate("CHistory", kNotDefined),
                    MsgStyle::Critical | MsgStyle::OkOnly);
        return;
    }
    m_entries.clear();
    m_loadFailed = false;
    try {
        // A folder in the file's place exists but is no file: that is a failure to report.
        if (!txIsFileOrDirectoryExist(m_fileName))
            return;
        QString text = fromUtf8OrWindows1252(readFile(m_fileName, kMaxFileSize));
        if (text.startsWith(QChar(0xFEFF))) // a mark of the file, not of its first entry
            text.remove(0, 1);
        const QStringList pieces = text.split(QChar(u'\0'));
        for (const QString &piece : pieces) {
            const QString entry = txTrimEx(piece);
            if (!entry.isEmpty())
                m_entries.append(entry);
        }
    } catch (const std::exception &e) {
        m_loadFailed = true;
        boxes.error(QCoreApplication::translate("CHistory", kCantLoad), errorDetail(e),
                    MsgStyle::Critical | MsgStyle::OkOnly);
    }
}

void CHistory::SaveHistory()
{
    const MessageBoxes boxes(m_userInterface, m_owner);
    if (m_fileName.isEmpty()) {
        boxes.plain(QCoreApplication::translate("CHistory", kNotDefined),
                    MsgStyle::Critical | MsgStyle::OkOnly);
        return;
    }
    // The file holds what we could not read: writing this run's list over it would lose
    // the user's history. The load box has told the user already.
    if (m_loadFailed)
        return;
    try {
        // Owner only: the e-mail history holds addresses.
        TextFile::writeAll(m_fileName, m_entries.join(QChar(u'\0')).toUtf8(),
                           TextFile::Access::OwnerOnly);
    } catch (const std::exception &e) {
        boxes.error(QCoreApplication::translate("CHistory", kCantSave), errorDetail(e),
                    MsgStyle::Critical | MsgStyle::OkOnly);
    }
}

void CHistory::Add(const QString &Text)
{
    const QString entry = txTrimEx(Text);
    if (entry.isEmpty())
        return;
    for (const QString &existing : std::as_const(m_entries)) {
        if (existing.compare(entry, Qt::CaseInsensitive) == 0)
            return;
    }
    m_entries.append(entry);
}

QString CHistory::Item(int Index) const
{
    if (Index < 0 || Index >= m_entries.size())
        throw PlatformError(QCoreApplication::translate(
                                "CHistory", "History index %1 is out of range (%2 entries).")
                                .arg(Index)
                                .arg(m_entries.size()));
    return m_entries.at(Index);
}
