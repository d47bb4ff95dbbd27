#include "TestMain.h"

#include "links/BuildLinkTree.h"

#include <QStringList>

using Blogs = std::vector<CTumblelog>;
// One group as "Title" followed by "link title=target" lines.
using GroupLines = QStringList;

Q_DECLARE_METATYPE(Blogs)

static GroupLines describe(const CLinkGroup &group)
{
    GroupLines lines{group.Title};
    for (const CLink &link : group.Links)
        lines << link.Title + QLatin1Char('=') + link.URL;
    return lines;
}

class tst_links : public QObject
{
    Q_OBJECT

private slots:
    void buildLinkTree_data();
    void buildLinkTree();
};

void tst_links::buildLinkTree_data()
{
    QTest::addColumn<Blogs>("blogs");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("accountBase");
    QTest::addColumn<QList<GroupLines>>("expected");

    const QString t = QStringLiteral("https://www.tumblr.com");

    QTest::newRow("administered public blog")
        << Blogs{{"My & Blog", true, "mine", "http://mine.example/", false, "ignored"}} << "Tumblr"
        << t << t
        << QList<GroupLines>{{"My & Blog", "Customize=https://www.tumblr.com/customize/mine",
                              "Dashboard=https://www.tumblr.com/tumblelog/mine",
                              "Settings=https://www.tumblr.com/tumblelog/mine/settings",
                              "Submissions=https://www.tumblr.com/tumblelog/mine/messages",
                              "Web=http://mine.example/"}};

    QTest::newRow("private blog, administered")
        << Blogs{{"Secret", true, "secret", "http://secret.example/", true, "7x9"}} << "Tumblr" << t
        << t
        << QList<GroupLines>{{"Secret", "Dashboard=https://www.tumblr.com/tumblelog/private_7x9"}};

    QTest::newRow("private blog, not administered")
        << Blogs{{"Shared", false, "shared", "http://s.example/", true, "42"}} << "Tumblr" << t << t
        << QList<GroupLines>{{"Shared", "Dashboard=https://www.tumblr.com/tumblelog/private_42"}};

    QTest::newRow("private blog from the v2 list: no private identifier")
        << Blogs{{"Listed", true, "listed", "https://listed.example/", true, "", false}} << "Tumblr"
        << t << t
        << QList<GroupLines>{{"Listed", "Dashboard=https://www.tumblr.com/tumblelog/listed"}};

    QTest::newRow("public blog, not administered")
        << Blogs{{"Theirs", false, "theirs", "http://theirs.example/", false, ""}} << "Tumblr" << t
        << t
        << QList<GroupLines>{{"Theirs", "Dashboard=https://www.tumblr.com/tumblelog/theirs",
                              "Web=http://theirs.example/"}};

    QTest::newRow("empty URL gets no Web")
        << Blogs{{"NoUrl", false, "nourl", "", false, ""}} << "Tumblr" << t << t
        << QList<GroupLines>{{"NoUrl", "Dashboard=https://www.tumblr.com/tumblelog/nourl"}};

    // Titles are not merged, the group name is kept as it is.
    QTest::newRow("duplicate titles, empty group name")
        << Blogs{{"Same", false, "one", "http://one.example/", false, ""},
                 {"Same", false, "", "http://two.example/", false, ""}}
        << "" << t << t
        << QList<GroupLines>{
               {"Same", "Dashboard=https://www.tumblr.com/tumblelog/one",
                "Web=http://one.example/"},
               {"Same", "Dashboard=https://www.tumblr.com/tumblelog/", "Web=http://two.example/"}};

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

    QTest::newRow("no blogs") << Blogs{} << "Только ссылки" << t << t << QList<GroupLines>{};

    QTest::newRow("other base with one trailing slash")
        << Blogs{{"B", false, "b", "u", true, "p"}} << "G"
        << "http://127.0.0.1:8080/"
        << "http://127.0.0.1:8080"
        << QList<GroupLines>{{"B", "Dashboard=http://127.0.0.1:8080/tumblelog/private_p"}};
}

void tst_links::buildLinkTree()
{
    QFETCH(Blogs, blogs);
    QFETCH(QString, groupName);
    QFETCH(QString, base);
    QFETCH(QString, accountBase);
    QFETCH(QList<GroupLines>, expected);

    const CLinkGroup root = BuildLinkTree(blogs, groupName, base);

    QCOMPARE(root.Title, groupName);
    QList<GroupLines> groups;
    for (const CLinkGroup &group : root.SubGroups) {
        QVERIFY(group.SubGroups.empty());
        groups << describe(group);
    }
    QCOMPARE(groups, expected);

    // The account-wide links are the same whatever the blogs.
    const QString &b = accountBase;
    const GroupLines accountLinks{groupName,
                                  "Dashboard=" + b + "/dashboard",
                                  "Goodies=" + b + "/goodies",
                                  "Inbox=" + b + "/inbox",
                                  "Log in...=" + b + "/login",
                                  "Preferences=" + b + "/preferences",
                                  "Tumblr API=" + b + "/docs/en/api"};
    QCOMPARE(describe(root), accountLinks);
}

LW_TEST_MAIN(tst_links)
#include "tst_links.moc"
