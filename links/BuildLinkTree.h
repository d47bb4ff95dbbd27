#pragma once

#include "links/CLinkGroup.h"
#include "links/CTumblelog.h"

#include <QString>
#include <vector>

// The root group titled groupName: one sub-group per blog, in list order, then the
// account-wide links. serviceBase is the service's base URL (scheme and host), e.g.
// "https://www.tumblr.com"; one trailing "/" is dropped. Names and private ids go into
// the paths percent-encoded as one segment each; a blog URL that is not http or https
// gets no "Web" link.
CLinkGroup BuildLinkTree(const std::vector<CTumblelog> &records, const QString &groupName,
                         const QString &serviceBase);
