#pragma once

#include "common/HttpRequest.h"
#include "links/CLinkGroup.h"
#include "platform/AtomicFile.h"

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

// The document's UTF-8 bytes, made piece by piece while they are written; root must outlive
// them. The bookmark file's writer in the table of outputs.
FileBytes BookmarkFileBytes(const CLinkGroup &root, const ShouldStop &shouldStop);

// Writes the root as a UTF-8 bookmark file and talks to the user about it, as every file
// output does (writeFileOutput): Retry/Cancel on a failed write, then the offer to open the
// file. readPath gives the current text of the file name field; it is asked before every
// write attempt and before opening. True when the file was written (whether or not it was
// opened). shouldStop is asked between the pieces of the write and once more before the
// file is replaced; a stop leaves the old file and returns false without a box.
bool WriteBookmarkFile(const CLinkGroup &root, const std::function<QString()> &readPath,
                       const MessageBoxes &boxes, const ShouldStop &shouldStop = {});
