#pragma once

#include "links/CTumblelog.h"

#include <QString>
#include <optional>
#include <vector>

class MessageBoxes;

// The blogs of the account reply, in document order. No list when the reply holds none
// or is not valid XML, in either case after telling the user.
std::optional<std::vector<CTumblelog>> ReadTumblelogs(const QString &reply,
                                                      const MessageBoxes &boxes);
