/*
 * Tests how a set of link templates is read from text and how it is turned into a tree of links:
 * one root group with the account's links and one subgroup for each blog that gets a link. Both
 * results are flattened to lists of strings, so a failed comparison shows titles and addresses as
 * text. The table-driven tests take their rows from the matching _data slot, and the tree tests
 * hand a set, built in or parsed from text in the test, to BuildLinkTree. The refusal tests
 * compare the line number and the exact wording too, so a reworded message has to be changed here
 * as well.
 */
#include "TestMain.h"

#include "FileHelpers.h"

#include "links/BuildLinkTree.h"
#include "links/LinkSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

using Blogs = std::vector<CTumblelog>;
// One group as "Title" followed by "link title=target" lines.
using GroupLines = QStringList;

// The test table stores its values through Qt's meta-type system, so a vector of blogs has to be
// known there to serve as a column.
Q_DECLARE_METATYPE(Blogs)

// A blog that would get no link gets no group: the rows name it as a title alone.
static QList<GroupLines> withoutEmptyGroups(QList<GroupLines> groups)
{
    // The first line of a group is its title, so a size of one means a title with no link after
    // it. The list is taken by value, and the caller's expected rows keep their full number for
    // the count of blogs left out.
    groups.removeIf([](const GroupLines &group) { return group.size() == 1; });
    return groups;
}

// Flattens one group and ignores its subgroups. Called on the root it gives the account's links
// alone, so the blogs' groups have to be described one by one.
static GroupLines describe(const CLinkGroup &group)
{
    GroupLines lines{group.Title};
    // The order of the links is kept, so a comparison also fails when the right links come in
    // another order.
    for (const CLink &link : group.Links)
        lines << link.Title + QLatin1Char('=') + link.URL;
    return lines;
}

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data is not
// a test: it fills the table for the slot of the same name, which then runs once for each row.
class tst_links : public QObject
{
    Q_OBJECT

private slots:
    void buildLinkTree_data();
    void buildLinkTree();
    void currentSet();
    void userSet_data();
    void userSet();
    void changedSetIsCutAnew();
    void parseAccepts();
    void parseRefuses_data();
    void parseRefuses();
    void manyTitles_data();
    void manyTitles();
    void loadRefuses_data();
    void loadRefuses();
    void builtInSetsAreTheExampleFiles_data();
    void builtInSetsAreTheExampleFiles();
};

namespace {

// A set as "[Section]" and "title=target|target" lines, to compare two sets.
QStringList describe(const LinkSet &set)
{
    QStringList lines;
    // Collects into the list outside it by reference. The alternatives of a link are joined with
    // "|" without blanks, so the blanks around "|" in a file make no difference to the comparison.
    const auto section = [&lines](const char *name, const std::vector<LinkTemplate> &links) {
        lines << QLatin1String(name);
        for (const LinkTemplate &link : links)
            lines << link.Title + '=' + link.Targets.join('|');
    };
    // A heading is written even for an empty section, so a link that lands in the wrong section
    // changes the result. The line numbers kept in the templates are left out, which lets sets
    // from different texts compare equal.
    section("[Account]", set.Account);
    section("[Administered]", set.Administered);
    section("[Public]", set.Public);
    section("[Private]", set.Private);
    return lines;
}

// Reads a set for tests that need one of their own. A refused text still returns a set, one
// without the links, so the caller has to notice that itself, as userSet does by checking the
// number of links.
LinkSet parsed(const QByteArray &text)
{
    LinkSet set;
    LinkSetError error;
    // QVERIFY returns without a value and so can't stand in a function that returns a set; a
    // warning with the line and the reason takes its place.
    if (!parseLinkSet(text, set, error))
        qWarning() << "refused:" << error.line << error.what;
    return set;
}

} // namespace

