#pragma once

#include <QString>

// The words of the blog-list readers: the account XML and the v2 blog list say the same,
// each naming what it read.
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
