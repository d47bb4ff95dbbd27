#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// One link of a link set: its title and its address template. A template may name
// alternatives, "a | b": the first whose placeholders all have a value is taken.
// Placeholders: {base} (the web host, without a trailing "/"), {name} and {private-id}
// (each percent-encoded as one path segment) and {url} (the blog's address as given).
struct LinkTemplate
{
    QString Title;
    QStringList Targets; // the alternatives, in order, as written
    int Line = 0;        // where it stands in its file
};

// Which links each kind of entry gets, in order.
struct LinkSet
{
    std::vector<LinkTemplate> Account;      // the root group's own links
    std::vector<LinkTemplate> Administered; // a public blog the account administers
    std::vector<LinkTemplate> Public;       // any other public blog
    std::vector<LinkTemplate> Private;      // a private blog, administered or not
};

// The two sets built in: the pages as the program first knew them, and today's. Each is
// read at first use from its file, packaging/linksets/<name>.linkset, compiled in.
const LinkSet &classicLinkSet();
const LinkSet &currentLinkSet();

// Why a link-set file was refused; line 0 speaks of the file as a whole.
struct LinkSetError
{
    int line = 0;
    QString what;
    QString detail; // the system's words, when the file could not be read
};

// Reads a link-set file's text into set. Returns false and fills error at the first
// fault; set is then left as it was.
bool parseLinkSet(const QByteArray &text, LinkSet &set, LinkSetError &error);

// The values a [Links] Set setting may hold besides a file's absolute path.
inline constexpr char ClassicLinkSetName[] = "classic";
inline constexpr char CurrentLinkSetName[] = "current";

// A link-set file is a few dozen lines; anything far larger is not one.
inline constexpr qint64 LinkSetMaxBytes = 1024 * 1024;

// Reads the whole file at an absolute path, of at most LinkSetMaxBytes; without a value,
// error says why. The model cannot touch the system: the caller brings the reader.
using LinkSetFileReader =
    std::function<std::optional<QByteArray>(const QString &path, LinkSetError &error)>;

// Fills set from choice: a built-in name, or the absolute path of a link-set file, which
// read gives. False, with error filled, when the file cannot be read or is not a link set.
bool loadLinkSet(const QString &choice, const LinkSetFileReader &read, LinkSet &set,
                 LinkSetError &error);

// The text of the box that refuses a link-set file: the file, its line and the fault.
QString linkSetErrorMessage(const QString &file, const LinkSetError &error);

// A template cut at its placeholders: literal text, or one of the four placeholders.
enum class Placeholder { None, Base, Name, PrivateId, Url };
struct TemplatePiece
{
    Placeholder placeholder = Placeholder::None;
    QString literal; // with Placeholder::None
};
// Splits one alternative of a template. False with the offending text in bad for a
// placeholder that is unknown, or not allowed where only {base} has a value.
bool splitTemplate(const QString &target, bool blogValues, std::vector<TemplatePiece> &pieces,
                   QString &bad);

// True when title + ".URL" can be a file name on the systems the folder may be copied to.
bool isUsableLinkTitle(const QString &title);

// True when Windows takes name for a device (CON, COM1, CONIN$, …), whatever follows its
// first dot.
bool isWindowsDeviceName(const QString &name);

// The controls that turn the order in which text is shown (U+202A to U+202E, U+2066 to
// U+2069): in a file name they make "evil\u202Etxt.exe" look like another name.
bool isBidiControl(char16_t c);
