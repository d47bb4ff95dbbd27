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
    qsizetype leftOut = 0;
    const CLinkGroup root =
        BuildLinkTree(*records, QStringLiteral("Tumblr"), QStringLiteral("https://www.tumblr.com"),
                      classicLinkSet(), &leftOut);
    // A blog without any link of the set is left out, and counted.
    FUZZ_CHECK(qsizetype(root.SubGroups.size()) + leftOut == qsizetype(records->size()),
               "one group per blog that has a link, the others counted");
    for (const CLinkGroup &group : root.SubGroups)
        FUZZ_CHECK(!group.Links.empty(), "no empty group");
    return 0;
}
