// Seeds for the HTML target: pages with entities, breaks and tags across lines in each
// kind of line end, code page 1252 and UTF-8 bytes, and tags and entities cut short.
#include "fuzz/Seeds.h"
#include "tests/fixtures/TextBuilder.h"

SeedList htmlSeeds() {
    const std::vector<std::string> lines = {
        "<html><head><title>Gr&ouml;&szlig;e</title></head>",
        "<body>Fish &amp; Chips&nbsp;&brvbar;&#65;&#065;&#8364;&#55296;&hellip;&Xuml;&uml;",
        "one<BR>two</p><p>three &lt;b&gt; A & B",
        "before <a href=\"x.htm\"",
        "title=\"t\">link</a> after   ",
        "</body></html>",
    };
    fixture::Bytes latin1 = fixture::htmlPage({"<p>Gr\xF6\xDF" "e \x80</p>"});
    fixture::Bytes utf8 = fixture::htmlPage({"\xEF\xBB\xBF<p>Stra\xC3\x9F" "e</p>"});
    fixture::Bytes open;
    open.text("text <never closing & no ;");
    fixture::Bytes entityCut;
    entityCut.text("&amp");
    return {
        {"crlf.htm", fixture::htmlPage(lines)},
        {"lf.htm", fixture::htmlPage(lines, "\n")},
        {"cr.htm", fixture::htmlPage(lines, "\r")},
        {"latin1.htm", latin1},
        {"utf8.htm", utf8},
        {"open_tag.htm", open},
        {"entity_cut.htm", entityCut},
        {"large.htm", fixture::largeHtmlPage(12000)},
    };
}
