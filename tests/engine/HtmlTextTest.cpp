// The HTML-to-text scan: entities, tags inside and across lines, line breaks, the lines
// of a page file, its encodings, and a page longer than what is converted.
#include "inspect/HtmlText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the conversion at four depths with fixed input and exact output: htmlEntityText on a bare
// name, htmlLineToText on one line, htmlBytesToText on a page in memory and htmlToText on a file.
// A flag owned by the caller carries an open tag from one line call to the next, so those calls
// must run in page order. The file level adds whether the page could be read and whether it was
// cut. Expected texts are UTF-8 literals decoded by u8 before they are compared.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Starts outside a tag and drops the flag afterwards, so a row such as "a < b", which leaves a tag
// open, cannot affect the next one.
QString convertLine(const char* line) {
    bool insideTag = false;
    return htmlLineToText(u8(line), insideTag);
}

struct LineCase {
    const char* line;
    const char* expected; // UTF-8
};

TEST(HtmlLineToText, EntitiesTagsAndBreaks) {
    // Unknown names of two to six characters lose their "&" and ";" (bc, sixsix); shorter or
    // longer ones stay as written (x, toolong). A code with a leading zero or a sign is no number,
    // and 55296 is 0xD800, a surrogate and so no character. Output is not scanned again:
    // "&amp;lt;" stops at "&lt;". Blanks at the end go, but those at the start and a final break
    // stay. In "a < b" the "<" opens a tag that swallows " b", and the blank left after "a" is
    // trimmed.
    const LineCase cases[] = {
        {"Gr&ouml;&szlig;e", "Größe"},
        {"&Auml;rger", "Ärger"},
        {"&uml;", "\u00A8"},
        {"&UML;", "\u00A8"},
        {"a&nbsp;b", "a b"},
        {"&brvbar;", "|"},
        {"&div;", "÷"},
        {"&#65;", "A"},
        {"&#065;", "#065"},
        {"&#+65;", "#+65"},
        {"&#0065;", "#0065"},
        // Codes up to 255 are code page 1252, higher ones Unicode.
        {"&#150;&#228;&#8364;", "\u2013ä€"},
        {"&#55296;", "#55296"},
        {"&hellip;", "hellip"},
        {"&divide;", "divide"},
        {"&Xuml;", "Xuml"},
        {"&Yuml;", "Yuml"},
        {"&yuml;", "ÿ"},
        {"&AMP;", "AMP"},
        {"&amp;lt;", "&lt;"},
        {"A & B", "A & B"},
        {"a &b; c", "a &b; c"},
        {"a &bc; d", "a bc d"},
        {"&x;", "&x;"},
        {"&toolong;", "&toolong;"},
        {"&sixsix;", "sixsix"},
        {"&;", "&;"},
        {"Fish &amp; Chips &lt;b&gt;", "Fish & Chips <b>"},
        {"one<BR>two", "one\r\ntwo"},
        {"one<br>two<Br>", "one\r\ntwo\r\n"},
        {"<p>para</P>next", "para\r\nnext"},
        {"<b>bold</b> and <i>it</i>", "bold and it"},
        {"<a href=\"x\">link</a>   ", "link"},
        {"a < b", "a"},
        {"x > y", "x > y"},
        {"\t tab  ", "\t tab"},
        {"", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(convertLine(c.line), u8(c.expected));
    }
}

// Passes names without "&" and ";", so a wrong table entry shows apart from the line scan.
TEST(HtmlLineToText, EveryEntityOfTheTable) {
    const std::pair<const char*, const char*> table[] = {
        {"nbsp", " "},  {"quot", "\""}, {"amp", "&"},   {"lt", "<"},     {"gt", ">"},    {"iexcl", "¡"},
        {"cent", "¢"},  {"pound", "£"}, {"curren", "¤"}, {"yen", "¥"},   {"sect", "§"},  {"copy", "©"},
        {"brvbar", "|"}, {"laquo", "«"}, {"shy", "\u00AD"}, {"reg", "®"}, {"macr", "¯"}, {"deg", "°"},
        {"plusmn", "±"}, {"sup2", "²"}, {"sup3", "³"},  {"acute", "´"},  {"micro", "µ"}, {"middot", "·"},
        {"cedil", "¸"}, {"sup1", "¹"},  {"raquo", "»"}, {"frac14", "¼"}, {"frac12", "½"}, {"frac34", "¾"},
        {"iquest", "¿"}, {"times", "×"}, {"szlig", "ß"}, {"Aacute", "Á"}, {"aacute", "á"}, {"Acirc", "Â"},
        {"acirc", "â"}, {"Ograve", "Ò"}, {"ograve", "ò"}, {"Oacute", "Ó"}, {"oacute", "ó"}, {"Ocirc", "Ô"},
        {"ocirc", "ô"}, {"agrave", "à"}, {"Agrave", "À"}, {"AElig", "Æ"}, {"aelig", "æ"}, {"Atilde", "Ã"},
        {"atilde", "ã"}, {"Aring", "Å"}, {"aring", "å"}, {"Ccedil", "Ç"}, {"ccedil", "ç"}, {"Egrave", "È"},
        {"egrave", "è"}, {"Eacute", "É"}, {"eacute", "é"}, {"Ecirc", "Ê"}, {"ecirc", "ê"}, {"Igrave", "Ì"},
        {"igrave", "ì"}, {"Iacute", "Í"}, {"iacute", "í"}, {"Icirc", "Î"}, {"icirc", "î"}, {"Ntilde", "Ñ"},
        {"ntilde", "ñ"}, {"Otilde", "Õ"}, {"otilde", "õ"}, {"Oslash", "Ø"}, {"oslash", "ø"}, {"Ugrave", "Ù"},
        {"ugrave", "ù"}, {"Uacute", "Ú"}, {"uacute", "ú"}, {"Ucirc", "Û"}, {"ucirc", "û"}, {"Yacute", "Ý"},
        {"yacute", "ý"}, {"div", "÷"},
        // Diaeresis letters by their first letter.
        {"auml", "ä"}, {"ouml", "ö"}, {"uuml", "ü"}, {"Auml", "Ä"}, {"Ouml", "Ö"}, {"Uuml", "Ü"},
        {"euml", "ë"}, {"Euml", "Ë"}, {"iuml", "ï"}, {"Iuml", "Ï"}, {"yuml", "ÿ"},
    };
    for (const auto& [name, expected] : table) {
        SCOPED_TRACE(name);
        EXPECT_EQ(htmlEntityText(u8(name)), u8(expected));
        // The names are case-sensitive: another spelling is no entity of the table.
        const QString other = u8(name).toUpper() == u8(name) ? u8(name).toLower() : u8(name).toUpper();
        // Diaeresis names are exempt because "uml" is not bound to one case: "&UML;" gives the
        // same sign as "&uml;". For the rest, the check needs a table where no name is the
        // all-capitals form of another; adding both "eth" and "ETH" would make it fail.
        if (!other.contains(QLatin1String("uml"), Qt::CaseInsensitive)) {
            EXPECT_EQ(htmlEntityText(other), other);
        }
    }
    // Latin-1 names outside the table stay words.
    for (const char* name : {"ordf", "not", "para", "ordm", "ETH", "eth", "THORN", "thorn", "divide"})
        EXPECT_EQ(htmlEntityText(u8(name)), u8(name)) << name;
}

TEST(HtmlLineToText, ATagAcrossLines) {
    bool insideTag = false;
    EXPECT_EQ(htmlLineToText(u8("before <a href=\"long"), insideTag), u8("before"));
    EXPECT_TRUE(insideTag);
    // A line wholly inside the tag gives no text and must leave the flag set for the next one.
    EXPECT_EQ(htmlLineToText(u8("still inside"), insideTag), QString());
    EXPECT_TRUE(insideTag);
    EXPECT_EQ(htmlLineToText(u8("x.html\">after <b>bold</b>"), insideTag), u8("after bold"));
    EXPECT_FALSE(insideTag);
    // Line feeds inside a line given to the scan are breaks.
    EXPECT_EQ(htmlLineToText(u8("a\nb\rc"), insideTag), u8("a\r\nb\r\nc"));
}

struct PageCase {
    const char* name;
    // A byte array rather than a C string, because one page holds a zero byte and needs an
    // explicit length.
    QByteArray page;
    const char* expected; // UTF-8
};

TEST(HtmlBytesToText, LinesOfAPage) {
    // Each line that yields text gets a CR LF in front, and lines left empty add nothing.
    // "Ende</p>" therefore gives a break before it from the line and one after it from the tag.
    // Literals are split after some hex escapes, as in "\xDF" "e", because the escape would
    // otherwise take the "e" as another digit.
    const PageCase cases[] = {
        {"CR LF lines", "<html>\r\n<body>\r\nHallo &Uuml;bel\r\n<p>\r\nEnde</p>\r\n</body></html>\r\n",
         "\r\nHallo Übel\r\nEnde\r\n"},
        {"LF lines", "<h1>Title</h1>\nline <br> two\n\n\nlast", "\r\nTitle\r\nline \r\n two\r\nlast"},
        {"CR lines", "one\rtwo\r", "\r\none\r\ntwo"},
        {"a tag across lines", "keep <img\nsrc=x\n alt=y>rest\nnext", "\r\nkeep\r\nrest\r\nnext"},
        {"markup and blank lines only", "<html>\r\n   \r\n<head></head>\r\n\r\n<body>\r\n</body>\r\n</html>", ""},
        {"an empty page", "", ""},
        {"a tag that never closes", "text <never\nclosing\nat all", "\r\ntext"},
        {"Latin-1 bytes", "Gr\xF6\xDF" "e \x80", "\r\nGröße €"},
        {"UTF-8 bytes", "Gr\xC3\xB6\xC3\x9F" "e", "\r\nGröße"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<p>Stra\xC3\x9F" "e", "\r\nStraße"},
        {"control characters kept", QByteArray("a\x01\x1B" "b\0c", 6), "\r\na\x01\x1B" "b"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString expected = u8(c.expected);
        // The expected C string ends at its first zero byte, so the zero and the "c" after it are
        // appended here.
        if (QByteArray(c.name) == "control characters kept") expected += QChar(0) + QStringLiteral("c");
        EXPECT_EQ(htmlBytesToText(c.page), expected);
    }
}

TEST(HtmlBytesToText, AVeryLongLineIsConvertedWhole) {
    QByteArray line;
    for (int i = 0; i < 5000; ++i)
        line += "<td>cell&nbsp;" + QByteArray::number(i) + "</td>";
    const QString text = htmlBytesToText(line);
    // Guards the test's own premise: 5000 cells of 19 bytes plus their digits make 113890 bytes.
    EXPECT_GT(line.size(), 32767);
    EXPECT_TRUE(text.endsWith(QLatin1String("cell 4999"))) << qPrintable(text.right(40));
    // Cell tags vanish without leaving a blank or a break between neighbours.
    EXPECT_TRUE(text.contains(QLatin1String("cell 0cell 1")));
}

class HtmlFile : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // The file is closed when f goes out of scope, so the bytes are written out before the caller
    // converts the returned path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

TEST_F(HtmlFile, APageIsReadAndConverted) {
    const PageText page = htmlToText(write("page.htm", "<b>Gr&ouml;&szlig;e</b>\r\n<p>Text</p>"));
    EXPECT_TRUE(page.readable);
    EXPECT_FALSE(page.cut);
    // The last break comes from "</p>", as the file itself has no line end there.
    EXPECT_EQ(page.text, u8("\r\nGröße\r\nText\r\n"));
}

TEST_F(HtmlFile, MissingAndUnreadableFilesSayNothingCanBeRead) {
    EXPECT_FALSE(htmlToText(dir.filePath("missing.htm")).readable);
    EXPECT_FALSE(htmlToText(dir.path()).readable);
    const QString locked = write("locked.htm", "<p>secret");
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    // Some users, such as root, can read the file despite its permissions, so the expectation
    // applies only where opening really fails.
    if (!QFile(locked).open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(htmlToText(locked).readable);
    }
}

TEST_F(HtmlFile, APageLongerThanTheLimitIsCutWithTheMarker) {
    // A UTF-8 page whose last character before the limit is broken by the cut.
    QByteArray bytes(qsizetype(htmlPageBytes) - 1, 'a');
    // The "ä" takes two bytes: C3 is the last byte within the limit and A4 the first beyond it.
    bytes += "\xC3\xA4 more beyond the limit";
    const PageText page = htmlToText(write("big.htm", bytes));
    EXPECT_TRUE(page.readable);
    EXPECT_TRUE(page.cut);
    EXPECT_TRUE(page.text.endsWith(QString::fromLatin1(htmlCutMarker)));
    EXPECT_FALSE(page.text.contains(QLatin1String("more")));
    // The broken character shows as its one byte, not as a reason to read all as 1252.
    const QString body = page.text.chopped(qsizetype(sizeof(htmlCutMarker)) - 1);
    // Two characters for the leading CR LF, then one for each byte up to the limit: the "a"s and
    // the lone C3.
    EXPECT_EQ(body.size(), 2 + qsizetype(htmlPageBytes));
    EXPECT_EQ(body.back(), QChar(0xC3));
}

} // namespace
