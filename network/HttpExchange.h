#pragma once

#include "common/NetworkModule.h"

// One exchange on QNetworkAccessManager, as HttpRequest::send describes it.
HttpResult exchange(const NetworkModule::Exchange &exchange);
