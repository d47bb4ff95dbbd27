#pragma once

#include <QString>

// The words of the blog-list readers: the account XML and the v2 blog list say the same.
inline QString invalidDataMessage()
{
    return QStringLiteral("XML from Tumblr recieved but it contains invalid data.");
}
inline QString noBlogsMessage()
{
    return QStringLiteral("No blogs were found in the reply from Tumblr.");
}
