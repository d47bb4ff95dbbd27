#pragma once

#include "links/CLink.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TextArena;

// A titled group of links and of further groups; the writers keep the order of both.
struct CLinkGroup
{
    QString Title;
    std::vector<CLink> Links;
    std::vector<CLinkGroup> SubGroups;
    // The blog a group was made of (it outlives the tree); none for the top and the
    // account's own groups.
    const struct CTumblelog *Blog = nullptr;
    // The blog's avatar as a 32 x 32 PNG, when one was fetched: a reader of where the fetch
    // kept it, so that a thousand blogs' pictures are not all held until the write.
    std::function<QByteArray()> IconPng{};
    // Where the tree keeps its links' addresses in one block: the links view it, and every
    // copy of the group keeps it.
    std::shared_ptr<const TextArena> Text{};

    bool hasIcon() const { return bool(IconPng); }
    // Empty when there is none, or when the kept picture has gone since.
    QByteArray iconPng() const { return IconPng ? IconPng() : QByteArray(); }
};
