#pragma once

#include <QCoreApplication>
#include <QString>

// The program's words for what the service did, shared by both ways of signing in and by
// both blog-list readers (each naming what it read).
inline QString networkFailedMessage()
{
    return QCoreApplication::translate("ServiceMessages", "Can't authenicate on Tumblr.");
}
// Followed by the service's own words, shortened.
inline QString refusedMessage()
{
    return QCoreApplication::translate("ServiceMessages", "Can't authenticate on Tumblr. ");
}
inline QString noDataMessage()
{
    return QCoreApplication::translate(
        "ServiceMessages",
        "Program successfully authenticated on Tumblr but no data was returned.");
}
inline QString invalidDataMessage()
{
    return QCoreApplication::translate("ServiceMessages",
                                       "XML from Tumblr recieved but it contains invalid data.");
}
inline QString invalidJsonMessage()
{
    return QCoreApplication::translate("ServiceMessages",
                                       "JSON from Tumblr received but it contains invalid data.");
}
inline QString noBlogsMessage()
{
    return QCoreApplication::translate("ServiceMessages",
                                       "No blogs were found in the reply from Tumblr.");
}
// The detail of a refusal: the status the service answered with.
inline QString httpStatusDetail()
{
    return QCoreApplication::translate("ServiceMessages", "HTTP status %1");
}