void tst_links::buildLinkTree_data()
{
    // The base is what the builder is given, accountBase what the account's links are expected to
    // begin with. The two differ in the last row, where the base given ends with a slash.
    QTest::addColumn<Blogs>("blogs");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("accountBase");
    QTest::addColumn<QList<GroupLines>>("expected");

    const QString t = QStringLiteral("https://www.tumblr.com");

    // The blog is public, so its private id "ignored" must not show up in any address. The "&" in
    // the title has to come out unchanged.
    QTest::newRow("administered public blog")
        << Blogs{{"My & Blog", true, "mine", "http://mine.example/", false, "ignored"}} << "Tumblr"
        << t << t
        << QList<GroupLines>{{"My & Blog", "Customize=https://www.tumblr.com/customize/mine",
                              "Dashboard=https://www.tumblr.com/tumblelog/mine",
                              "Settings=https://www.tumblr.com/tumblelog/mine/settings",
                              "Submissions=https://www.tumblr.com/tumblelog/mine/messages",
                              "Web=http://mine.example/"}};

    // A private blog gets its Dashboard alone, although it is administered and has a name and a
    // web address. The id wins over the name: "7x9" gives "private_7x9", not "secret".
    QTest::newRow("private blog, administered")
        << Blogs{{"Secret", true, "secret", "http://secret.example/", true, "7x9"}} << "Tumblr" << t
        << t
        << QList<GroupLines>{{"Secret", "Dashboard=https://www.tumblr.com/tumblelog/private_7x9"}};

    // Being administered makes no difference to a private blog: the result has the same form as in
    // the row above.
    QTest::newRow("private blog, not administered")
        << Blogs{{"Shared", false, "shared", "http://s.example/", true, "42"}} << "Tumblr" << t << t
        << QList<GroupLines>{{"Shared", "Dashboard=https://www.tumblr.com/tumblelog/private_42"}};

    // With an empty private id the Dashboard falls back to the name, here "listed". The second
    // blog has neither, so it stands as a title alone: the test expects no group for it and a
    // count of one blog left out.
    QTest::newRow("private blog from the v2 list: no private identifier")
        << Blogs{{"Listed", true, "listed", "https://listed.example/", true, "", false},
                 {"Nameless", false, "", "", true, "", false}}
        << "Tumblr" << t << t
        << QList<GroupLines>{{"Listed", "Dashboard=https://www.tumblr.com/tumblelog/listed"},
                             {"Nameless"}};

    // Customize, Settings and Submissions are for administered blogs, so two links remain here.
    QTest::newRow("public blog, not administered")
        << Blogs{{"Theirs", false, "theirs", "http://theirs.example/", false, ""}} << "Tumblr" << t
        << t
        << QList<GroupLines>{{"Theirs", "Dashboard=https://www.tumblr.com/tumblelog/theirs",
                              "Web=http://theirs.example/"}};

    // The blog keeps its group through the Dashboard link; the empty address costs it the Web link
    // and nothing else.
    QTest::newRow("empty URL gets no Web")
        << Blogs{{"NoUrl", false, "nourl", "", false, ""}} << "Tumblr" << t << t
        << QList<GroupLines>{{"NoUrl", "Dashboard=https://www.tumblr.com/tumblelog/nourl"}};

    // Titles are not merged, the group name is kept as it is.
    // A blog without a name gets no link that needs one: "/tumblelog/" is no blog's page.
    QTest::newRow("duplicate titles, empty name, empty group name")
        << Blogs{{"Same", false, "one", "http://one.example/", false, ""},
                 {"Same", false, "", "http://two.example/", false, ""}}
        << "" << t << t
        << QList<GroupLines>{{"Same", "Dashboard=https://www.tumblr.com/tumblelog/one",
                              "Web=http://one.example/"},
                             {"Same", "Web=http://two.example/"}};

    // A browser would run these; the target is kept as written when it is a web address.
    QTest::newRow("Web only for http and https")
        << Blogs{{"js", false, "a", "javascript:alert(1)", false, ""},
                 {"data", false, "b", "data:text/html,<script>x</script>", false, ""},
                 {"file", false, "c", "file:///etc/passwd", false, ""},
                 {"ftp", false, "d", "ftp://files.example/", false, ""},
                 {"no host", false, "e", "http:/no-host", false, ""},
                 {"no scheme", false, "f", "//mine.example/", false, ""},
                 {"upper case", false, "g", "HTTPS://Mine.Example/Path", false, ""},
                 {"mixed case", false, "h", "Http://mine.example", false, ""}}
        << "Tumblr" << t << t
        << QList<GroupLines>{{"js", "Dashboard=https://www.tumblr.com/tumblelog/a"},
                             {"data", "Dashboard=https://www.tumblr.com/tumblelog/b"},
                             {"file", "Dashboard=https://www.tumblr.com/tumblelog/c"},
                             {"ftp", "Dashboard=https://www.tumblr.com/tumblelog/d"},
                             {"no host", "Dashboard=https://www.tumblr.com/tumblelog/e"},
                             {"no scheme", "Dashboard=https://www.tumblr.com/tumblelog/f"},
                             {"upper case", "Dashboard=https://www.tumblr.com/tumblelog/g",
                              "Web=HTTPS://Mine.Example/Path"},
                             {"mixed case", "Dashboard=https://www.tumblr.com/tumblelog/h",
                              "Web=Http://mine.example"}};

    // Each value stays one path segment; the service's own names come out as they are.
    QTest::newRow("names and ids are one path segment")
        << Blogs{{"Odd", true, "a/b?c#d%e f", "http://odd.example/", false, ""},
                 {"Hidden", false, "", "", true, "../x?y"},
                 {"Plain", true, "demo-blog_2.x~", "http://plain.example/", false, ""}}
        << "Tumblr" << t << t
        << QList<GroupLines>{
               {"Odd", "Customize=https://www.tumblr.com/customize/a%2Fb%3Fc%23d%25e%20f",
                "Dashboard=https://www.tumblr.com/tumblelog/a%2Fb%3Fc%23d%25e%20f",
                "Settings=https://www.tumblr.com/tumblelog/a%2Fb%3Fc%23d%25e%20f/settings",
                "Submissions=https://www.tumblr.com/tumblelog/a%2Fb%3Fc%23d%25e%20f/messages",
                "Web=http://odd.example/"},
               {"Hidden", "Dashboard=https://www.tumblr.com/tumblelog/private_..%2Fx%3Fy"},
               {"Plain", "Customize=https://www.tumblr.com/customize/demo-blog_2.x~",
                "Dashboard=https://www.tumblr.com/tumblelog/demo-blog_2.x~",
                "Settings=https://www.tumblr.com/tumblelog/demo-blog_2.x~/settings",
                "Submissions=https://www.tumblr.com/tumblelog/demo-blog_2.x~/messages",
                "Web=http://plain.example/"}};

    // A value of only "/", or a climb such as "../x", is encoded too, although its other
    // characters need no escape.
    QTest::newRow("a slash alone and a climb are one path segment")
        << Blogs{{"Slash", true, "/", "", false, ""},
                 {"Climb", false, "../x", "", false, ""},
                 {"Hidden slash", false, "h", "", true, "/"},
                 {"Hidden climb", false, "h", "", true, "../x"}}
        << "Tumblr" << t << t
        << QList<GroupLines>{
               {"Slash", "Customize=https://www.tumblr.com/customize/%2F",
                "Dashboard=https://www.tumblr.com/tumblelog/%2F",
                "Settings=https://www.tumblr.com/tumblelog/%2F/settings",
                "Submissions=https://www.tumblr.com/tumblelog/%2F/messages"},
               {"Climb", "Dashboard=https://www.tumblr.com/tumblelog/..%2Fx"},
               {"Hidden slash", "Dashboard=https://www.tumblr.com/tumblelog/private_%2F"},
               {"Hidden climb", "Dashboard=https://www.tumblr.com/tumblelog/private_..%2Fx"}};

    // A name of dots would climb the path ("tumblelog/../settings" is the account's own
    // page): no value, as an empty name is, so the next alternative or no link.
    QTest::newRow("names of dots only are no value")
        << Blogs{{"Up", true, "..", "http://up.example/", false, ""},
                 {"Here", false, ".", "http://here.example/", false, ""},
                 {"Dots", true, "...", "", false, ""},
                 {"Hidden", false, "h", "", true, ".."},
                 {"Dotted", false, "a.b", "", false, ""}}
        << "Tumblr" << t << t
        << QList<GroupLines>{{"Up", "Web=http://up.example/"},
                             {"Here", "Web=http://here.example/"},
                             {"Dots"},
                             {"Hidden", "Dashboard=https://www.tumblr.com/tumblelog/h"},
                             {"Dotted", "Dashboard=https://www.tumblr.com/tumblelog/a.b"}};

    // The root still needs its title, here one beyond ASCII, and its account links when there is
    // no blog to list. The count of blogs left out has to be 0.
    QTest::newRow("no blogs") << Blogs{} << "Только ссылки" << t << t << QList<GroupLines>{};

    QTest::newRow("other base with one trailing slash")
        << Blogs{{"B", false, "b", "u", true, "p"}} << "G"
        << "http://127.0.0.1:8080/"
        << "http://127.0.0.1:8080"
        << QList<GroupLines>{{"B", "Dashboard=http://127.0.0.1:8080/tumblelog/private_p"}};
}

