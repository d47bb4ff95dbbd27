#pragma once

#include "common/HttpRequest.h"

#include <QString>
#include <optional>

class MessageBoxes;

// Posts the credentials to "<Base URL>/api/authenticate" through the configured proxy.
// Returns the reply body, or the empty text after telling the user why not (nothing said
// when shouldStop ended it). A refusal's message ends with nextStep on a line of its own,
// when given: what the user can do instead.
QString AuthenticateAccount(const QString &email, const QString &password,
                            const ShouldStop &shouldStop, const MessageBoxes &boxes,
                            const QString &nextStep = QString());

// The same reply as its bytes and the charset it names, undecoded: a large account's reply
// is read straight from them. Nothing after telling the user why not.
std::optional<HttpResult> AuthenticateAccountReply(const QString &email, const QString &password,
                                                   const ShouldStop &shouldStop,
                                                   const MessageBoxes &boxes,
                                                   const QString &nextStep = QString());

// A reply body as a message shows it: cut to about maxChars, marked with an ellipsis.
QString shortenedBody(const QString &body, qsizetype maxChars = 500);
