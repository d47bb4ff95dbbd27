// The INI writer on an existing file's bytes: the one key changes or is added, every other
// line stays byte for byte, and no value forges a line.
#include "FuzzSupport.h"

#include "common/IniFile.h"
#include "platform/ReadFile.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

// One line split into its text, which holds no CR or LF, and the exact end that followed it. The
// end is empty only for a last line that the file leaves open.
struct Line
{
    QByteArray text;
    QByteArray end;
    // Compares text and end together, so a line whose LF turned into CR LF counts as changed.
    bool operator==(const Line &) const = default;
};

// Line ends as Windows reads them: CR LF, CR or LF.
QList<Line> linesOf(const QByteArray &data)
{
    QList<Line> lines;
    Line line;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c != '\r' && c != '\n') {
            line.text += c;
            continue;
        }
        // CR LF is taken as one end only when the LF follows at once. "a\r\r\nb" gives "a" with
        // CR, an empty line with CR LF, and "b" with no end.
        line.end = (c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n') ? "\r\n"
                                                                                : QByteArray(1, c);
        // Steps over the LF of a pair, which would otherwise be read as one more empty line.
        i += line.end.size() - 1;
        lines.append(line);
        line = Line();
    }
    // Data that finishes with a line end adds no empty line after it, and empty data gives an
    // empty list.
    if (!line.text.isEmpty())
        lines.append(line);
    return lines;
}

QByteArray oneLine(const std::string &text)
{
    // Goes through QString because the writer is also handed a QString. Malformed UTF-8 is thus
    // replaced in the same way on both sides of the comparison.
    QByteArray bytes = QString::fromStdString(text).toUtf8();
    for (char &c : bytes)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return bytes;
}

// The lines are equal, allowing the input's last line to have gained a line end.
bool sameLines(QList<Line> before, QList<Line> after)
{
    // Equal sizes also guarantee that after.last() exists once before is known not to be empty.
    if (before.size() != after.size())
        return false;
    // An open last line has to be closed before anything can follow it, so "a=1" matches "a=1\r\n"
    // but not "a=1\n".
    if (!before.isEmpty() && before.last().end.isEmpty() && after.last().end == "\r\n")
        before.last().end = "\r\n";
    return before == after;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(256);
    const bool fileExists = input.ConsumeBool();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray before(rest.data(), qsizetype(rest.size()));

    const QString path = folder.filePath(QStringLiteral("fuzz.ini"));
    QFile::remove(path);
    if (fileExists || !before.isEmpty()) {
        // A plain write: the file under test is the INI writer's, not this one.
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(before) == before.size() &&
                       file.flush(),
                   "the starting file is written");
    }
    txWriteStringToINI(QString::fromStdString(section), QString::fromStdString(key),
                       QString::fromStdString(value), path);
    const QByteArray after = readFile(path, qint64(1) << 30);

    const QList<Line> in = linesOf(before);
    const QList<Line> out = linesOf(after);
    const QByteArray entry = oneLine(key) + '=' + oneLine(value);
    const QByteArray cleanValue = oneLine(value);

    if (out.size() == in.size()) {
        // The key was there: one line changed, and only after its "=".
        qsizetype changed = -1;
        for (qsizetype i = 0; i < in.size(); ++i) {
            if (in.at(i) == out.at(i))
                continue;
            FUZZ_CHECK(changed < 0, "at most one line changes");
            changed = i;
        }
        if (changed >= 0) {
            const QByteArray &text = out.at(changed).text;
            const qsizetype equals = in.at(changed).text.indexOf('=');
            FUZZ_CHECK(equals >= 0, "the changed line holds a key");
            FUZZ_CHECK(text.left(equals + 1) == in.at(changed).text.left(equals + 1),
                       "the key keeps its spelling");
            FUZZ_CHECK(text.mid(equals + 1) == cleanValue, "the value is the one line written");
            FUZZ_CHECK(out.at(changed).end == in.at(changed).end, "the line end stays");
        }
    } else if (out.size() == in.size() + 1) {
        // A new key inside the existing section.
        qsizetype inserted = -1;
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (out.at(i).text == entry && out.at(i).end == "\r\n") {
                QList<Line> without = out;
                without.removeAt(i);
                if (sameLines(in, without)) {
                    inserted = i;
                    break;
                }
            }
        }
        FUZZ_CHECK(inserted > 0, "one key line inserted below its section");
    } else {
        // A new section at the end.
        FUZZ_CHECK(out.size() == in.size() + 2, "at most two lines added");
        FUZZ_CHECK(out.at(out.size() - 2) == (Line{'[' + oneLine(section) + ']', "\r\n"}),
                   "the new section's header");
        FUZZ_CHECK(out.last() == (Line{entry, "\r\n"}), "the new key line");
        FUZZ_CHECK(sameLines(in, out.mid(0, in.size())), "the earlier lines stay");
    }
    return 0;
}