// Runs each row against the classic set and checks three things: the blogs' groups, the number of
// blogs left out, and the account's links on the root.
void tst_links::buildLinkTree()
{
    QFETCH(Blogs, blogs);
    QFETCH(QString, groupName);
    QFETCH(QString, base);
    QFETCH(QString, accountBase);
    QFETCH(QList<GroupLines>, expected);

    // Starts at a number no count can have, so a row that expects 0 also shows that the builder
    // wrote the value.
    qsizetype leftOut = -1;
    const CLinkGroup root = BuildLinkTree(blogs, groupName, base, classicLinkSet(), &leftOut);

    QCOMPARE(root.Title, groupName);
    QList<GroupLines> groups;
    for (const CLinkGroup &group : root.SubGroups) {
        // The tree is one level deep: a blog's group holds links and no groups of its own.
        QVERIFY(group.SubGroups.empty());
        groups << describe(group);
    }
    // The groups must come in the order of the blogs. Rows name a blog without links by its title
    // alone, and those entries are taken out before comparing.
    QCOMPARE(groups, withoutEmptyGroups(expected));
    // The entries taken out are the blogs that must be counted. In the row with names of dots
    // there are five entries, one of them ("Dots") a title alone, so four groups and a count of 1
    // are expected.
    QCOMPARE(leftOut, expected.size() - withoutEmptyGroups(expected).size());

    // The account-wide links are the same whatever the blogs.
    const QString &b = accountBase;
    // Written out here once instead of in each row, since the blogs have no influence on these
    // links. The titles and paths are those of the classic set.
    const GroupLines accountLinks{groupName,
                                  "Dashboard=" + b + "/dashboard",
                                  "Goodies=" + b + "/goodies",
                                  "Inbox=" + b + "/inbox",
                                  "Log in...=" + b + "/login",
                                  "Preferences=" + b + "/preferences",
                                  "Tumblr API=" + b + "/docs/en/api"};
    QCOMPARE(describe(root), accountLinks);
}

