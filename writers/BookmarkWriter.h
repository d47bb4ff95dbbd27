#pragma once

#include "links/CLinkGroup.h"

#include <QString>
#include <functional>

class MessageBoxes;

// The Netscape bookmark file: seven head lines, each ending in CR LF.
QString BuildBookmarkHeader();

// One group and everything below it, indented four spaces per depth (the root is 1).
// The text ends without a line end; an empty group gives the empty text.
QString BuildBookmarkGroup(const CLinkGroup &group, int depth);

// The whole file text: head, empty line, the root's list and the closing line.
QString BuildBookmarkDocument(const CLinkGroup &root);

// Writes the root as a UTF-8 bookmark file and talks to the user about it: Retry/Cancel
// on a failed write, then the offer to open the file. readPath gives the current text of
// the file name field; it is asked before every write attempt and before opening. True when
// the file was written (whether or not it was opened). shouldStop is asked between the
// pieces of the write and once more before the file is replaced; a stop leaves the old file
// and returns false without a box.
bool WriteBookmarkFile(const CLinkGroup &root, const std::function<QString()> &readPath,
                       const MessageBoxes &boxes, const std::function<bool()> &shouldStop = {});
