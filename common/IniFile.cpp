#include "common/IniFile.h"

#include "common/TextFile.h"
#include "platform/FolderHandle.h"
#include "platform/PlatformError.h"
#include "platform/ReadFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <optional>

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// Far above any shortcut that a program writes, far below what could hurt.
constexpr qint64 kMaxShortcutBytes = 64 * 1024;
// The INI files we merge into are our own: a shortcut, a Desktop.INI.
constexpr qint64 kMaxIniBytes = 1024 * 1024;

inline bool breaksLine(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0);
}

QString singleLine(QString text)
{
    // Most values are clean: leave them shared rather than copy them.
    if (std::none_of(text.cbegin(), text.cend(), breaksLine))
        return text;
    for (QChar &c : text) {
        if (breaksLine(c))
            c = QLatin1Char(' ');
    }
    return text;
}

bool sameName(const QByteArray &raw, const QString &name)
{
    return QString::fromUtf8(raw.trimmed()).compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

// One line of the file, split into its text and its line end (which may be empty on the
// last line).
struct Line
{
    QByteArray text;
    QByteArray end;
};

QList<Line> splitLines(const QByteArray &data)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype stop = start;
        while (stop < data.size() && data.at(stop) != '\r' && data.at(stop) != '\n')
            ++stop;
        qsizetype next = stop;
        if (next < data.size() && data.at(next) == '\r')
            ++next;
        if (next < data.size() && data.at(next) == '\n')
            ++next;
        lines.append({data.mid(start, stop - start), data.mid(stop, next - stop)});
        start = next;
    }
    return lines;
}

// The section name of a "[name]" line; nothing for every other line.
std::optional<QByteArray> sectionOf(QByteArray text)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    text = text.trimmed();
    if (!text.startsWith('['))
        return std::nullopt;
    const qsizetype close = text.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return text.mid(1, close - 1);
}

QByteArray joined(const QList<Line> &lines)
{
    QByteArray out;
    for (const Line &line : lines)
        out += line.text + line.end;
    return out;
}

QByteArray merged(const QByteArray &data, const QString &section, const QString &key,
                  const QByteArray &value)
{
    const QByteArray entry = key.toUtf8() + '=' + value;
    QList<Line> lines = splitLines(data);
    qsizetype sectionStart = -1; // index of the header line of the wanted section
    qsizetype lastContent = -1;  // last non-blank line inside it
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &text = lines.at(i).text;
        if (const auto name = sectionOf(text)) {
            if (sectionStart >= 0)
                break; // the wanted section ended here; later duplicates are not read
            if (sameName(*name, section)) {
                sectionStart = i;
                lastContent = i;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        const QByteArray trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            lastContent = i;
        if (trimmed.startsWith(';'))
            continue;
        const qsizetype equals = text.indexOf('=');
        if (equals >= 0 && sameName(text.left(equals), key)) {
            // Keep the key as the file spells it; only the value changes.
            lines[i].text = text.left(equals + 1) + value;
            return joined(lines);
        }
    }

    if (sectionStart >= 0) {
        Line &after = lines[lastContent];
        if (after.end.isEmpty())
            after.end = crlf;
        lines.insert(lastContent + 1, {entry, crlf});
    } else {
        if (!lines.isEmpty() && lines.constLast().end.isEmpty())
            lines.last().end = crlf;
        lines.append({'[' + section.toUtf8() + ']', crlf});
        lines.append({entry, crlf});
    }
    return joined(lines);
}

} // namespace

std::optional<QString> iniValue(const QByteArray &data, const QString &section, const QString &key)
{
    bool inSection = false;
    for (const Line &line : splitLines(data)) {
        if (const auto name = sectionOf(line.text)) {
            if (inSection)
                return std::nullopt; // as the writer, only the first such section counts
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection || line.text.trimmed().startsWith(';'))
            continue;
        const qsizetype equals = line.text.indexOf('=');
        if (equals >= 0 && sameName(line.text.left(equals), key))
            return QString::fromUtf8(line.text.mid(equals + 1)).trimmed();
    }
    return std::nullopt;
}

std::optional<QString> readShortcutUrl(const QString &path)
{
    // A FIFO or a device is refused unopened: nobody may be writing to it.
    return iniValue(readFile(path, kMaxShortcutBytes), QStringLiteral("InternetShortcut"),
                    QStringLiteral("URL"));
}

void txWriteStringToINI(const QString &section, const QString &key, const QString &value,
                        const QString &filePath, int /*flags*/)
{
    const QString cleanSection = singleLine(section);
    const QString cleanKey = singleLine(key);
    QByteArray data;
    if (QFileInfo::exists(filePath) || QFileInfo(filePath).isSymLink())
        data = readFile(filePath, kMaxIniBytes);
    TextFile::writeAll(filePath, merged(data, cleanSection, cleanKey, singleLine(value).toUtf8()));
}

QByteArray shortcutFileBytes(const QString &url)
{
    const QByteArray value = singleLine(url).toUtf8();
    const QByteArrayView head("[Default]\r\nBaseURL=");
    const QByteArrayView middle("\r\n[InternetShortcut]\r\nURL=");
    QByteArray data;
    data.reserve(head.size() + middle.size() + 2 * value.size() + crlf.size());
    data.append(head).append(value).append(middle).append(value).append(crlf);
    return data;
}

void writeShortcutFile(const QString &path, const QString &url)
{
    QFile file(path);
    // NewOnly never truncates a file that is there already; that one gets merged instead.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QByteArray data = shortcutFileBytes(url);
        if (file.write(data) != data.size() || !file.flush()) {
            const QString why = file.errorString();
            file.close();
            file.remove();
            throw PlatformError(cannotWriteMessage(path, why));
        }
        return;
    }
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        throw PlatformError(cannotWriteMessage(path, file.errorString()));
    txWriteStringToINI(QStringLiteral("Default"), QStringLiteral("BaseURL"), url, path);
    txWriteStringToINI(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), url, path);
}

void writeShortcutFile(const FolderHandle &folder, const QString &name, const QString &url)
{
    if (folder.createFile(name, shortcutFileBytes(url)))
        return;
    // The same title twice in one folder: both keys go into the file that is there, read
    // and replaced inside the folder, so a link or a FIFO at the name is refused.
    constexpr qint64 maxBytes = 1024 * 1024;
    QByteArray data = folder.readFile(name, maxBytes);
    data = merged(data, QStringLiteral("Default"), QStringLiteral("BaseURL"),
                  singleLine(url).toUtf8());
    data = merged(data, QStringLiteral("InternetShortcut"), QStringLiteral("URL"),
                  singleLine(url).toUtf8());
    folder.replaceFile(name, data);
}
