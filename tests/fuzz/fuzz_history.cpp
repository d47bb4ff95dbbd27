// Loading a history file of any content: only trimmed, non-empty entries, and a save then a
// load gives the same entries.
#include "FuzzSupport.h"

#include "history/CHistory.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// Reads through Count and Item only, so the two histories are compared by what a caller sees,
// order included.
QStringList entriesOf(const CHistory &history)
{
    QStringList entries;
    for (int i = 0; i < history.Count(); ++i)
        entries << history.Item(i);
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One folder serves all inputs. Truncating on open below keeps bytes of an earlier input, or
    // of its save, out of this one.
    static QTemporaryDir folder;
    const QString name = QStringLiteral("Fuzz History.DAT");
    {
        // The inner block closes the file at its end, which flushes the bytes before LoadHistory
        // reads them.
        QFile file(folder.filePath(name));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input file");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    SilentUserInterface ui;
    CHistory history(ui);
    history.InitFileName(folder.path(), name);
    history.LoadHistory();
    FUZZ_CHECK(ui.messages == 0, "a small file loads without a message");
    const QStringList entries = entriesOf(history);
    // n zero bytes separate n + 1 pieces: "a", two zeros, "b" makes three pieces, of which two can
    // become entries. fromRawData makes no copy, which is fine while data outlives the temporary.
    const qsizetype pieces =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)).count('\0') +
        1;
    FUZZ_CHECK(entries.size() <= pieces, "no more entries than pieces");
    for (const QString &entry : entries) {
        FUZZ_CHECK(!entry.isEmpty(), "no empty entry");
        FUZZ_CHECK(entry == entry.trimmed(), "no untrimmed entry");
        FUZZ_CHECK(!entry.contains(QChar(u'\0')), "no separator inside an entry");
    }

    history.SaveHistory();
    FUZZ_CHECK(ui.messages == 0, "the save succeeds");
    // A second object is used so that the entries compared come from the saved file and not from
    // the memory of the first.
    CHistory again(ui);
    again.InitFileName(folder.path(), name);
    again.LoadHistory();
    FUZZ_CHECK(entriesOf(again) == entries, "save then load is the identity");
    return 0;
}
