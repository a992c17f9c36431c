// SPDX-License-Identifier: MIT
// The word processor converters beyond awp2txt and txt2awp, checked by a
// reader we did not write (libwpd's wpd2text and wpd2html) and by a strict
// walk of every AppleWorks file written; the real samples and small built
// files for each rule.
#include <gtest/gtest.h>
#include <random>

#include "conversions/convert_awp.h"
#include "conversions/convert_wp.h"
#include "formats/doc_writers.h"
#include "formats/msdos/wp_format.h"
#include "formats/msdos/wp_reader.h"
#include "support.h"

using namespace convtest;
using namespace std::string_literals;

namespace {

const char* const Awp2txt = AWP2TXT_PATH;
const char* const Awp2wp = AWP2WP_PATH;
const char* const Gwp2txt = GWP2TXT_PATH;
const char* const Gwp2wp = GWP2WP_PATH;
const char* const Wp2awp = WP2AWP_PATH;
const char* const Txt2gwp = TXT2GWP_PATH;
const char* const Wp2gwp = WP2GWP_PATH;

using conversion = conv::result (*)(conv::byte_source&, conv::byte_sink&, conv::doc_census*);

std::string Convert(conversion how, const std::string& in, conv::doc_census* census = nullptr,
                    conv::result* r = nullptr) {
    conv::memory_source source(in);
    conv::string_sink out;
    conv::result got = how(source, out, census);
    if (r)
        *r = got;
    else
        EXPECT_TRUE(got.ok()) << "status " << static_cast<int>(got.code) << " at " << got.offset;
    return out.bytes;
}

// Runs `program` on `source` in `dir` and returns the target's bytes.
std::string RunOn(const char* program, const fs::path& source, const scratch_dir& dir,
                  const char* target) {
    // A test may convert into the same name more than once.
    run_result r = RunProgram(program, {"-f", source.string(), (dir / target).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return ReadFile(dir / target);
}

// What wpd2text makes of WordPerfect bytes.
std::string WpdTextOf(const std::string& wp) {
    scratch_dir dir;
    WriteFile(dir / "doc.wp", wp);
    return WpdText(dir / "doc.wp");
}

// A WordPerfect 5.x document built from its text bytes.
std::string WpFile(std::string_view text, unsigned minor = 1) {
    std::string f("\xFFWPC\x10\0\0\0\x01\x0A\0", 11);
    f += static_cast<char>(minor);
    f += std::string(4, '\0');
    return f + std::string(text);
}

// A code of variable length around `body`.
std::string Variable(unsigned char code, unsigned char sub, std::string_view body) {
    std::size_t size = body.size() + 4;
    std::string size_word{static_cast<char>(size & 0xFF), static_cast<char>(size >> 8)};
    return std::string{static_cast<char>(code), static_cast<char>(sub)} + size_word +
           std::string(body) + size_word + static_cast<char>(sub) + static_cast<char>(code);
}

const std::string Bold_on("\xC3\x0C\xC3"), Bold_off("\xC4\x0C\xC4");
const std::string Underline_on("\xC3\x0E\xC3"), Underline_off("\xC4\x0E\xC4");
const std::string Centre_line("\xC1\xE0\x0A\x00\x61\x13\x17\x00\xC1", 9);
const std::string Left_tab("\xC1\x00\x00\x00\xB0\x04\x00\x00\xC1", 9);

// Readers hand on runs of characters found several bytes at a time: every
// byte value at every place of a block (32 and 16 bytes with SSE2, then the
// last 16 again; 8 without) and of a shorter tail, and after a byte that
// borrows or carries.
TEST(WordProcessorConverters, PrintableRunsEndAtTheFirstByteOutside) {
    for (std::size_t size : {7, 15, 23, 60, 140})
        for (unsigned value = 0; value < 256; ++value)
            for (std::size_t at = 0; at < size; ++at)
                for (unsigned char before : {'a', '\x7F', '\x00', '\xFF'}) {
                    std::string bytes(size, 'a');
                    bytes[at] = static_cast<char>(value);
                    if (at > 0) bytes[at - 1] = static_cast<char>(before);
                    std::size_t expected = 0;
                    while (expected < bytes.size() && bytes[expected] >= 0x20 &&
                           bytes[expected] <= 0x7E)
                        ++expected;
                    ASSERT_EQ(conv::printable_run(
                                  reinterpret_cast<const unsigned char*>(bytes.data()), size),
                              expected)
                        << value << " at " << at << " of " << size;
                }
}

TEST(WordProcessorConverters, CommandLineConventions) {
    for (const char* program : {Awp2wp, Gwp2txt, Gwp2wp, Wp2awp, Txt2gwp, Wp2gwp})
        CheckCommandLineConventions(program);
}

// awp2wp ------------------------------------------------------------------

TEST(AwpToWp, SamplesReadByLibwpdGiveTheWordsOfAwp2txt) {
    scratch_dir dir;
    for (const char* name : {"aw30test.awp", "aw51test.awp"}) {
        SCOPED_TRACE(name);
        RunOn(Awp2wp, SamplePath(name), dir, "out.wp");
        std::string text = RunOn(Awp2txt, SamplePath(name), dir, "out.txt");
        std::vector<std::string> words = Words(text);
        EXPECT_GT(words.size(), 100u);
        EXPECT_EQ(Words(WpdText(dir / "out.wp")), words);
        // And back through wp2awp: the same words again.
        RunOn(Wp2awp, dir / "out.wp", dir, "back.awp");
        EXPECT_EQ(Words(RunOn(Awp2txt, dir / "back.awp", dir, "back.txt")), words);
    }
    // The 3.0 sample's centred, right-justified, bold and underlined text.
    RunOn(Awp2wp, SamplePath("aw30test.awp"), dir, "out.wp");
    std::string html = WpdHtml(dir / "out.wp");
    for (const char* mark : {"text-align:center", "text-align:right", "text-align:justify",
                             "font-weight: bold", "text-decoration: underline"})
        EXPECT_NE(html.find(mark), std::string::npos) << mark;
}

TEST(AwpToWp, RulesOfTheDocument) {
    const struct {
        const char* what;
        std::string awp;
        std::string text; // as wpd2text gives it
    } cases[] = {
        {"paragraphs and empty lines", awp_builder().text("a").empty_line().text("b").end(),
         "a\n\nb\n"},
        {"records of a paragraph joined as stored",
         awp_builder().text("one ", false).text("two").end(), "one two\n"},
        {"bold across two records", awp_builder().text("a \x01x", false).text("y\x02 b").end(),
         "a xy b\n"},
        {"tab and its fill are one tab", awp_builder().text("x\x16\x17\x17y").end(), "x\ty\n"},
        {"sticky space",
         awp_builder()
             .text("a\x0b"
                   "b")
             .end(),
         "a\xC2\xA0"
         "b\n"},
        {"the lines of a centred paragraph joined with a blank between",
         awp_builder()
             .command(0xE1)
             .text("centred", false, 26)
             .text("line", true, 28)
             .command(0xE0)
             .text("left")
             .end(),
         "centred line\nleft\n"},
        {"a new page", awp_builder().text("One").command(0xE9).text("Two").end(), "One\nTwo\n"},
        {"a style still on at the end is closed", awp_builder().text("\x07under").end(), "under\n"},
        {"date and time as printed now, the page number WordPerfect's own code, MouseText",
         awp_builder().text("d\x0e \x0f\x09 \xC4").end(), "dJuly 4, 1989 2:05 PM *\n"},
    };
    fixed_print_time at;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WpdTextOf(Convert(conv::awp_to_wp, c.awp)), c.text);
    }
}

TEST(AwpToWp, PrintPlaceholders) {
    // WordPerfect prints the page's number where its ^B code stands, and
    // wp2awp gives AppleWorks' own code back; the date and time are those
    // printing the file now would show.
    fixed_print_time at;
    scratch_dir dir;
    WriteFile(dir / "in.awp", awp_builder().text("Page \x09 of a letter of \x0e, \x0f.").end());
    std::string wp = RunOn(Awp2wp, dir / "in.awp", dir, "out.wp");
    EXPECT_NE(wp.find("Page \x02 of a letter of July 4, 1989, 2:05 PM."), std::string::npos);
    EXPECT_EQ(WpdText(dir / "out.wp"), "Page  of a letter of July 4, 1989, 2:05 PM.\n");
    awp_walk back =
        WalkWrittenAwp(RunOn(Wp2awp, dir / "out.wp", dir, "back.awp"), awp_rules::formatted);
    EXPECT_EQ(back.raw_paragraphs,
              std::vector<std::string>{"Page \x09 of a letter of July 4, 1989, 2:05 PM."});
}

TEST(AwpToWp, DamagedInputsAreRefusedAsAwp2txtRefusesThem) {
    std::string aw51 = ReadSample("aw51test.awp");
    for (const std::string& bad : {aw51.substr(0, 700), aw51.substr(0, 100),
                                   aw51.substr(0, 301) + "\x42" + aw51.substr(302)}) {
        conv::result r;
        Convert(conv::awp_to_wp, bad, nullptr, &r);
        EXPECT_FALSE(r.ok());
        conv::memory_source in(bad);
        EXPECT_EQ(r.code, conv::walk_awp(in).code);
    }
}

// gwp2txt and gwp2wp ----------------------------------------------------------

TEST(AppleText, ToDosTextByteForByte) {
    const struct {
        const char* what;
        std::string gwp, text;
        std::uint64_t replaced;
    } cases[] = {
        {"bit 7 set, CR ends", "\xC8\xE9\x8D\xD4\xEF\x8D", "Hi\r\nTo\r\n", 0},
        {"bit 7 clear", "Hello\rWorld\r", "Hello\r\nWorld\r\n", 0},
        {"mixed bits and a tab",
         "a\x89"
         "b\r",
         "a\tb\r\n", 0},
        {"the NUL padding of DOS 3.3 dropped", "text\r\0\0\0\0\0\0"s, "text\r\n", 0},
        {"and that of the records of a random-access file",
         "rec1\r\0\0\0\0\0\0\0\0rec2\r\0\0\0\0\0\0\0\0rec3\r\0\0"s, "rec1\r\nrec2\r\nrec3\r\n", 0},
        {"CR LF and lone LF end lines too; the last is ended", "a\r\nb\nc", "a\r\nb\r\nc\r\n", 0},
        {"empty lines", "\r\r\x8D", "\r\n\r\n\r\n", 0},
        {"other control codes and DEL replaced",
         "a\x07"
         "b\xFF\x0C\r",
         "a?b??\r\n", 3},
        {"an empty file", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        conv::doc_census census;
        EXPECT_EQ(Convert(conv::gwp_to_text, c.gwp, &census), c.text);
        EXPECT_EQ(census.replaced, c.replaced);
    }
}

TEST(AppleText, ToWordPerfectReadByLibwpd) {
    std::string gwp = "Dear \xD3\xE9\xF2,\x8D\x8D"
                      "col\x89"
                      "umns\r\0\0"s;
    EXPECT_EQ(WpdTextOf(Convert(conv::gwp_to_wp, gwp)), "Dear Sir,\n\ncol\tumns\n");
}

TEST(AppleText, WhatIsNoTextIsRefused) {
    std::mt19937 rng(7);
    std::string noise(4000, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng());
    // NULs inside lines are no padding.
    std::string nul_text;
    for (int i = 0; i < 50; ++i)
        nul_text += "ab\0\0cd\r"s;
    for (const std::string& bad :
         {noise, ReadSample("aw30test.awp"), ReadSample("aw51test.awp"), nul_text}) {
        for (conversion how : {conv::gwp_to_text, conv::gwp_to_wp}) {
            conv::result r;
            Convert(how, bad, nullptr, &r);
            EXPECT_EQ(r.code, conv::status::not_text);
        }
    }
    // A few stray codes in a long text are replaced, not refused.
    std::string text(2000, 'x');
    text[10] = '\x01';
    text[500] = '\x02';
    conv::doc_census census;
    Convert(conv::gwp_to_text, text, &census);
    EXPECT_EQ(census.replaced, 2u);
}

// wp2awp and wp2gwp -----------------------------------------------------------

TEST(WpToAwp, RealDocumentsComeBackThroughAwp2txtWithTheWordsOfWpd2text) {
    scratch_dir dir;
    for (const char* name : {"tika-test51.wp", "opf-test50.wp"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> words = Words(WpdText(DosSamplePath(name)));
        EXPECT_GT(words.size(), 50u);
        std::string awp = RunOn(Wp2awp, DosSamplePath(name), dir, "out.awp");
        awp_walk walk = WalkWrittenAwp(awp, awp_rules::formatted);
        EXPECT_EQ(walk.fault, "");
        EXPECT_EQ(Words(RunOn(Awp2txt, dir / "out.awp", dir, "back.txt")), words);

        // To Apple ][ text: CR line ends and 7-bit bytes only.
        std::string gwp = RunOn(Wp2gwp, DosSamplePath(name), dir, "out.gwp");
        for (unsigned char c : gwp)
            ASSERT_TRUE((c >= 0x20 && c <= 0x7E) || c == '\r') << int(c);
        EXPECT_EQ(Words(gwp), words);
    }
    // The 5.1 document's bold headings stay bold.
    std::string awp = RunOn(Wp2awp, DosSamplePath("tika-test51.wp"), dir, "out.awp");
    awp_walk walk = WalkWrittenAwp(awp, awp_rules::formatted);
    ASSERT_GT(walk.raw_paragraphs.size(), 3u);
    EXPECT_EQ(walk.raw_paragraphs[2].rfind("\x01REPORT TITLE:  \x02Western", 0), 0u)
        << walk.raw_paragraphs[2];
}

struct wp_case {
    const char* what;
    std::string text; // the document's text bytes
    std::vector<std::string> paragraphs;
    std::vector<std::pair<std::size_t, unsigned>> commands;
    std::uint64_t replaced = 0;
};

TEST(WpToAwp, RulesOfTheAppleWorksFile) {
    const unsigned Justify = 0xDF, Unjustify = 0xE0, Centre = 0xE1, New_page = 0xE9;
    const std::string left = Variable(0xD0, 0x06, std::string("\x01\x00", 2));
    const std::string centred = Variable(0xD0, 0x06, std::string("\x00\x02", 2));
    const wp_case cases[] = {
        {"hard returns end paragraphs, soft returns are blanks, WordPerfect's full "
         "justification to begin with",
         "one\x0Dtwo\x0A\x0Athree",
         {"one two", "", "three"},
         {{0, Justify}}},
        {"left justification",
         left + "a\x0A"
                "b",
         {"a", "b"},
         {}},
        {"a centred line, then left again",
         left + Centre_line +
             "Title\x83\x0A"
             "body",
         {"Title", "body"},
         {{0, Centre}, {1, Unjustify}}},
        {"centred justification holds",
         left + "a\x0A" + centred +
             "b\x0A"
             "c",
         {"a", "b", "c"},
         {{1, Centre}}},
        {"bold and underline",
         left + Bold_on + "b" + Bold_off + " " + Underline_on + "u" + Underline_off,
         {"b u"},
         {}},
        {"a hard page", left + "One\x0CTwo", {"One", "Two"}, {{1, New_page}}},
        {"tabs and indents to stops every 8 columns",
         left + "a" + Left_tab + "b\xC2" + std::string(9, '\0') +
             "\xC2"
             "c",
         {"a       b       c"},
         {}},
        {"hard space and hyphens",
         left + "a\xA0"
                "b\xA9"
                "c\xAC"
                "d",
         {"a b-cd"},
         {}},
        {"characters of other sets replaced, ASCII ones kept",
         left + "caf\xC0\x81\x01\xC0!\xC0\x41\x00\xC0"s,
         {"caf?!A"},
         {},
         1},
        {"fonts, margins and other codes skipped",
         left + Variable(0xD1, 0x01, std::string(28, '\x05')) + "x" +
             Variable(0xD5, 0x00, "header text") +
             "\xC5\x01\x02\x03\xC5"
             "y",
         {"xy"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        conv::doc_census census;
        awp_walk walk =
            WalkWrittenAwp(Convert(conv::wp_to_awp, WpFile(c.text), &census), awp_rules::formatted);
        ASSERT_EQ(walk.fault, "");
        EXPECT_EQ(walk.paragraphs, c.paragraphs);
        EXPECT_EQ(walk.commands, c.commands);
        EXPECT_EQ(census.replaced, c.replaced);
    }
}

TEST(WpToAwp, StyleCodesGoWithTheTextTheyApplyTo) {
    // A style changed after a paragraph's end goes into the next paragraph,
    // one switched on and off again with nothing between costs nothing, and
    // one left on at the end needs no paragraph of its own.
    std::string text = "a" + Bold_on +
                       "\x0A"
                       "\x0A"
                       "b" +
                       Bold_off + Underline_on + Underline_off + " c\x0A" + Underline_on;
    awp_walk walk = WalkWrittenAwp(Convert(conv::wp_to_awp, WpFile(text)), awp_rules::formatted);
    ASSERT_EQ(walk.fault, "");
    EXPECT_EQ(walk.raw_paragraphs, (std::vector<std::string>{"a", "",
                                                             "\x01"
                                                             "b\x02 c"}));
}

TEST(WpToAwp, LongParagraphsWrapIntoLinesAppleWorksHolds) {
    std::string text, expected;
    for (int i = 0; i < 60; ++i)
        text += (i % 3 == 0 ? Bold_on : "") + "word" + std::to_string(i) +
                (i % 3 == 0 ? Bold_off : "") + (i % 7 == 6 ? "\x0D" : " ");
    text += std::string(130, 'z');
    for (int i = 0; i < 60; ++i)
        expected += "word" + std::to_string(i) + " ";
    expected += std::string(130, 'z');
    awp_walk walk = WalkWrittenAwp(Convert(conv::wp_to_awp, WpFile(text)), awp_rules::formatted);
    ASSERT_EQ(walk.fault, "");
    EXPECT_EQ(walk.paragraphs, std::vector<std::string>{expected});
    EXPECT_GT(walk.record_lengths.size(), 8u);
}

// An AppleWorks writer told every change of style by itself: the runs with
// styles among them go to it piece by piece, as doc_sink takes them.
class piecewise_awp final : public conv::doc_sink {
  public:
    explicit piecewise_awp(conv::writer& out) : awp_(out) {}
    void character(unsigned char c) override { awp_.character(c); }
    void characters(const unsigned char* text, std::size_t size) override {
        awp_.characters(text, size);
    }
    void tab() override { awp_.tab(); }
    void hard_space() override { awp_.hard_space(); }
    void paragraph_end() override { awp_.paragraph_end(); }
    void page_break() override { awp_.page_break(); }
    void page_number() override { awp_.page_number(); }
    void set_style(conv::style s, bool on) override { awp_.set_style(s, on); }
    void align(conv::alignment a) override { awp_.align(a); }
    void line_spacing(unsigned lines) override { awp_.line_spacing(lines); }
    void finish() override { awp_.finish(); }

  private:
    conv::awp_doc_writer awp_;
};

template <typename Sink> std::string AwpOf(const std::string& wp) {
    conv::memory_source in(wp);
    conv::string_sink bytes;
    conv::writer out(bytes);
    Sink sink(out);
    EXPECT_TRUE(conv::read_wp(in, sink).ok());
    out.flush();
    return bytes.bytes;
}

// The reader hands styles on inside its runs of text, which the AppleWorks
// writer takes as they stand: the same file as from each change by itself,
// whatever the styles do (on twice, on and off at once, side by side, at a
// paragraph's end, across a line, before a tab or a centred line) and
// wherever they fall in the reader's blocks and buffer.
TEST(WpToAwp, StylesInsideRunsWriteWhatEachChangeByItselfWrites) {
    const std::string pieces[] = {
        Bold_on,
        Bold_off,
        Underline_on,
        Underline_off,
        "\xC3\x05\xC3", // superscript
        "\xC4\x06\xC4", // subscript off
        "\xC3\x08\xC3", // italics, not kept
        "\x0D",
        "\x0A",
        Left_tab,
        Centre_line,
        "\xA0",
        "\x0C",
        Variable(0xD1, 0x01, std::string(20, '\0')),
        std::string(70, 'x'),
    };
    std::mt19937 rng(7);
    for (int doc = 0; doc < 40; ++doc) {
        std::string text;
        const std::size_t size = doc < 30 ? 3000 : 200000; // past a read buffer
        while (text.size() < size) {
            if (rng() % 3 == 0)
                text += pieces[rng() % std::size(pieces)];
            else
                text += std::string(rng() % 12, static_cast<char>('a' + rng() % 26)) + " ";
        }
        SCOPED_TRACE(doc);
        const std::string wp = WpFile(text);
        EXPECT_EQ(AwpOf<conv::awp_doc_writer>(wp), AwpOf<piecewise_awp>(wp));
    }
}

// A WordPerfect 5.1 document whose prefix holds one block of packet
// indexes (`index`, after its header) and `packets` after it.
std::string WpFileWithPackets(std::string_view index, std::string_view packets,
                              std::string_view text) {
    auto le = [](std::uint64_t v, int bytes) {
        std::string b;
        for (int i = 0; i < bytes; ++i)
            b += static_cast<char>(v >> (8 * i) & 0xFF);
        return b;
    };
    const std::size_t entries = index.size() / 10 + 1;
    std::string f = WpFile("");
    f += le(0xFFFB, 2) + le(entries, 2) + le(entries * 10, 2) + le(0, 4);
    f += std::string(index) + std::string(packets);
    f.replace(4, 4, le(f.size(), 4));
    return f + std::string(text);
}

// An index entry: the packet's type, length and offset.
std::string IndexEntry(unsigned type, std::size_t size, std::size_t at) {
    std::string e;
    auto put = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            e += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put(type, 2);
    put(size, 4);
    put(at, 4);
    return e;
}

TEST(WpToAwp, InitialCodesInThePrefixSetJustificationAndSpacing) {
    const unsigned Justify = 0xDF, Centre = 0xE1, Single = 0xE6, Double = 0xE7, Triple = 0xE8;
    const std::string left = Variable(0xD0, 0x06, std::string("\x01\x00", 2));
    const std::string centred = Variable(0xD0, 0x06, std::string("\x01\x02", 2));
    const std::string margins =
        Variable(0xD0, 0x01, std::string("\x00\x00\x00\x00\xb0\x04\x9c\x04", 8));
    const std::string font = Variable(0xD1, 0x01, std::string(28, '\x05'));
    auto spacing = [](char lines, char fraction) {
        return Variable(0xD0, 0x02, std::string{'\0', '\x01', fraction, lines});
    };
    const std::string double_spaced = left + spacing(2, 0);
    const std::size_t codes_at = 16 + 10 + 10; // the prefix, the index header and one entry
    const std::string body = "one\x0Atwo";
    const struct {
        const char* what;
        std::string wp;
        std::vector<std::pair<std::size_t, unsigned>> commands;
    } cases[] = {
        {"justification off",
         WpFileWithPackets(IndexEntry(3, left.size(), codes_at), left, body),
         {}},
        {"centred after other codes",
         WpFileWithPackets(IndexEntry(3, margins.size() + font.size() + centred.size(), codes_at),
                           margins + font + centred, body),
         {{0, Centre}}},
        {"the body's own code wins for what follows it",
         WpFileWithPackets(IndexEntry(3, left.size(), codes_at), left, "one\x0A" + centred + "two"),
         {{1, Centre}}},
        {"double spacing",
         WpFileWithPackets(IndexEntry(3, double_spaced.size(), codes_at), double_spaced, body),
         {{0, Double}}},
        {"spacing in the text: one and a half lines are one, three are three, then one again",
         WpFileWithPackets(IndexEntry(3, left.size(), codes_at), left,
                           spacing(1, '\x80') + "one\x0A" + spacing(3, 0) + "two\x0A" +
                               spacing(1, 0) + "three"),
         {{1, Triple}, {2, Single}}},
        {"other packets only: full justification, WordPerfect's default",
         WpFileWithPackets(IndexEntry(7, left.size(), codes_at), left, body),
         {{0, Justify}}},
        {"an index pointing behind itself is passed over",
         WpFileWithPackets(IndexEntry(3, left.size(), 4), left, body),
         {{0, Justify}}},
        {"initial codes cut short end where they stop reading as codes",
         WpFileWithPackets(IndexEntry(3, left.size() - 3, codes_at), left, body),
         {{0, Justify}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        awp_walk walk = WalkWrittenAwp(Convert(conv::wp_to_awp, c.wp), awp_rules::formatted);
        ASSERT_EQ(walk.fault, "");
        ASSERT_GE(walk.paragraphs.size(), 2u);
        EXPECT_EQ(walk.paragraphs[0], "one");
        EXPECT_EQ(walk.paragraphs[1], "two");
        EXPECT_EQ(walk.commands, c.commands);
    }

    // The document libwpd reads is the one converted; on the way back to
    // WordPerfect it stays left-aligned.
    scratch_dir dir;
    WriteFile(dir / "in.wp", cases[0].wp);
    EXPECT_EQ(WpdText(dir / "in.wp"), "one\ntwo\n");
    RunOn(Wp2awp, dir / "in.wp", dir, "out.awp");
    RunOn(Awp2wp, dir / "out.awp", dir, "back.wp");
    const std::string html = WpdHtml(dir / "back.wp");
    EXPECT_NE(html.find("two"), std::string::npos) << html;
    EXPECT_EQ(html.find("text-align:justify"), std::string::npos) << html;
}

// The reader takes codes where they lie in its buffer and reads those that
// cross its end byte by byte: each kind of code at every place across the
// end reads as it does anywhere else, and a damaged one is found at its
// offset.
TEST(WpToGwp, CodesAcrossTheEndOfTheReadBufferReadAsAnywhere) {
    const struct {
        std::string code, shown; // shown "\t": the blanks to the next stop of 8
    } cases[] = {
        {Bold_on, ""},
        {Left_tab, "\t"},
        {"\x0D", " "}, // soft return
        {"\xA9", "-"}, // hard hyphen
        {std::string("\xC0x\0\xC0", 4), "x"},
        {Variable(0xD1, 0x01, std::string(30, 'z')), ""},
        {Variable(0xD0, 0x06, std::string("\x01\x00", 2)), ""},
    };
    const std::size_t end = conv::reader::Buffer_size - wp::Prefix_size; // of the text
    for (const auto& c : cases)
        for (std::size_t before = end - c.code.size() - 1; before <= end + 1; ++before) {
            SCOPED_TRACE(testing::Message() << c.shown << " after " << before);
            std::string text(before, 'a');
            std::string shown = c.shown == "\t" ? std::string(8 - before % 8, ' ') : c.shown;
            EXPECT_EQ(Convert(conv::wp_to_gwp, WpFile(text + c.code + "b\n")),
                      text + shown + "b\r");
            if (c.code.size() < 3) continue;
            // The same code with its closing byte wrong.
            std::string bad = c.code;
            bad.back() = 'q';
            conv::result r;
            Convert(conv::wp_to_gwp, WpFile(text + bad + "b\n"), nullptr, &r);
            EXPECT_EQ(r.code, conv::status::wp_bad_code);
            EXPECT_EQ(r.offset, wp::Prefix_size + before);
        }
}

TEST(WpToAwp, WordPerfect50IsReadToo) {
    awp_walk walk =
        WalkWrittenAwp(Convert(conv::wp_to_awp, WpFile("five oh", 0)), awp_rules::formatted);
    EXPECT_EQ(walk.paragraphs, std::vector<std::string>{"five oh"});
}

TEST(WpConverters, DamagedDocumentsAreRefusedAndLeaveNoTarget) {
    const std::string tika = ReadFile(DosSamplePath("tika-test51.wp"));
    std::string wrong_tail = tika;
    wrong_tail[8324 + 13] = '\x07'; // the first code's closing length
    std::string wp6 = tika, locked = tika, far = tika;
    wp6[10] = 2;
    locked[12] = '\x5A';
    far[6] = '\x7F';
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"cut inside a code", tika.substr(0, 8324 + 9), "damaged file: cut off inside"},
        {"a code that does not close", wrong_tail, "does not end as it begins"},
        {"cut inside the prefix", tika.substr(0, 10), "shorter than the WordPerfect prefix"},
        {"text beginning past the end", far, "damaged file: its text is said to begin"},
        {"WordPerfect 6", wp6, "a WordPerfect 6 (or later) document, which is not read"},
        {"a password", locked, "locked with a password"},
        {"plain text", "Just some text\r\n", "not a WordPerfect file"},
        {"an AppleWorks file", ReadSample("aw51test.awp"), "not a WordPerfect file"},
    };
    for (const auto& c : cases) {
        for (const char* program : {Wp2awp, Wp2gwp}) {
            SCOPED_TRACE(std::string(c.what) + " to " + program);
            scratch_dir dir;
            WriteFile(dir / "in.wp", c.bytes);
            run_result r =
                RunProgram(program, {(dir / "in.wp").string(), (dir / "out.awp").string()});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(dir.names(), std::vector<std::string>{"in.wp"});
        }
    }
}

// WordPerfect 4.2 ---------------------------------------------------------------

// WordPerfect 4.2 documents as the format lays them out: no prefix, text and
// codes from the first byte; codes of several bytes closed by their own byte.
namespace wp42 {
const std::string Bold_on("\x9D"), Bold_off("\x9C"), Underline_on("\x94"), Underline_off("\x95");
const std::string Justify_off("\x82"); // right justification off: left-aligned
std::string Centred(std::string_view line) {
    return std::string("\xC3\x00\x00\x00\xC3", 5) + std::string(line) + "\x83";
}
std::string Flush_right(std::string_view line) {
    return std::string("\xC4\x00\x00\x00\xC4", 5) + std::string(line) + "\x84";
}
const std::string Indent("\xCC\x05\x00\xCC", 4);
const std::string Tab_stops = "\xC9" + std::string(40, '\x05') + "\xC9";
std::string Header(std::string_view text) {
    return "\xD1\x01" + std::string(text) + "\xD1";
}
std::string Extended(unsigned char c) {
    return std::string{'\xE1', static_cast<char>(c), '\xE1'};
}
} // namespace wp42

TEST(Wp42, DocumentReadByLibwpdGivesTheSameWordsEveryWay) {
    const std::string doc = wp42::Tab_stops + wp42::Justify_off + wp42::Centred("Annual Report") +
                            "\x0A\x0A" + wp42::Bold_on + "Sales" + wp42::Bold_off +
                            " rose by\x0Dtwelve per cent, " + wp42::Underline_on + "again" +
                            wp42::Underline_off + ".\x0A" + wp42::Flush_right("June 1988") +
                            "\x0A\x09Region\x09North " + wp42::Indent + "South\x0A\x0CPage two\x0A";
    scratch_dir dir;
    WriteFile(dir / "in.wp", doc);
    std::vector<std::string> words = Words(WpdText(dir / "in.wp"));
    EXPECT_EQ(words, (std::vector<std::string>{"Annual", "Report", "Sales", "rose", "by", "twelve",
                                               "per", "cent,", "again.", "June", "1988", "Region",
                                               "North", "South", "Page", "two"}));
    std::string awp = RunOn(Wp2awp, dir / "in.wp", dir, "out.awp");
    awp_walk walk = WalkWrittenAwp(awp, awp_rules::formatted);
    ASSERT_EQ(walk.fault, "");
    EXPECT_EQ(Words(RunOn(Awp2txt, dir / "out.awp", dir, "back.txt")), words);
    EXPECT_EQ(Words(RunOn(Wp2gwp, dir / "in.wp", dir, "out.gwp")), words);
    // The title centred, then left again; bold and underline where they were,
    // the page break a new page.
    const unsigned Unjustify = 0xE0, Centre = 0xE1, New_page = 0xE9;
    EXPECT_EQ(walk.commands, (std::vector<std::pair<std::size_t, unsigned>>{
                                 {0, Centre}, {1, Unjustify}, {5, New_page}}));
    ASSERT_EQ(walk.raw_paragraphs.size(), 6u);
    EXPECT_EQ(walk.raw_paragraphs[2], "\x01Sales\x02 rose by twelve per cent, \x07"
                                      "again\x08.");
}

TEST(Wp42, RulesOfTheAppleWorksFile) {
    const unsigned Justify = 0xDF;
    const wp_case cases[] = {
        {"hard returns end paragraphs, soft returns are blanks, right justification (4.2's "
         "default) to begin with",
         "one\x0Dtwo\x0A\x0Athree" + wp42::Bold_on,
         {"one two", "", "three"},
         {{0, Justify}}},
        {"a flush right line left-aligned, as AppleWorks before 3.0 has no right justification",
         wp42::Justify_off + wp42::Flush_right("right") + "\x0Anext",
         {"right", "next"},
         {}},
        {"centre and flush right codes within a line are tabs",
         wp42::Justify_off + "a" + wp42::Centred("b") + "c" + wp42::Flush_right("d"),
         {"a       bc      d"},
         {}},
        {"hard space, hyphens and a hard return with a soft page",
         wp42::Justify_off + "a\xA0"
                             "b\xA9"
                             "c\xAC"
                             "d\x8C"
                             "e",
         {"a b-cd", "e"},
         {}},
        {"extended characters: ASCII ones kept, the PC's own replaced",
         wp42::Justify_off + "caf" + wp42::Extended(0x82) + wp42::Extended('!'),
         {"caf?!"},
         {},
         1},
        {"tab stops, headers and footnotes skipped whole",
         wp42::Justify_off + wp42::Tab_stops + "x" + wp42::Header("header text") + "y" +
             "\xD2"
             "footnote\xD2",
         {"xy"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        conv::doc_census census;
        awp_walk walk =
            WalkWrittenAwp(Convert(conv::wp_to_awp, c.text, &census), awp_rules::formatted);
        ASSERT_EQ(walk.fault, "");
        EXPECT_EQ(walk.paragraphs, c.paragraphs);
        EXPECT_EQ(walk.commands, c.commands);
        EXPECT_EQ(census.replaced, c.replaced);
    }
    // Superscript and subscript raise or lower the one character after them.
    awp_walk walk =
        WalkWrittenAwp(Convert(conv::wp_to_awp, wp42::Justify_off + "E=mc\xBC" + "2 H\xBD" + "2O"),
                       awp_rules::formatted);
    EXPECT_EQ(walk.raw_paragraphs, std::vector<std::string>{"E=mc\x03"
                                                            "2\x04 H\x05"
                                                            "2\x06O"});
}

TEST(Wp42, WhatIsNotReadIsRefusedByName) {
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"a 4.2 document with a password", "\xFE\xFF\x61\x61\x12\x34scrambled",
         "a WordPerfect 4.2 document locked with a password, which is not read"},
        {"cut inside a code", wp42::Tab_stops + "text" + wp42::Tab_stops.substr(0, 20),
         "damaged file: cut off inside function code $C9 at offset 46"},
        {"a code closed too early", wp42::Tab_stops + "\xC3\x00\xC3 text\x83"s,
         "damaged file: function code $C3 at offset 42 does not end as it begins"},
        {"a byte 4.2 never writes", wp42::Tab_stops + "a\xFF",
         "damaged file: byte $FF at offset 43, which a WordPerfect 4.2 document never holds"},
        {"a fault before any code of several bytes", wp42::Bold_on + "a\xFF",
         "not a WordPerfect file"},
        {"text without one code", "no codes at all\x0A", "not a WordPerfect file"},
        {"a Macintosh document", WpFile("mac").replace(9, 1, "\x2C"),
         "a WordPerfect for the Macintosh document, which is not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        WriteFile(dir / "in.wp", c.bytes);
        run_result r = RunProgram(Wp2awp, {(dir / "in.wp").string(), (dir / "out.awp").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.wp"});
    }
}

// txt2gwp -----------------------------------------------------------------------

TEST(TextToAppleText, CrLineEndsAnd7BitBytes) {
    conv::doc_census census;
    EXPECT_EQ(Convert(conv::text_to_gwp, "a\tb\r\nc\n\r\nna\xC3\xAFve\x01", &census),
              "a       b\rc\r\rna?ve?\r");
    EXPECT_EQ(census.replaced, 2u);
    // And back through gwp2txt: the same lines with CR LF.
    EXPECT_EQ(Convert(conv::gwp_to_text, Convert(conv::text_to_gwp, "one\r\ntwo\r\n")),
              "one\r\ntwo\r\n");
}

TEST(WordProcessorConverters, ProgramsRefuseDamagedInputsAndLeaveNoTarget) {
    const struct {
        const char* program;
        std::string bytes;
        const char* says;
    } cases[] = {
        {Awp2wp, ReadSample("aw51test.awp").substr(0, 700), "damaged file"},
        {Awp2wp, "plain text, no AppleWorks file", "not an AppleWorks word processor file"},
        {Gwp2txt, ReadSample("aw30test.awp"), "not a plain text file"},
        {Gwp2wp, std::string(300, '\x1B'), "not a plain text file"},
        // The figures: 139 codes among 501 letters.
        {Gwp2txt, std::string(139, '\x01') + std::string(501, 'x'),
         "not a plain text file (139 of its 640 bytes are control codes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        scratch_dir dir;
        WriteFile(dir / "in", c.bytes);
        WriteFile(dir / "out", "old target\r\n");
        run_result r = RunProgram(c.program, {"-f", (dir / "in").string(), (dir / "out").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in", "out"}));
        EXPECT_EQ(ReadFile(dir / "out"), "old target\r\n");
    }
}

// A binary file sent through a 7-bit text transfer keeps its length but
// loses bit 7 of every byte: the cause is named, not only the damage it left.
TEST(SevenBitTransfer, NamedForDocumentsAndSheets) {
    const struct {
        const char* program;
        const char* sample;
    } cases[] = {
        {Awp2txt, "aw30test.awp"},
        {Awp2txt, "aw51test.awp"},
        {Awp2wp, "aw51test.awp"},
        {ASP2WK1_PATH, "mathquiz.asp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.sample);
        std::string bytes = ReadSample(c.sample);
        for (char& b : bytes)
            b = static_cast<char>(b & 0x7F);
        scratch_dir dir;
        WriteFile(dir / "in", bytes);
        run_result r = RunProgram(c.program, {(dir / "in").string(), (dir / "out").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(conv::Seven_bit_text), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in"});
    }
    // Damage of another kind in a file that never had bit 7 is not blamed on a transfer.
    std::string cut = ReadSample("aw51test.awp").substr(0, 700);
    for (char& b : cut)
        b = static_cast<char>(b & 0x7F);
    conv::memory_source in(cut);
    conv::string_sink out;
    EXPECT_EQ(conv::awp_to_text(in, out).code, conv::status::bad_record);
}

TEST(WordProcessorConverters, ProgramsReportReplacedCharacters) {
    scratch_dir dir;
    WriteFile(dir / "in.txt", "caf\xC3\xA9\r\n");
    run_result r = RunProgram(Txt2gwp, {(dir / "in.txt").string(), (dir / "out.gwp").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "txt2gwp: 1 character outside printable ASCII replaced by '?'\n");
    EXPECT_EQ(ReadFile(dir / "out.gwp"), "caf?\r");
}

} // namespace
