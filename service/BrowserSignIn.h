#pragma once

#include "common/HttpRequest.h"
#include "links/CTumblelog.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class IUserInterface;
class MessageBoxes;

// The sign-in in the browser: OAuth 2 with an authorization code, the redirect caught on
// 127.0.0.1:<Redirect Port> (RedirectListener), the tokens kept by TokenStore. The token
// and API requests are set up as the password request is (makeServiceRequest), so they keep
// its rules (no redirects, the reply cap, the proxy, the time-out, cancel).

inline constexpr int kBrowserWaitMs = 5 * 60 * 1000;

// Where a user registers the application whose key and secret the browser way needs.
inline constexpr char kApplicationsPage[] = "https://www.tumblr.com/oauth/apps";

// A valid access token: the stored one while it lasts, else a refreshed one, else one from
// a new authorization in the browser. The empty text after telling the user why not, or
// silently when shouldStop ended it.
QString BrowserAccessToken(IUserInterface &ui, const MessageBoxes &boxes,
                           const ShouldStop &shouldStop, int waitMs = kBrowserWaitMs);

// The redirect address the browser comes back to, which the user registers with the
// service: "http://127.0.0.1:<port>/".
QString BrowserRedirectUri(int port);

// Removes the stored tokens and their expiry. False when the keyring did not confirm the
// removal: the tokens are not used then, but may still be in the keyring. Throws
// PlatformError when the settings cannot be written.
bool ForgetBrowserSignIn();

struct UserInfoReply
{
    enum class Outcome {
        Ok,
        Unauthorized, // 401: the token was not accepted; nothing was said
        Failed,       // the user was told, or cancelled
    };
    Outcome outcome = Outcome::Failed;
    QByteArray body;
};

// GET <API Base URL>/v2/user/info with the token, through the configured proxy.
UserInfoReply ReadUserInfoReply(const QString &accessToken, const ShouldStop &shouldStop,
                                const MessageBoxes &boxes);

// The account's blogs by the browser sign-in: a token, the blog list, its records. A
// token the list refuses is replaced once (refreshed or authorized anew). No list after
// telling the user, or when the user cancelled.
std::optional<std::vector<CTumblelog>> ReadBrowserAccountBlogs(IUserInterface &ui,
                                                               const MessageBoxes &boxes,
                                                               const ShouldStop &shouldStop,
                                                               int waitMs = kBrowserWaitMs);
