#pragma once

#include <QString>
#include <QtGlobal>

// Called by HttpRequest::send on the calling thread while a transfer runs; setting Cancel
// to true stops the transfer.
class IHTTPRequestCallback
{
public:
    virtual ~IHTTPRequestCallback() = default;

    virtual void BlockReceived(QString Block, bool RemoveBlock, qint64 ReceivedBytes,
                               qint64 TotalBytes, bool &Cancel) = 0;
    virtual void BlockSent(QString Block, qint64 SentBytes, qint64 TotalBytes, bool &Cancel) = 0;
};
