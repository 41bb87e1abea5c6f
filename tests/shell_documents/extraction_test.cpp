/*
 * Builds small PDF, Word, slide, workbook and ZIP files in a temporary folder and checks what
 * extract_document_text makes of them. The answer is a variant: the text, a failure with a message
 * for the user, or the finding that the file is not a document. The reading is done by a separate
 * reader program, which has to be chosen before a file is extracted, so the set-up does that
 * first. The tests compare whole messages and layouts, and sit on both sides of the size, row and
 * entry limits. The last test swaps the reader program and then has to put the built one back.
 */
#include "shell_documents/reader_process.hpp"

#include <unistd.h>

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "devices/temporary_home.hpp"
#include "documents/document_files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace shell_documents;

class DocumentExtraction : public testing::Test {
protected:
    // Runs before each test, so a reader program set by an earlier test does not carry over.
    void SetUp() override { documents::use_built_reader(); }

    fs::path file(const std::string& name) const { return folder_.path() / name; }

    // Reports any outcome but text as a test failure and then returns an empty string, so the
    // caller's comparison goes on without a crash.
    static std::string text_of(const fs::path& path)
    {
        DocumentOutcome outcome = extract_document_text(path);
        if (auto* failure = std::get_if<DocumentFailure>(&outcome))
            ADD_FAILURE() << path << ": " << failure->message;
        if (std::holds_alternative<NotADocument>(outcome))
            ADD_FAILURE() << path << " was not taken as a document";
        auto* text = std::get_if<DocumentText>(&outcome);
        return text != nullptr ? text->text : std::string();
    }

