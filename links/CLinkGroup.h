#pragma once

#include "links/CLink.h"

#include <QString>
#include <vector>

// A titled group of links and of further groups; the writers keep the order of both.
struct CLinkGroup
{
    QString Title;
    std::vector<CLink> Links;
    std::vector<CLinkGroup> SubGroups;
};
