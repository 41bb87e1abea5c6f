/*
 * Pins down how document text becomes lines: XML parts into paragraphs, slide part names into
 * numbers, spreadsheet numbers into display text, and raw PDF text into tidied lines. The XML
 * tests go through extract_xml_paragraphs, whose result holds either the list of paragraphs or the
 * text of an error, so they assert which one they got before reading it. Whole lists and whole
 * messages are compared, so a lost empty paragraph or a reworded reason fails here.
 */
#include "shell_documents/paragraphs.hpp"

#include <gtest/gtest.h>

#include "shell_documents/office_text.hpp"
#include "shell_documents/pdf_text.hpp"
#include "shell_documents/spreadsheet.hpp"

namespace {

using Paragraphs = std::vector<std::string>;

struct ParagraphCase {
    const char* xml;
    Paragraphs expected;
};

TEST(XmlParagraphs, TextRunsTabsAndBreaksMakeTheParagraphs)
{
    // The form of a tag matters: `<w:p></w:p>` yields an empty paragraph and `<w:p/>` none, while
    // `<w:br/>` yields a space and `<w:br></w:br>` nothing. A nested paragraph splits the outer
    // one, which gives "one", "two" and an empty rest.
    const ParagraphCase cases[] = {
        {"<w:body><w:p><w:r><w:t>A</w:t></w:r></w:p><w:p></w:p><w:p><w:t>B</w:t></w:p></w:body>", {"A", "", "B"}},
        {"<w:body><w:p/><w:p><w:t>only</w:t></w:p></w:body>", {"only"}},
        {"<w:p><w:t>&amp; &foo; &lt;&#65;&#x42;</w:t></w:p>", {"& &foo; <AB"}},
        {"<w:p><w:pPr><w:tab/></w:pPr><w:t>x</w:t><w:br/><w:t>y</w:t><w:cr/></w:p>", {"\tx y "}},
        {"<w:p><w:t>x</w:t><w:br></w:br><w:t>y</w:t></w:p>", {"xy"}},
        {"<a:p><a:r><a:t>slide</a:t></a:r></a:p><p><t>plain</t></p>", {"slide", "plain"}},
        {"<w:p>outside<w:t>in</w:t><!-- c --><![CDATA[x]]><?pi?></w:p>", {"in"}},
        {"<w:p><w:t>one</w:t><w:p><w:t>two</w:t></w:p></w:p>", {"one", "two", ""}},
    };
    for (const auto& [xml, expected] : cases) {
        auto paragraphs = shell_documents::extract_xml_paragraphs(xml);
        // ASSERT ends the test here on a refusal, before the next line dereferences a result
        // without a value.
        ASSERT_TRUE(paragraphs) << xml << ": " << paragraphs.error();
        EXPECT_EQ(*paragraphs, expected) << xml;
    }
}

TEST(XmlParagraphs, NoEntityIsEverDefinedOrExpanded)
{
    // The billion laughs: the declarations are skipped, the reference kept as written.
    std::string xml = R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">)";
    // Level 1 holds ten `&lol;` and each later level ten references to the one before, so
    // expanding `&lol9;` would make 10^9 copies of "lol".
    for (int level = 1; level <= 9; ++level) {
        xml += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            xml += "&lol" + (level == 1 ? std::string() : std::to_string(level - 1)) + ";";
        xml += "\">";
    }
    xml += R"(<!ENTITY ext SYSTEM "file:///etc/passwd">]><w:p><w:t>&lol9;&ext;</w:t></w:p>)";
    auto paragraphs = shell_documents::extract_xml_paragraphs(xml);
    ASSERT_TRUE(paragraphs) << paragraphs.error();
    EXPECT_EQ(*paragraphs, Paragraphs{"&lol9;&ext;"});
}

TEST(XmlParagraphs, BrokenPartsAreRefusedWithTheirReason)
{
    // Byte positions count from zero over the whole input: `<w:p><w:t>a` takes bytes 0 to 10, so
    // the bad byte after it is reported at 11. Bad bytes in a tag name or an entity name are
    // refused like those in text.
    const std::pair<const char*, const char*> cases[] = {
        {"<w:p><w:t>cut", "this document is truncated and could only be read in part"},
        {"<w:p><w:t>cut</w:t", "this document is truncated and could only be read in part"},
        {"<w:p><w:t>x</w:p>", "this document's XML is malformed: expected `</w:t>`, found `</w:p>`"},
        {"<w:p><w:t>&#0;</w:t></w:p>", "this document has an invalid character reference: &#0;"},
        {"<w:p><w:t>&#xD800;</w:t></w:p>", "this document has an invalid character reference: &#xD800;"},
        {"</w:p>", "this document's XML is malformed: unexpected end tag `</w:p>`"},
        {"<w:p><w:t>a\xFFz</w:t></w:p>", "this document's text could not be decoded: invalid UTF-8 at byte 11"},
        {"<w:p\xC3><w:t>x</w:t></w:p\xC3>", "this document's text could not be decoded: invalid UTF-8 at byte 4"},
        {"<w:p><w:t>&\xED\xA0\x80;</w:t></w:p>", "this document's text could not be decoded: invalid UTF-8 at byte 11"},
    };
    for (const auto& [xml, message] : cases) {
        auto paragraphs = shell_documents::extract_xml_paragraphs(xml);
        ASSERT_FALSE(paragraphs) << xml;
        EXPECT_EQ(paragraphs.error(), message) << xml;
    }
}

TEST(SlideNames, OnlyNumberedSlidePartsAreSlides)
{
    using shell_documents::parse_slide_entry_name;
    EXPECT_EQ(parse_slide_entry_name("ppt/slides/slide10.xml"), 10u);
    EXPECT_EQ(parse_slide_entry_name("ppt/slides/slide+2.xml"), 2u);
    // The largest 32-bit unsigned number is still a slide; one more, in the list below, gives no
    // number instead of wrapping round to 0.
    EXPECT_EQ(parse_slide_entry_name("ppt/slides/slide4294967295.xml"), 4294967295u);
    for (const char* name :
         {"ppt/slides/slide.xml", "ppt/slides/slide+.xml", "ppt/slides/slide-1.xml", "ppt/slides/slide4294967296.xml",
          "ppt/slides/slide1a.xml", "ppt/slides/_rels/slide1.xml.rels", "ppt/slideLayouts/slideLayout1.xml"})
        EXPECT_EQ(parse_slide_entry_name(name), std::nullopt) << name;
}

TEST(CellTexts, NumbersShowInPlainDecimals)
{
    using shell_documents::number_display_text;
    EXPECT_EQ(number_display_text(3.0), "3");
    EXPECT_EQ(number_display_text(0.25), "0.25");
    EXPECT_EQ(number_display_text(-12.5), "-12.5");
    // 1e20 is beyond the range of 64-bit integers and must still come out in full digits, without
    // an exponent.
    EXPECT_EQ(number_display_text(1e20), "100000000000000000000");
    EXPECT_EQ(number_display_text(45292.5), "45292.5");
}

TEST(PdfLines, TrailingBlanksGoAndRunsOfBlankLinesFold)
{
    // The two leading blank lines fold into one, as do the two after the title, one of which holds
    // only a space. Those at the end go entirely, and the indentation of a line stays.
    EXPECT_EQ(shell_documents::tidy_pdf_text("\n\n  Title  \r\n\n \n  body\t\n\n\n"), "\n  Title\n\n  body");
}

}  // namespace