// Today's pages, in the order the set lists them. The service serves every blog at
// {base}/{name}, so a blog without a web address of its own still has its Web link there;
// a private blog that the old reply names by its private id alone has no link and no group.
void tst_links::currentSet()
{
    // Kept without a slash at the end to build the expected addresses; the builder is given it
    // with one, so the joining is tested here too.
    const QString b = QStringLiteral("http://127.0.0.1:8080");
    // "Theirs" has an address that is no web address, so its Web link has to fall back to the base
    // and the name. The two blogs with a private id and no name are the ones to be left out, while
    // "Kept" is private too but has a name and gets a Dashboard from it.
    const Blogs blogs{{"Mine", true, "mine", "", false, ""},
                      {"Theirs", false, "theirs", "javascript:alert(1)", false, ""},
                      {"Secret", true, "", "", true, "4711"},
                      {"Also secret", false, "", "", true, "4712"},
                      {"Kept", false, "kept", "", true, "4713"}};
    qsizetype leftOut = -1;
    const CLinkGroup root = BuildLinkTree(blogs, "G", b + "/", currentLinkSet(), &leftOut);
    QList<GroupLines> groups;
    for (const CLinkGroup &group : root.SubGroups)
        groups << describe(group);
    const QList<GroupLines> expected{
        {"Mine", "Activity=" + b + "/blog/mine/activity", "Customize=" + b + "/customize/mine",
         "Dashboard=" + b + "/blog/mine", "Drafts=" + b + "/blog/mine/drafts",
         "Followers=" + b + "/blog/mine/followers",
         "Mass Post Editor=" + b + "/mega-editor/published/mine",
         "Messages=" + b + "/blog/mine/messages", "Queue=" + b + "/blog/mine/queue",
         "Settings=" + b + "/settings/blog/mine", "Web=" + b + "/mine"},
        {"Theirs", "Dashboard=" + b + "/blog/theirs", "Web=" + b + "/theirs"},
        {"Kept", "Dashboard=" + b + "/blog/kept"}};
    // These groups are compared as they are, without withoutEmptyGroups: the expected list simply
    // has no entry for the two blogs left out.
    QCOMPARE(groups, expected);
    // "Secret" and "Also secret", one administered and one not, are both counted.
    QCOMPARE(leftOut, qsizetype(2));
    QCOMPARE(
        describe(root),
        GroupLines({"G", "Dashboard=" + b + "/dashboard", "Following=" + b + "/following",
                    "Inbox=" + b + "/inbox", "Likes=" + b + "/likes", "Log in...=" + b + "/login",
                    "New post=" + b + "/new", "Settings=" + b + "/settings/account",
                    "Tumblr API=" + b + "/docs/en/api/v2"}));
}

void tst_links::userSet_data()
{
    // No columns for the group name or the base: userSet fixes both, as well as the set that these
    // rows are expected to match.
    QTest::addColumn<Blogs>("blogs");
    QTest::addColumn<QList<GroupLines>>("expected");

    QTest::newRow("values fill the templates")
        << Blogs{{"Mine", true, "mine", "http://mine.example/", false, ""}}
        << QList<GroupLines>{{"Mine", "Archive=https://mine.tumblr.com/archive",
                              "Posts=http://127.0.0.1:8080/api?blog=mine&x=1",
                              "Feed=http://mine.example/rss"}};
    // Each value stays one segment, so it cannot make another host or scheme; an address
    // that is not a web address with a host is left out, as is one whose value is empty.
    QTest::newRow("bad values leave links out")
        << Blogs{{"Odd", true, "a/b@evil.example", "", false, ""},
                 {"Empty", true, "", "javascript:alert(1)", false, ""}}
        << QList<GroupLines>{{"Odd",
                              "Posts=http://127.0.0.1:8080/api?blog=a%2Fb%40evil.example&x=1",
                              "Feed=https://www.tumblr.com/blog/a%2Fb%40evil.example/rss"},
                             {"Empty"}};
}

