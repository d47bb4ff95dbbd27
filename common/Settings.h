#pragma once

#include <QString>

class SettingsStore;

// Every key the program keeps in its settings store, with its kind and its default: the one
// place to look a key up. Values are read through Settings::read, which gives the default
// for an absent key, a value of the wrong kind and a number out of bounds.
namespace Settings {

struct Text
{
    const char *section; // "" is the unnamed section
    const char *key;
    QString (*fallback)() = [] { return QString(); };
    bool emptyMeansDefault = false;
};

struct Number
{
    const char *section;
    const char *key;
    int fallback;
    int min;
    int max;
};

// The main window's inputs.
inline constexpr Text EMail{"", "E-Mail"};
inline constexpr Text Password{"", "Password"}; // the scrambled form
QString desktopFolder(); // the desktop, or home where the desktop folder is missing
inline constexpr Text CreateFolderIn{"", "Create Folder In", desktopFolder};
inline constexpr Text FolderName{"", "Folder Name", [] { return QStringLiteral("Linkwright"); }};
inline constexpr Text FileName{"", "File Name"};
inline constexpr Text GroupName{"", "Group Name", [] { return QStringLiteral("Tumblr"); }};
inline constexpr Number SaveWhatIndex{"", "Save What Index", 0, 0, 1};

// The folder of the last bookmark file chosen in the file dialog.
inline constexpr Text LastHtmlFileDirectory{"", "Last HTML File Directory"};

// The proxy of the authentication request. Mode is "None", "System" or "Manual"; a first
// start follows the desktop's proxy, as the user's other programs do.
inline constexpr char ProxySection[] = "HTTP Proxy";
inline constexpr Text ProxyMode{ProxySection, "Mode", [] { return QStringLiteral("System"); }};
inline constexpr Text ProxyHost{ProxySection, "Host"};
inline constexpr Number ProxyPort{ProxySection, "Port", 8080, 1, 65535};
inline constexpr Text ProxyUser{ProxySection, "User"};
inline constexpr Text ProxyPassword{ProxySection, "Password"}; // the scrambled form

// The service's base address, shared by the request and the link targets.
inline constexpr Text ServiceBaseUrl{"Service", "Base URL",
                                     [] { return QStringLiteral("https://www.tumblr.com"); }, true};

// The password scrambler's one-byte constant.
inline constexpr Number ScramblerConstant{"Password Scrambler", "Constant", 0x5A, 0, 255};

// section, when given, stands in for the key's own (a caller that names its section).
QString read(const SettingsStore &store, const Text &key, const QString &section = QString());
int read(const SettingsStore &store, const Number &key, const QString &section = QString());
void write(SettingsStore &store, const Text &key, const QString &value,
           const QString &section = QString());
void write(SettingsStore &store, const Number &key, int value, const QString &section = QString());

// Read from a store of its own, for callers that need one value.
QString serviceBaseUrl();

} // namespace Settings
