#pragma once

#include "common/ProxySettings.h"

#include <QNetworkProxy>
#include <QUrl>

// The proxy for a request to target; the system's choice for it in System mode, which on
// Linux is libproxy's: the desktop's settings, else http_proxy, https_proxy and no_proxy by
// the target's scheme. Loopback targets always go direct.
QNetworkProxy proxyFor(const ProxySettings &settings, const QUrl &target = QUrl());