    // Text and "not a document" both come back as "(no failure)", so a comparison with a real
    // message fails for either.
    static std::string failure_of(const fs::path& path, const ReaderLimits& limits = {})
    {
        DocumentOutcome outcome = extract_document_text(path, limits);
        auto* failure = std::get_if<DocumentFailure>(&outcome);
        return failure != nullptr ? failure->message : "(no failure)";
    }

    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // anything reads it.
    static void write(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    // Only the nine header bytes are written; growing the file fills the rest with zeros, which
    // most file systems need not store. That keeps a file of 64 MB cheap to make.
    static void sparse_pdf(const fs::path& path, std::uintmax_t size)
    {
        write(path, "%PDF-1.4\n");
        fs::resize_file(path, size);
    }

    devices::TemporaryFolder folder_;
};

TEST_F(DocumentExtraction, TheKindComesFromTheContentNeverTheName)
{
    write(file("plain.pdf"), "just some text");
    // One byte short of the "%PDF" signature.
    write(file("tiny"), "%PD");
    documents::write_pdf(file("report.txt"), {{"Quarterly report"}});
    // The workbook part comes first in the archive, yet the Word part decides the kind.
    documents::write_zip(file("both.zip"),
                         {{"xl/workbook.xml", "<workbook/>"},
                          {"word/document.xml", "<w:document><w:p><w:t>word wins</w:t></w:p></w:document>"}});
    // Part names are matched by case, so this is no Word document and is listed as a plain
    // archive. The 4 in the listing is the length of "<x/>".
    documents::write_zip(file("odd-case.docx"), {{"Word/Document.xml", "<x/>"}});

    EXPECT_TRUE(std::holds_alternative<NotADocument>(extract_document_text(file("plain.pdf"))));
    EXPECT_TRUE(std::holds_alternative<NotADocument>(extract_document_text(file("tiny"))));
    // A file that does not exist counts as no document, not as a failure.
    EXPECT_TRUE(std::holds_alternative<NotADocument>(extract_document_text(file("missing"))));
    EXPECT_EQ(text_of(file("report.txt")), "Quarterly report");
    EXPECT_EQ(text_of(file("both.zip")), "word wins");
    EXPECT_EQ(text_of(file("odd-case.docx")), "1 entry in this archive\n         4  Word/Document.xml");
}

TEST_F(DocumentExtraction, APdfWrittenByCairoReadsBackPageByPage)
{
    // The gap of two empty lines comes out as one empty line.
    documents::write_pdf(file("letter.pdf"), {{"Dear reader,", "", "", "the second line"}, {"Page two"}});
    EXPECT_EQ(text_of(file("letter.pdf")), "Dear reader,\n\nthe second line\n\nPage two");
}

TEST_F(DocumentExtraction, AWordBodyKeepsEmptyParagraphsAndUnknownEntities)
{
    // The two empty paragraphs, one written as a pair of tags and one self-closed, come out as a
    // single empty line. The known entity is decoded, the unknown one stays as it was written, and
    // w:tab becomes a tab character.
    documents::write_word(file("memo.docx"), {"<w:p><w:r><w:t>A &amp; &foo;</w:t></w:r></w:p>", "<w:p></w:p>", "<w:p/>",
                                              "<w:p><w:r><w:tab/><w:t>B</w:t></w:r></w:p>"});
    EXPECT_EQ(text_of(file("memo.docx")), "A & &foo;\n\n\tB");

    // The paragraph is never closed, which is reported as truncation. The Word part also goes
    // before the presentation part.
    documents::write_zip(file("headless.docx"), {{"word/document.xml", "<w:p>"}, {"ppt/presentation.xml", ""}});
    EXPECT_EQ(failure_of(file("headless.docx")), "this document is truncated and could only be read in part");
}

// A part is UTF-8, its bad bytes shown as U+FFFD, unless a byte-order mark says
// it is UTF-16. The workbook reader refuses a part that is not UTF-8.
TEST_F(DocumentExtraction, PartsAreDecodedAsTheirByteOrderMarkSays)
{
    // Puts the byte-order mark first and then the two bytes of each unit: U+00E9 becomes 00 E9 in
    // big-endian order and E9 00 in little-endian.
    auto utf16 = [](std::u16string_view units, bool big_endian) {
        std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t unit : units) {
            char high = static_cast<char>(unit >> 8);
            char low = static_cast<char>(unit & 0xFF);
            bytes += big_endian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    auto word = [](std::string body) { return std::vector<documents::ZipEntry>{{"word/document.xml", body}}; };
    // The only cell is of type "s" with value 0, so it shows the first shared string. With a
    // single sheet there is no heading, and the outcome is that string alone.
    auto workbook = [](std::string shared_strings) {
        return std::vector<documents::ZipEntry>{
            {"xl/workbook.xml", R"(<workbook><sheets><sheet name="S" r:id="r1"/></sheets></workbook>)"},
            {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="r1" Target="s.xml"/></Relationships>)"},
            {"xl/s.xml", R"(<worksheet><sheetData><row><c t="s"><v>0</v></c></row></sheetData></worksheet>)"},
            {"xl/sharedStrings.xml", shared_strings}};
    };
    // U+1F600 takes two UTF-16 units, so the reader has to join a surrogate pair.
    const std::u16string_view body16 = u"<w:document><w:p><w:t>caf\u00e9 \U0001F600</w:t></w:p></w:document>";
    // Each surrogate without its partner becomes one U+FFFD, and a single byte left over at the
    // end is dropped. In the last case the bad byte has offset 13 counted from zero:
    // "<sst><si><t>" takes 0 to 11 and the letter a takes 12.
    const struct {
        const char* file;
        std::vector<documents::ZipEntry> entries;
        // The expected text or the expected failure message; the loop compares it with whichever
        // of the two comes back.
        std::string outcome;
    } cases[] = {
        {"bad-byte.docx", word("<w:p><w:t>a\xFFz</w:t></w:p>"), "a\uFFFDz"},
        {"utf8-mark.docx", word("\xEF\xBB\xBF<w:p><w:t>caf\u00e9</w:t></w:p>"), "caf\u00e9"},
        {"utf16le.docx", word(utf16(body16, false)), "caf\u00e9 \U0001F600"},
        {"utf16be.docx", word(utf16(body16, true)), "caf\u00e9 \U0001F600"},
        {"lone-surrogate.docx", word(utf16(u"<w:p><w:t>a\xD800z\xDC00</w:t></w:p>", false)), "a\uFFFDz\uFFFD"},
        {"odd-length.docx", word(utf16(u"<w:p><w:t>a</w:t></w:p>", true) + std::string(1, '\0')), "a"},
        {"utf16.xlsx", workbook(utf16(u"<sst><si><t>caf\u00e9</t></si></sst>", false)), "caf\u00e9"},
        {"bad-byte.xlsx", workbook("<sst><si><t>a\xFFz</t></si></sst>"),
         "this spreadsheet could not be opened: xl/sharedStrings.xml: invalid UTF-8 at byte 13"},
    };
    for (const auto& [name, entries, outcome] : cases) {
        documents::write_zip(file(name), entries);
        DocumentOutcome read = extract_document_text(file(name));
        if (auto* failure = std::get_if<DocumentFailure>(&read))
            EXPECT_EQ(failure->message, outcome) << name;
        else if (auto* text = std::get_if<DocumentText>(&read))
            EXPECT_EQ(text->text, outcome) << name;
        else
            ADD_FAILURE() << name << " was not taken as a document";
    }
}

TEST_F(DocumentExtraction, SlidesComeInTheOrderOfTheirNumbers)
{
    auto slide = [](const char* text) { return fmt::format("<p:sld><a:p><a:t>{}</a:t></a:p></p:sld>", text); };
    // The archive holds the slides as 10, 2, 1. Sorting by name would put slide10 before slide2,
    // so the numbers must be compared as numbers.
    documents::write_zip(file("deck.pptx"), {{"ppt/presentation.xml", "<p:presentation/>"},
                                             {"ppt/slides/slide10.xml", slide("ten")},
                                             {"ppt/slides/slide2.xml", slide("two")},
                                             {"ppt/slides/slide1.xml", slide("one")}});
    EXPECT_EQ(text_of(file("deck.pptx")), "== Slide 1 ==\none\n\n== Slide 2 ==\ntwo\n\n== Slide 10 ==\nten");

    // The presentation part alone is enough to be taken as a presentation, which then fails for
    // want of slides.
    documents::write_zip(file("empty.pptx"), {{"ppt/presentation.xml", "<p:presentation/>"}});
    EXPECT_EQ(failure_of(file("empty.pptx")), "this presentation has no readable slides");
}

TEST_F(DocumentExtraction, WorkbooksGiveTheirRowsSheetBySheet)
{
    // The empty cell between a and b keeps its tab, while the two after b leave nothing behind.
    documents::write_workbook(file("one.xlsx"),
                              {{"Only", {{"name", "count"}, {"a", "", "b", "", ""}, {"x", "3", "0.25"}}}});
    EXPECT_EQ(text_of(file("one.xlsx")), "name\tcount\na\t\tb\nx\t3\t0.25");

    // Headings appear once there is more than one sheet. The empty first cell of the second sheet
    // puts no tab before "right".
    documents::write_workbook(file("two.xlsx"), {{"First", {{"1"}}}, {"Second & more", {{"", "right"}}}});
    EXPECT_EQ(text_of(file("two.xlsx")), "== First ==\n1\n\n== Second & more ==\nright");

    documents::write_zip(file("none.xlsx"), {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}});
    EXPECT_EQ(failure_of(file("none.xlsx")), "this spreadsheet has no sheets");
}

// A few kilobytes that name one 4 MiB shared string from 400 cells: the cells
// stop once they hold the text the tools read, far below the reader's memory.
TEST_F(DocumentExtraction, AWorkbookThatRepeatsAHugeSharedStringStopsAtTheTextLimit)
{
    // Written out in full, 400 cells of 4 MiB would come to about 1.6 GB.
    std::string cells;
    for (int row = 1; row <= 400; ++row)
        cells += fmt::format(R"(<row r="{0}"><c r="A{0}" t="s"><v>0</v></c></row>)", row);
    documents::write_zip(
        file("amplifying.xlsx"),
        {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="S" r:id="r1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="r1" Target="s.xml"/></Relationships>)"},
         {"xl/s.xml", "<worksheet><sheetData>" + cells + "</sheetData></worksheet>"},
         {"xl/sharedStrings.xml", "<sst><si><t>" + std::string(4 * 1024 * 1024, 'a') + "</t></si></sst>"}});
    // Makes sure that the file really is tiny, or the test would not show the amplification.
    ASSERT_LT(fs::file_size(file("amplifying.xlsx")), 64u * 1024);
    std::string text = text_of(file("amplifying.xlsx"));
    // The first cell comes whole: 4,194,304 letters before any other character.
    EXPECT_EQ(text.find_first_not_of('a'), 4u * 1024 * 1024);
    EXPECT_TRUE(text.ends_with("the text above is the start of it")) << text.substr(text.size() - 100);
}

