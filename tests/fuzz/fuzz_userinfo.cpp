// The v2 blog list from the wire to the link tree: no crash at any depth or shape, one
// message at most, and a list only when it holds a blog.
#include "FuzzSupport.h"

#include "common/MessageBoxes.h"
#include "links/BuildLinkTree.h"
#include "service/ReadUserInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilentUserInterface ui;
    const MessageBoxes boxes(ui, nullptr);
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto records = ReadUserInfo(reply, boxes);
    FUZZ_CHECK(!records || !records->empty(), "a list is never empty");
    FUZZ_CHECK(records ? ui.messages == 0 : ui.messages == 1, "a list, or one message");
    serviceMessage(reply);
    if (!records)
        return 0;
    for (const CTumblelog &record : *records)
        FUZZ_CHECK(record.PrivateID.isEmpty(), "the v2 list carries no private id");
    const CLinkGroup root =
        BuildLinkTree(*records, QStringLiteral("Tumblr"), QStringLiteral("https://www.tumblr.com"));
    FUZZ_CHECK(root.SubGroups.size() == records->size(), "one group per blog");
    return 0;
}
