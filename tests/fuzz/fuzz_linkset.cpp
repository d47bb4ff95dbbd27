// A user's link-set file: read or refused with a line of the file, never a crash; what is
// read builds only web addresses under titles that are file names.
#include "FuzzSupport.h"

#include "links/BuildLinkTree.h"
#include "links/LinkSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The length is passed along, so NUL bytes inside the input stay part of the text.
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    LinkSet set;
    LinkSetError error;
    if (!parseLinkSet(text, set, error)) {
        // Lines count from 1. "a\nb" has one LF, so 1 and 2 are valid; for an empty file only 1
        // is.
        FUZZ_CHECK(error.line >= 1 && error.line <= text.count('\n') + 1, "a line of the file");
        FUZZ_CHECK(!error.what.isEmpty(), "the fault is named");
        return 0;
    }
    // Titles are compared within one section only, so the same title may stand in two sections.
    // Case is ignored: "Blog" and "blog" in one section count as the same title.
    for (const auto *links : {&set.Account, &set.Administered, &set.Public, &set.Private}) {
        for (size_t i = 0; i < links->size(); ++i) {
            const LinkTemplate &link = links->at(i);
            FUZZ_CHECK(isUsableLinkTitle(link.Title), "a title is a file name");
            FUZZ_CHECK(!link.Targets.isEmpty(), "a link has an address");
            for (size_t j = 0; j < i; ++j)
                FUZZ_CHECK(links->at(j).Title.compare(link.Title, Qt::CaseInsensitive) != 0,
                           "a title once per section");
        }
    }
    // The blogs are fixed and the link set varies. Their values are awkward in an address: a name
    // with "/" and "?", a javascript: target, an empty name and an id with a "../" step.
    const std::vector<CTumblelog> blogs{
        {"Admin", true, "a/b?c", "http://a.example/", false, "", true},
        {"Public", false, "p", "javascript:x", false, "", true},
        {"Private", true, "", "", true, "../id", true}};
    qsizetype leftOut = 0;
    const CLinkGroup root = BuildLinkTree(blogs, QStringLiteral("G"),
                                          QStringLiteral("https://www.tumblr.com/"), set, &leftOut);
    // A blog without any link of the set is left out, and counted.
    FUZZ_CHECK(qsizetype(root.SubGroups.size()) + leftOut == qsizetype(blogs.size()),
               "one group per blog that has a link, the others counted");
    for (const CLinkGroup &group : root.SubGroups)
        FUZZ_CHECK(!group.Links.empty(), "no empty group");
    // The scheme is matched without regard to case. The lambda looks at one group and does not
    // descend, so the root and its direct subgroups are passed in one by one below.
    const auto check = [](const CLinkGroup &group) {
        for (const CLink &link : group.Links)
            FUZZ_CHECK(link.URL.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                           link.URL.startsWith(QLatin1String("https://"), Qt::CaseInsensitive),
                       "only web addresses");
    };
    check(root);
    for (const CLinkGroup &group : root.SubGroups)
        check(group);
    return 0;
}