// Builds a tree from a set read from text, with a placeholder in the host, one in the query and a
// link with two alternatives. For "Odd" the encoded name makes no valid host, so Archive is left
// out, while Posts can carry it in the query. Feed has no address to use there and takes its
// second alternative.
void tst_links::userSet()
{
    QFETCH(Blogs, blogs);
    QFETCH(QList<GroupLines>, expected);
    // Declared outside the block on purpose: the checks below read the titles and addresses after
    // the set is gone, so the tree may not merely refer to the set's strings.
    CLinkGroup root;
    {
        // The tree outlives the set it was made from, and its titles with it.
        const LinkSet set = parsed("[Account]\n"
                                   "Home = {base}\n"
                                   "[Administered]\n"
                                   "Archive = https://{name}.tumblr.com/archive\n"
                                   "Posts = http://127.0.0.1:8080/api?blog={name}&x=1\n"
                                   "Feed = {url}rss | {base}/blog/{name}/rss\n");
        // A refused text would give a set without these links, and the rows would then fail for a
        // reason hard to see. This check stops the test at the cause.
        QCOMPARE(set.Administered.size(), size_t(3));
        root = BuildLinkTree(blogs, "G", "https://www.tumblr.com/", set);
    }
    QList<GroupLines> groups;
    for (const CLinkGroup &group : root.SubGroups)
        groups << describe(group);
    // "Empty" has no name and an address that is not a web address, so neither alternative of Feed
    // can be filled, nor any other link. It gets no group.
    QCOMPARE(groups, withoutEmptyGroups(expected));
    // "{base}" alone gives the base without its final slash, so a template that goes on with
    // "/..." has exactly one there.
    QCOMPARE(describe(root), GroupLines({"G", "Home=https://www.tumblr.com"}));
}

// The tree builder keeps the last set it cut; one changed in place since, or another with
// the same address, must give its own links.
void tst_links::changedSetIsCutAnew()
{
    const Blogs blogs{{"Mine", true, "mine", "http://mine.example/", false, ""}};
    // One link in one section, so that each step below can change a single thing and see it in the
    // only link of the only group.
    LinkSet set = parsed("[Administered]\nPosts = {base}/posts/{name}\n");
    // The first call makes the builder cut this set. The calls after it use the same object at the
    // same address, which is why the address alone can't tell whether the kept result still fits.
    QCOMPARE(describe(BuildLinkTree(blogs, "G", "https://a.example", set).SubGroups.at(0)),
             GroupLines({"Mine", "Posts=https://a.example/posts/mine"}));
    // Changes the templates in place; the number of links and their titles stay the same, so a
    // comparison of those would miss it.
    set.Administered[0].Targets = QStringList{"{base}/other/{name}"};
    QCOMPARE(describe(BuildLinkTree(blogs, "G", "https://a.example", set).SubGroups.at(0)),
             GroupLines({"Mine", "Posts=https://a.example/other/mine"}));
    // Now the title alone changes. The address expected below still has "/other/", from the step
    // before.
    set.Administered[0].Title = "Elsewhere";
    QCOMPARE(describe(BuildLinkTree(blogs, "G", "https://a.example", set).SubGroups.at(0)),
             GroupLines({"Mine", "Elsewhere=https://a.example/other/mine"}));
    // A base that is no web address trusts no {base} template.
    QVERIFY(BuildLinkTree(blogs, "G", "javascript:x", set).SubGroups.empty());
}

void tst_links::parseAccepts()
{
    // Comments, blank and indented lines, CR LF, a byte-order mark, any case of a section
    // name, a section named twice, "=" in the address, alternatives and UTF-8 titles.
    const QByteArray text = "\xEF\xBB\xBF# a comment\r\n"
                            "; another\r\n"
                            "\r\n"
                            "  [account]  \r\n"
                            "  Log in... =   {base}/login  \r\n"
                            "[Public]\n"
                            "  # indented comment\n"
                            "Ссылка = {base}/search?q={name}&a=b\n"
                            "[PRIVATE]\n"
                            "Dashboard = {base}/a/{private-id} |{base}/b/{name}\n"
                            "[Public]\n"
                            "Web={url}";
    LinkSet set;
    LinkSetError error;
    QVERIFY(parseLinkSet(text, set, error));
    // The sections come out in a fixed order with their usual spelling, although the text has
    // "[account]" and "[PRIVATE]". The two [Public] parts are joined in the order of the file, and
    // the blanks around titles, addresses and "|" are gone. Only the first "=" divides a line, so
    // "?q={name}&a=b" stays whole.
    QCOMPARE(describe(set),
             QStringList({"[Account]", "Log in...={base}/login", "[Administered]", "[Public]",
                          "Ссылка={base}/search?q={name}&a=b", "Web={url}", "[Private]",
                          "Dashboard={base}/a/{private-id}|{base}/b/{name}"}));
    // Lines count from 1, with comments and blank lines included and CR LF as one line end.
    // "Web={url}" is the twelfth line, and it is read although no line end follows it.
    QCOMPARE(set.Public.at(1).Line, 12);

    // An empty file is a set without links.
    QVERIFY(parseLinkSet(QByteArray(), set, error));
    // The set still held the links of the text above, so this also shows that an accepted text
    // replaces the old content instead of adding to it.
    QCOMPARE(describe(set), QStringList({"[Account]", "[Administered]", "[Public]", "[Private]"}));
}