TEST_F(DocumentExtraction, ASheetStopsAfterFiftyThousandRows)
{
    // One row over the limit, so row 50,001 is replaced by the notice, which names the sheet.
    documents::SheetRows rows;
    for (int i = 1; i <= 50'001; ++i)
        rows.push_back({std::to_string(i)});
    documents::write_workbook(file("long.xlsx"), {{"Data", rows}});
    std::string text = text_of(file("long.xlsx"));
    EXPECT_TRUE(text.starts_with("1\n2\n3\n")) << text.substr(0, 20);
    EXPECT_TRUE(text.ends_with("\n50000\n… Data has more rows than can be read here")) << text.substr(text.size() - 80);

    // Exactly 50,000 rows are given in full and without a notice.
    rows.pop_back();
    documents::write_workbook(file("exact.xlsx"), {{"Data", rows}});
    EXPECT_TRUE(text_of(file("exact.xlsx")).ends_with("\n49999\n50000"));
}

TEST_F(DocumentExtraction, ArchivesAreListedUpToTwoThousandEntries)
{
    // 2,001 files and a folder make 2,002 entries. The listing stops after f1999.txt, its 2,000th
    // line, so f2000.txt and the folder are the "2 more"; the count at the top still covers them
    // all.
    std::vector<documents::ZipEntry> entries;
    for (int i = 0; i < 2001; ++i)
        entries.push_back({fmt::format("f{:04}.txt", i), "abc"});
    entries.push_back({"folder/", ""});
    documents::write_zip(file("many.zip"), entries);
    std::string listing = text_of(file("many.zip"));
    EXPECT_TRUE(listing.starts_with("2002 entries in this archive\n         3  f0000.txt\n")) << listing.substr(0, 80);
    EXPECT_TRUE(listing.ends_with("         3  f1999.txt\n… and 2 more")) << listing.substr(listing.size() - 60);

    documents::write_zip(file("empty.zip"), {});
    // A ZIP archive without entries is just its end record: a four-byte signature and 18 zero
    // bytes.
    write(file("empty.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_EQ(text_of(file("empty.zip")), "0 entries in this archive");
}

TEST_F(DocumentExtraction, TheSizeLimitsAreInclusive)
{
    // The file of exactly the limit gets past the size check and fails only because its content is
    // no real PDF. One byte more is refused for its size, with another message.
    sparse_pdf(file("exact.pdf"), most_document_bytes);
    sparse_pdf(file("over.pdf"), most_document_bytes + 1);
    EXPECT_TRUE(failure_of(file("exact.pdf")).starts_with("this PDF could not be read: "));
    EXPECT_EQ(failure_of(file("over.pdf")), "this PDF is too large to read here (64 MB)");

    // The letter takes two bytes in UTF-8, so this is 8 MiB of text, which comes back whole. With
    // an x added, the x is cut and the notice takes its place.
    std::string exact;
    for (std::size_t i = 0; i < 4'194'304; ++i)
        exact += "é";
    documents::write_word(file("exact.docx"), {"<w:p><w:t>" + exact + "</w:t></w:p>"});
    EXPECT_EQ(text_of(file("exact.docx")), exact);
    documents::write_word(file("longer.docx"), {"<w:p><w:t>" + exact + "x</w:t></w:p>"});
    EXPECT_EQ(text_of(file("longer.docx")),
              exact + "\n… this Word document is longer than can be read here; the text above is the start of it");
}

TEST_F(DocumentExtraction, CraftedFilesAreAnsweredWithTheirFailureWhileTheProgramGoesOn)
{
    // A small archive whose body expands past 32 MiB.
    documents::write_zip(file("bomb.docx"), {{"word/document.xml", std::string((std::size_t{32} << 20) + 1, 'a')}});
    // The file itself is far below the size limit for documents, so it is the expanded size that
    // gets it refused.
    EXPECT_LT(fs::file_size(file("bomb.docx")), std::uintmax_t{1} << 20);
    EXPECT_EQ(failure_of(file("bomb.docx")), "word/document.xml expands to more than this can safely read");

    std::string laughs = R"(<!DOCTYPE d [<!ENTITY a "aaaaaaaaaa">)";
    for (char level = 'b'; level <= 'j'; ++level)
        laughs += fmt::format(R"(<!ENTITY {} "&{};&{};&{};&{};&{};&{};&{};&{};&{};&{};">)", level, level - 1, level - 1,
                              level - 1, level - 1, level - 1, level - 1, level - 1, level - 1, level - 1, level - 1);
    documents::write_zip(file("laughs.docx"), {{"word/document.xml", laughs + "]><w:p><w:t>&j;</w:t></w:p>"}});
    // Entities declared by the document are not expanded: the reference comes back as it was
    // written, like the unknown one in the memo.
    EXPECT_EQ(text_of(file("laughs.docx")), "&j;");

    documents::write_pdf(file("whole.pdf"), {{"one"}, {"two"}});
    std::ifstream whole(file("whole.pdf"), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()};
    // The first 40 bytes still hold the signature, so the file is taken as a PDF and fails in the
    // reading.
    write(file("cut.pdf"), bytes.substr(0, 40));
    EXPECT_TRUE(failure_of(file("cut.pdf")).starts_with("this PDF could not be read: ")) << failure_of(file("cut.pdf"));

    // The four signature bytes are enough to be taken as an archive, so the garbage after them
    // gives a failure and not "not a document".
    write(file("not-a-zip.docx"), std::string("PK\x03\x04", 4) + "garbage that is no archive");
    EXPECT_TRUE(failure_of(file("not-a-zip.docx")).starts_with("this archive could not be read: "));
}

TEST_F(DocumentExtraction, AReaderThatFailsOrTakesTooLongIsAnsweredWithoutWaitingForIt)
{
    documents::write_pdf(file("fine.pdf"), {{"fine"}});
    // With no time allowed even a sound PDF is answered as too slow.
    EXPECT_EQ(failure_of(file("fine.pdf"), {.time_limit = std::chrono::milliseconds(0)}),
              "this PDF took too long to read");

    ::setenv("ZINTRA_DOCUMENT_READER", "/bin/false", 1);
    // /bin/false exits at once with an error and prints nothing, so the message, with its "this
    // PDF" or "this file", has to come from the calling side.
    EXPECT_EQ(failure_of(file("fine.pdf")), "this PDF is malformed in a way the reader could not handle");
    documents::write_zip(file("a.zip"), {{"a", "b"}});
    EXPECT_EQ(failure_of(file("a.zip")), "this file is malformed in a way the reader could not handle");
    // Without this the next extraction would still run /bin/false.
    documents::use_built_reader();
    EXPECT_EQ(text_of(file("fine.pdf")), "fine");

    // What it used is its own: its peak, not that of the program that started it.
    std::vector<char> held(std::size_t{256} << 20, 'x');
    ReaderUsage usage;
    EXPECT_TRUE(std::holds_alternative<DocumentText>(extract_document_text(file("fine.pdf"), {}, &usage)));
    EXPECT_GT(usage.peak_memory_bytes, 0u);
    // The 256 MiB above are filled with x and so really in use by this process; a peak that
    // included them could not stay below their size.
    EXPECT_LT(usage.peak_memory_bytes, held.size());
}

}  // namespace
