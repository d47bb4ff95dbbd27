#pragma once

#include "common/HttpRequest.h"

#include <QString>

class IHTTPRequestCallback;
class MessageBoxes;

// Posts the credentials to "<Base URL>/api/authenticate" through the configured proxy.
// Returns the reply body, or the empty text after telling the user why not.
QString AuthenticateAccount(const QString &email, const QString &password,
                            IHTTPRequestCallback &callback, const MessageBoxes &boxes,
                            int timeoutMs = HttpRequest::kDefaultTimeoutMs);

// A service address from a base setting and a path, the base's trailing slashes dropped.
QString serviceAddress(QString base, const QString &path);

// A reply body as a message shows it: cut to about maxChars, marked with an ellipsis.
QString shortenedBody(const QString &body, qsizetype maxChars = 500);