// Each row is a text with one thing to refuse, the number of its line, and the full message. Most
// of the lines before it are valid, so the number shows that they are counted too.
void tst_links::parseRefuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("what");

    const QString sections =
        QStringLiteral("The sections are [Account], [Administered], [Public] and [Private].");
    const QString placeholders =
        QStringLiteral("The placeholders are {base}, {name}, {private-id} and {url}.");
    QTest::newRow("unknown section") << QByteArray("[Account]\nA = {base}/a\n[Blogs]\n") << 3
                                     << "Unknown section [Blogs]. " + sections;
    QTest::newRow("unclosed section")
        << QByteArray("# x\n[Public\n") << 2 << "Unknown section [Public. " + sections;
    QTest::newRow("unknown placeholder") << QByteArray("[Public]\nA = {base}/{user}\n") << 2
                                         << "Unknown placeholder {user}. " + placeholders;
    // Without a closing brace the message quotes everything from the opening one to the end of the
    // address.
    QTest::newRow("placeholder without its brace")
        << QByteArray("[Public]\nA = {base/x\n") << 2
        << "Unknown placeholder {base/x. " + placeholders;
    QTest::newRow("closing brace alone")
        << QByteArray("[Public]\nA = {base}/x}\n") << 2 << "Unknown placeholder }. " + placeholders;
    // The account's links belong to no blog, so a placeholder that is valid in the other sections
    // is refused here, with a message of its own.
    QTest::newRow("a blog's placeholder for the account")
        << QByteArray("[Account]\nA = {base}/{name}\n") << 2
        << "Unknown placeholder {name}. In [Account] the one placeholder is {base}.";
    QTest::newRow("a blog's address for the account")
        << QByteArray("[Account]\nA = {url}\n") << 2
        << "Unknown placeholder {url}. In [Account] the one placeholder is {base}.";
    // The first alternative is valid; the second must be checked as strictly.
    QTest::newRow("a private blog's id for the account")
        << QByteArray("[Account]\nA = {base}/x | {base}/private_{private-id}\n") << 2
        << "Unknown placeholder {private-id}. In [Account] the one placeholder is {base}.";
    QTest::newRow("no =") << QByteArray("[Public]\n\nDashboard {base}/x\n") << 3
                          << "The line has no \"=\": write Title = address.";
    QTest::newRow("empty title") << QByteArray("[Public]\n  = {base}/x\n") << 2
                                 << "The link has no title.";
    QTest::newRow("title twice, in any case")
        << QByteArray("[Public]\nWeb = {url}\n# c\nweb = {base}\n") << 4
        << "The title \"web\" is in [Public] twice (line 2 too).";
    QTest::newRow("link before the first section")
        << QByteArray("Web = {url}\n") << 1 << "The link stands before the first section.";
    QTest::newRow("no address") << QByteArray("[Public]\nWeb =\n") << 2
                                << "The link \"Web\" has no address.";
    // A "|" at the end leaves an empty second alternative. The good first one does not save the
    // line.
    QTest::newRow("empty alternative")
        << QByteArray("[Public]\nWeb = {url} |\n") << 2 << "The link \"Web\" has no address.";
    // The byte E9 is an "é" in Latin-1, but in UTF-8 it would have to be followed by two more
    // bytes of the same character.
    QTest::newRow("not UTF-8") << QByteArray("[Public]\nCaf\xe9 = {url}\n") << 2
                               << "The line is not UTF-8 text.";
    // The title names a shortcut file, here and on Windows where the folder may go.
    // Windows' other device names too, and the controls that show a name reversed.
    for (const char *title : {"a/b",
                              "a\\b",
                              "Who?",
                              "a:b",
                              "Star*",
                              "CON",
                              "nul.txt",
                              "lpt1",
                              "COM0",
                              "lpt0.txt",
                              "COM\xC2\xB9",
                              "LPT\xC2\xB2",
                              "com\xC2\xB3.x",
                              "CONIN$",
                              "conout$",
                              "cat\xE2\x80\xAEtxt.exe",
                              "\xE2\x80\xAA"
                              "a",
                              "\xE2\x80\xAD"
                              "a",
                              "a\xE2\x81\xA6"
                              "b",
                              "a\xE2\x81\xA9"}) {
        QTest::addRow("title %s", title)
            << QByteArray("[Account]\nA = {base}\n[Public]\n") + title + " = {url}\n"
            << 4 << QStringLiteral("The title \"%1\" can't be a file name.").arg(title);
    }
    // The address as written must be one: what a URL cannot hold unencoded is refused,
    // and so is a scheme that is not a web page's.
    const auto holds = [](const char *title, const QString &c, const char *code) {
        // The three values go in with one call of arg, so a "%" among them is not searched for
        // markers again.
        return QStringLiteral("The address of \"%1\" holds \"%2\" (U+%3), which an address "
                              "must write percent-encoded.")
            .arg(QLatin1String(title), c, QLatin1String(code));
    };
    QTest::newRow("a blank in the address")
        << QByteArray("[Public]\nWeb = {url}\nA = {base}/a b\n") << 3 << holds("A", " ", "0020");
    QTest::newRow("a tab in the address")
        << QByteArray("[Public]\nA = {base}/a\tb\n") << 2 << holds("A", "\t", "0009");
    QTest::newRow("a quote in the address")
        << QByteArray("[Account]\nA = {base}/\"x\n") << 2 << holds("A", "\"", "0022");
    // Two characters are not allowed here, "<" and ">"; the message names the first.
    QTest::newRow("an angle bracket in the address")
        << QByteArray("[Public]\nA = {base}/<b>\n") << 2 << holds("A", "<", "003C");
    QTest::newRow("a backslash in the address")
        << QByteArray("[Public]\nA = {base}\\evil.example\n") << 2 << holds("A", "\\", "005C");
    QTest::newRow("a caret in the address")
        << QByteArray("[Public]\nA = {base}/^\n") << 2 << holds("A", "^", "005E");
    // The two bytes C3 A9 are one character, and the message names it by its code point, not by a
    // byte.
    QTest::newRow("a letter beyond ASCII in the address")
        << QByteArray("[Public]\nA = {base}/caf\xC3\xA9\n") << 2
        << holds("A", QString::fromUtf16(u"\u00E9"), "00E9");
    // A percent sign needs two hex digits after it, and here the address ends.
    QTest::newRow("a percent sign that encodes nothing")
        << QByteArray("[Public]\nA = {base}/100%\n") << 2 << holds("A", "%", "0025");
    // The template is checked as written, before any name is filled in. A name such as "41" could
    // otherwise complete the escape.
    QTest::newRow("a percent sign before a placeholder")
        << QByteArray("[Public]\nA = {base}/%{name}\n") << 2 << holds("A", "%", "0025");
    // "%7c" is a valid escape, with its hex digit in lower case; "%zz" is the one refused.
    QTest::newRow("a bad percent escape in the second alternative")
        << QByteArray("[Public]\nA = {url} | {base}/%7c%zz\n") << 2 << holds("A", "%", "0025");
    const auto notWeb = [](const char *title) {
        return QStringLiteral("The address of \"%1\" is not an http or https address.")
            .arg(QLatin1String(title));
    };
    // The placeholder and the characters are fine by themselves, so the scheme alone is the reason
    // for the refusal.
    QTest::newRow("javascript: scheme")
        << QByteArray("[Public]\nRun = javascript:alert({name})\n") << 2 << notWeb("Run");
    // The scheme is recognised in any case and in each alternative, not just the first.
    QTest::newRow("scheme in another case, in an alternative")
        << QByteArray("[Private]\nA = {base}/x | JavaScript:void(0)\n") << 2 << notWeb("A");
    QTest::newRow("mailto: in the account")
        << QByteArray("[Account]\nMail = mailto:me@example.com\n") << 2 << notWeb("Mail");
    QTest::newRow("data: scheme") << QByteArray("[Public]\nD = data:text/html,x{name}\n") << 2
                                  << notWeb("D");
    QTest::newRow("file: scheme") << QByteArray("[Public]\nF = file:///etc/{name}\n") << 2
                                  << notWeb("F");
    // The letter x is allowed in a file name, so it is the length of 252 that is refused.
    QTest::newRow("title too long for a file name")
        << QByteArray("[Public]\n") + QByteArray(252, 'x') + " = {url}\n"
        << 2 << QStringLiteral("The title \"%1\" can't be a file name.").arg(QString(252, 'x'));
}

