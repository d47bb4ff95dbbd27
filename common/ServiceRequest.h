#pragma once

#include "common/HttpRequest.h"

#include <QString>

// The one set-up of a request to the service, for both ways of signing in: the proxy of the
// "HTTP Proxy" section, the time-out, the program's identification as user agent and the
// base address. HttpRequest keeps the rules every request keeps (no redirects, HTTP/1.1
// only, TLS errors never ignored, the reply cap, a body sent once).

// "Base URL" (the web host: the password sign-in, the browser's authorize page, the links)
// or "API Base URL" (the v2 API: tokens and the blog list).
enum class ServiceBase { Web, Api };

// A service address from a base setting and a path, the base's trailing slashes dropped.
QString serviceAddress(QString base, const QString &path);
QUrl serviceUrl(ServiceBase base, const QString &path);

// The longest time a service request waits without data: 30 s. Tests shorten it.
int serviceRequestTimeoutMs();
void setServiceRequestTimeoutMs(int msecs);

// A request to path at base, set up as every service request is. The proxy is loaded now.
HttpRequest makeServiceRequest(ServiceBase base, const QString &path);
