#pragma once

#include "links/CTumblelog.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

class MessageBoxes;

// The blogs of a v2 "/user/info" reply, one record per entry of response.user.blogs, in
// order. No list when the reply is not the documented JSON, reports a status other than
// 200, or holds no blog, in each case after telling the user.
std::optional<std::vector<CTumblelog>> ReadUserInfo(const QByteArray &reply,
                                                    const MessageBoxes &boxes);

// The reply as a JSON object, or none when it is not one. Replies over the reply cap or
// nested deeper than the documented shapes could need are refused before parsing.
std::optional<QJsonObject> boundedJsonObject(const QByteArray &reply);

// meta.msg of a v2 reply, where the reply has one.
std::optional<QString> serviceMessage(const QByteArray &reply);

// response.user.name of a v2 "/user/info" reply: the account the token belongs to. None
// when the reply has no such text, or an empty one.
std::optional<QString> userName(const QByteArray &reply);