void tst_links::parseRefuses()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, what);
    // Starts with a full set instead of an empty one, so that anything a refused text wrote into
    // it, or cleared from it, shows in the comparison below.
    LinkSet set = classicLinkSet();
    LinkSetError error;
    QVERIFY(!parseLinkSet(text, set, error));
    QCOMPARE(error.line, line);
    QCOMPARE(error.what, what);
    QVERIFY(error.detail.isEmpty());
    QCOMPARE(describe(set), describe(classicLinkSet())); // left as it was
    // The message has the path, an empty line, then the line number and the reason, with CR LF
    // line ends. The reason is filled in last, so a "%" in it can't be taken for a marker.
    QCOMPARE(linkSetErrorMessage(QStringLiteral("/home/u/my.linkset"), error),
             QStringLiteral("/home/u/my.linkset\r\n\r\nLine %1: %2").arg(line).arg(what));
}

void tst_links::manyTitles_data()
{
    QTest::addColumn<bool>("twice"); // the first title again at the end

    QTest::newRow("distinct") << false;
    QTest::newRow("the first again at the end") << true;
}

// A file of about 1 MiB of distinct titles: each title is looked up once, not compared
// with every earlier one (that took 11 s, with the window frozen).
void tst_links::manyTitles()
{
    QFETCH(bool, twice);
    QByteArray text = "[Public]\n";
    int count = 0;
    // Stops 64 bytes short of the limit. The last line added may pass that mark by fewer than 20
    // bytes, and the repeated title needs 16 more, so the text stays within LinkSetMaxBytes.
    while (text.size() < LinkSetMaxBytes - 64)
        text += "Link " + QByteArray::number(count++) + " = {url}\n";
    // Written in capitals and put at the very end: the title must be found again across the whole
    // text and without regard to case.
    if (twice)
        text += "LINK 0 = {base}\n";
    LinkSet set;
    LinkSetError error;
    QElapsedTimer clock;
    // Started after the text is built, so that only the reading is timed.
    clock.start();
    const bool accepted = parseLinkSet(text, set, error);
    qInfo() << count << "titles read in" << clock.elapsed() << "ms";
    // A generous limit: it allows for a slow machine, yet fails if the time grows with the square
    // of the number of titles.
    QVERIFY(clock.elapsed() < 5000);
    if (twice) {
        QVERIFY(!accepted);
        QCOMPARE(error.line, count + 2);
        QCOMPARE(error.what, QStringLiteral("The title \"LINK 0\" is in [Public] twice (line 2 "
                                            "too)."));
    } else {
        QVERIFY(accepted);
        QCOMPARE(set.Public.size(), size_t(count));
    }
}

