/*
 * Builds requests to the service from the stored settings. Base address and proxy are read anew
 * for each request, so a stored change takes effect at the next one. The time-out is not a
 * setting: it lives in memory, shared by its getter and setter.
 */
#include "common/ServiceRequest.h"

#include "common/AppIdentity.h"
#include "common/ProxySettings.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"

namespace {
int &timeoutMs()
{
    static int msecs = 30000;
    return msecs;
}
} // namespace

QString serviceAddress(QString base, const QString &path)
{
    // "host//" with "/v2" gives "host/v2"; the path must bring its own leading slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

QUrl serviceUrl(ServiceBase base, const QString &path)
{
    const SettingsStore store;
    return QUrl(serviceAddress(Settings::read(store, base == ServiceBase::Web
                                                         ? Settings::ServiceBaseUrl
                                                         : Settings::ServiceApiBaseUrl),
                               path));
}

int serviceRequestTimeoutMs()
{
    return timeoutMs();
}

void setServiceRequestTimeoutMs(int msecs)
{
    timeoutMs() = msecs;
}

HttpRequest makeServiceRequest(ServiceBase base, const QString &path)
{
    HttpRequest request(serviceUrl(base, path), serviceRequestTimeoutMs());
    ProxySettings proxy;
    // Loading the password as well may wait for the keyring.
    proxy.load(QString::fromLatin1(Settings::ProxySection), appIdentity(), true);
    request.setProxySettings(proxy);
    request.setUserAgent(HttpRequest::identificationText(appIdentity()));
    return request;
}
