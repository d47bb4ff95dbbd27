#pragma once

#include <QString>

// The program's words for what the service did, shared by both ways of signing in and by
// both blog-list readers (each naming what it read).
inline QString networkFailedMessage()
{
    return QStringLiteral("Can't authenicate on Tumblr.");
}
// Followed by the service's own words, shortened.
inline QString refusedMessage()
{
    return QStringLiteral("Can't authenticate on Tumblr. ");
}
inline QString noDataMessage()
{
    return QStringLiteral("Program successfully authenticated on Tumblr but no data was returned.");
}
inline QString invalidDataMessage()
{
    return QStringLiteral("XML from Tumblr recieved but it contains invalid data.");
}
inline QString invalidJsonMessage()
{
    return QStringLiteral("JSON from Tumblr received but it contains invalid data.");
}
inline QString noBlogsMessage()
{
    return QStringLiteral("No blogs were found in the reply from Tumblr.");
}