void tst_links::loadRefuses_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("what");

    // The file's own faults are the reader's (see the Create's rows).
    QTest::newRow("relative path")
        << "my.linkset"
        << "Can't read link set file: the setting names neither \"classic\", \"current\" nor "
           "a file's absolute path.";
    // The built-in names are matched exactly. "Classic" is not one of them, and as a path it is
    // relative, so it gets the same message as the row above.
    QTest::newRow("a built-in name in another case")
        << "Classic"
        << "Can't read link set file: the setting names neither \"classic\", \"current\" nor "
           "a file's absolute path.";
}

void tst_links::loadRefuses()
{
    QFETCH(QString, choice);
    QFETCH(QString, what);

    LinkSet set;
    LinkSetError error;
    bool read = false;
    // The second argument is the function that reads the file. This one records that it was called
    // and returns nothing, so no file is needed for the test.
    QVERIFY(!loadLinkSet(
        choice,
        [&read](const QString &, LinkSetError &) {
            read = true;
            return std::optional<QByteArray>();
        },
        set, error));
    // The choice has to be refused before any attempt to read, so a relative path is never looked
    // up in whatever folder the program runs in.
    QVERIFY(!read);
    QCOMPARE(error.line, 0);
    QCOMPARE(error.what, what);
    QVERIFY(error.detail.isEmpty());
    QCOMPARE(linkSetErrorMessage(choice, error), choice + "\r\n\r\n" + what);
}

void tst_links::builtInSetsAreTheExampleFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("classic") << "classic";
    QTest::newRow("current") << "current";
}

// A built-in set is its example file, compiled in and read as a user's file is; a fault
// in it would stop the program at its first Create, so it is caught here with its line.
void tst_links::builtInSetsAreTheExampleFiles()
{
    QFETCH(QString, name);
    // The ":/" path names a resource inside the program, so this reads the copy that was compiled
    // in.
    QFile compiledIn(":/linksets/" + name + ".linkset");
    QVERIFY2(compiledIn.open(QIODevice::ReadOnly), qPrintable(compiledIn.fileName()));
    const QByteArray text = compiledIn.readAll();
    // Compared byte by byte with the file in the source tree, which therefore has to be present
    // where the test runs. A change to the example without a new build of the resource fails here.
    QCOMPARE(text,
             readFile(QStringLiteral(LW_SOURCE_DIR "/packaging/linksets/") + name + ".linkset"));
    LinkSet example;
    LinkSetError error;
    // Read directly by the parser first, so that a refusal is reported with its line and reason
    // before loadLinkSet is called.
    QVERIFY2(parseLinkSet(text, example, error),
             qPrintable(QStringLiteral("line %1: %2").arg(error.line).arg(error.what)));

    LinkSet builtIn;
    // The reader passed in returns nothing, so the links of a successful load can't have come
    // through it.
    QVERIFY(loadLinkSet(
        name, [](const QString &, LinkSetError &) { return std::optional<QByteArray>(); }, builtIn,
        error));
    QCOMPARE(describe(builtIn), describe(example));
    // The functions used by the other tests must give the same links as the lookup by name;
    // otherwise those tests would check a set that the setting does not select.
    QCOMPARE(describe(builtIn), describe(name == "classic" ? classicLinkSet() : currentLinkSet()));
    // Each kind of entry gets links, and their titles are file names as they stand.
    for (const auto *links :
         {&builtIn.Account, &builtIn.Administered, &builtIn.Public, &builtIn.Private}) {
        // A section that came out empty would pass the loop below without a single check.
        QVERIFY(!links->empty());
        for (const LinkTemplate &link : *links)
            QVERIFY2(isUsableLinkTitle(link.Title), qPrintable(link.Title));
    }
}

// The class has Q_OBJECT and is declared in a .cpp, so the output of moc has to be included here,
// after the declaration; without it the program would not link.
LW_TEST_MAIN(tst_links)
#include "tst_links.moc"
