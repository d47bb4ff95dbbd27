#pragma once

#include "common/HttpRequest.h"
#include "links/CLinkGroup.h"
#include "platform/AtomicFile.h"

// The links as one JSON object for scripts, in UTF-8:
//   {"account": [{"title", "url"}…],
//    "blogs": [{"title", "name", "url", "admin", "private", "primary", "uuid",
//               "links": [{"title", "url"}…], "avatar"}…]}
// "account" holds the root's own links, "blogs" its groups in order, the same links as the
// bookmark file of the tree; a group without links is left out there and here. "avatar" (a
// data: address of the PNG) only where the group has one. The tree has two levels; groups
// below a blog's group have no place here. Made piece by piece while it is
// written, as the bookmark file is; root must outlive the bytes.
FileBytes JsonFileBytes(const CLinkGroup &root, const ShouldStop &shouldStop);
