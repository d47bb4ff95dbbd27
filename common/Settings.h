#pragma once

#include "common/OutputKind.h"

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

// true or false; anything else reads as the fallback.
struct Flag
{
    const char *section;
    const char *key;
    bool fallback;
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
// The output the window's option chose, as its OutputKind number.
inline constexpr Number SaveWhatIndex{"", "Save What Index", outputKindNumber(kFirstOutputKind),
                                      outputKindNumber(kFirstOutputKind),
                                      outputKindNumber(kLastOutputKind)};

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
// The v2 API's base: the token endpoint and the blog list of the browser sign-in.
inline constexpr Text ServiceApiBaseUrl{
    "Service", "API Base URL", [] { return QStringLiteral("https://api.tumblr.com"); }, true};

// How Create signs in: 0 e-mail and password, 1 in the browser (OAuth 2).
inline constexpr char SignInSection[] = "Sign-in";
inline constexpr Number SignInMethod{SignInSection, "Method", 0, 0, 1};
inline constexpr Text ApplicationKey{SignInSection, "Application Key"};
inline constexpr Number RedirectPort{SignInSection, "Redirect Port", 8974, 1024, 65535};
// Secrets: the scrambled form, there only where no keyring answers (see common/Secrets.h).
inline constexpr Text ApplicationSecret{SignInSection, "Application Secret"};
inline constexpr Text AccessToken{SignInSection, "Access Token"};
inline constexpr Text RefreshToken{SignInSection, "Refresh Token"};
// When the access token runs out: ISO 8601 in UTC; not a secret.
inline constexpr Text AccessTokenExpires{SignInSection, "Access Token Expires"};
// "true": the browser way's secrets (the application secret and the tokens) stay scrambled
// in this file even where a keyring answers, for runs that cannot reach the keyring (cron).
// Only the user sets it, by hand.
inline constexpr Text StoreInFile{SignInSection, "Store In File"};
bool storeInFile(const SettingsStore &store);

// Which links Create writes: "classic", "current" or the absolute path of a link-set file.
// Absent or empty, the sign-in way decides: see linkSetChoice.
inline constexpr Text LinkSetChoice{"Links", "Set"};
// Each blog's picture as its icon in the outputs (--no-avatars turns it off for one run).
inline constexpr Flag Avatars{"Links", "Avatars", true};

// The form of the file, which Settings::migrate raises step by step (common/SettingsMigration.h)
// and nothing lowers: absent in a file of an earlier version. A file that this version makes
// anew is of CurrentVersion.
inline constexpr Number SettingsVersion{"", "Settings Version", 0, 0, 2147483647};
inline constexpr int CurrentVersion = 1;

// The password scrambler's one-byte constant.
inline constexpr Number ScramblerConstant{"Password Scrambler", "Constant", 0x5A, 0, 255};

// Keys that earlier versions wrote and whose values now live elsewhere: each row names the
// old key and where its value went. So far every move is a secret's, from its scrambled
// key to the desktop's keyring, which common/Secrets carries out at its reads and writes
// (its slots are these rows); a key that is renamed gets a row here too.
enum class MovedTo { Keyring };
struct MovedKey
{
    const Text &from; // as earlier versions wrote it
    MovedTo to;
    const char *keyringKey; // for MovedTo::Keyring
};
inline constexpr MovedKey MovedKeys[] = {
    {Password, MovedTo::Keyring, "account password"},
    {ProxyPassword, MovedTo::Keyring, "proxy password"},
    {ApplicationSecret, MovedTo::Keyring, "application secret"},
    {AccessToken, MovedTo::Keyring, "access token"},
    {RefreshToken, MovedTo::Keyring, "refresh token"},
};

// section, when given, stands in for the key's own (a caller that names its section).
QString read(const SettingsStore &store, const Text &key, const QString &section = QString());
int read(const SettingsStore &store, const Number &key, const QString &section = QString());
bool read(const SettingsStore &store, const Flag &key, const QString &section = QString());
void write(SettingsStore &store, const Text &key, const QString &value,
           const QString &section = QString());
void write(SettingsStore &store, const Number &key, int value, const QString &section = QString());
void write(SettingsStore &store, const Flag &key, bool value, const QString &section = QString());
void remove(SettingsStore &store, const Text &key, const QString &section = QString());

// Read from a store of its own, for callers that need one value.
QString serviceBaseUrl();

// The link set of the sign-in way signInMethod (SignInMethod) where none is stored: the
// e-mail way speaks the old API and gets "classic", the browser way "current".
QString defaultLinkSet(int signInMethod);
// The stored link set, or the sign-in way's default.
QString linkSetChoice(const SettingsStore &store, int signInMethod);

} // namespace Settings
