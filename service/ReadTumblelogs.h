#pragma once

#include "links/CTumblelog.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class MessageBoxes;

// The reader hands expat the reply in pieces of this size: given the whole reply at once,
// expat copies it into a buffer of its own, half as large again.
inline constexpr qsizetype ReplyPieceBytes = 64 * 1024;

// The blogs of the account reply, in document order, read from its bytes in the reply's
// charset (UTF-8 where it names none or one unknown here); the charset the document
// declares changes nothing. No list when the reply holds none or is not valid XML, in
// either case after telling the user.
std::optional<std::vector<CTumblelog>>
ReadTumblelogs(const QByteArray &body, const QByteArray &charset, const MessageBoxes &boxes);

// The same for a reply decoded already.
std::optional<std::vector<CTumblelog>> ReadTumblelogs(const QString &reply,
                                                      const MessageBoxes &boxes);
