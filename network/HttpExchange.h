#pragma once

#include "common/NetworkModule.h"

// One exchange on QNetworkAccessManager, as HttpRequest::send describes it.
HttpResult exchange(const NetworkModule::Exchange &exchange);

// Many exchanges, up to batch.atOnce at a time, in one local event loop; false when the
// batch's should-stop check ended it.
bool exchangeBatch(const NetworkModule::Batch &batch);
