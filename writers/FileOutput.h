#pragma once

#include "common/HttpRequest.h"
#include "links/CLinkGroup.h"

#include <QString>
#include <functional>

class MessageBoxes;
struct OutputInfo;

// The one dialogue of every file output: the progress line, the write of output's bytes for
// root (Retry/Cancel on a failure), then the offer to open the file. fileName gives the
// current text of the file name field; it is asked before every write attempt and before
// opening. True when the file was written (whether or not it was opened).
bool writeFileOutput(const OutputInfo &output, const CLinkGroup &root,
                     const std::function<QString()> &fileName, const MessageBoxes &boxes,
                     const ShouldStop &shouldStop = {});
