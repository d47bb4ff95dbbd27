#pragma once

#include "common/HttpRequest.h"
#include "links/CLinkGroup.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class IRunFeedback;

// Each blog's picture, from the service's public avatar address, which needs no sign-in:
// no credentials, cookie or token go with it.
namespace Avatars {

// The size asked for: twice the icon's (32 px), so the icon is made by scaling down.
inline constexpr int kSourceSize = 64;
inline constexpr int kAtOnce = 6;
inline constexpr qint64 kMaxReplyBytes = 256 * 1024;
inline constexpr int kMaxRedirects = 3;

// What the fetch came to: blogs is how many it asked for, failed how many have no icon.
struct Outcome
{
    int blogs = 0;
    int failed = 0;
    bool cancelled = false;
};

// A reply's bytes as the icon, or empty when they are no picture (the writers' avatarIcon).
using MakeIcon = std::function<QByteArray(const QByteArray &reply)>;

// Fills IconPng of every blog's group under root (CLinkGroup::Blog set), up to kAtOnce
// at a time, telling "Fetching avatars N of M" to feedback. A picture kept in the cache
// folder is read from there when it is written; one that could not be kept is held. A blog
// whose picture cannot be had gets no IconPng; shouldStop stops them all.
Outcome fetchInto(CLinkGroup &root, const MakeIcon &makeIcon, IRunFeedback &feedback,
                  const ShouldStop &shouldStop);

// The address to follow from a redirect at from with this Location, or none: only to
// https, the location taken relative to from.
std::optional<QUrl> redirectTarget(const QUrl &from, const QByteArray &location);

// "No avatar for 3 blogs." (empty for none).
QString failedNote(int failed);

// Where the pictures are kept between runs: $XDG_CACHE_HOME/linkwright/avatars.
QString cacheFolder();
// A blog's file there: its name, hashed, so that no name leaves the folder.
QString cacheFileName(const QString &blogName);

} // namespace Avatars
