#pragma once

#include "links/CLink.h"

#include <QByteArray>
#include <QString>
#include <vector>

// A titled group of links and of further groups; the writers keep the order of both.
struct CLinkGroup
{
    QString Title;
    std::vector<CLink> Links;
    std::vector<CLinkGroup> SubGroups;
    // The blog a group was made of (it outlives the tree); none for the top and the
    // account's own groups.
    const struct CTumblelog *Blog = nullptr;
    // The blog's avatar as a 32 x 32 PNG, when one was fetched.
    QByteArray IconPng{};
};
