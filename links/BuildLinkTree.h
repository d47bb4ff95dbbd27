#pragma once

#include "links/CLinkGroup.h"
#include "links/CTumblelog.h"
#include "links/LinkSet.h"

#include <QString>
#include <vector>

// The root group titled groupName: one sub-group per blog, in list order, with the links
// of its kind in set, then the account-wide links of set. serviceBase is the service's base
// URL (scheme and host), e.g. "https://www.tumblr.com"; one trailing "/" is dropped. Names
// and private ids go into the addresses percent-encoded as one segment each. A link whose
// template needs a value the blog lacks, or whose address is not an http or https address
// with a host, is left out; a blog left without any link of set gets no group (an empty
// folder or bookmark folder would say nothing), and leftOut, when given, counts them.
CLinkGroup BuildLinkTree(const std::vector<CTumblelog> &records, const QString &groupName,
                         const QString &serviceBase, const LinkSet &set = classicLinkSet(),
                         qsizetype *leftOut = nullptr);
