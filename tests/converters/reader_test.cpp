// SPDX-License-Identifier: MIT
// awp2txt's reading: the two real samples (CiderPress II test data,
// faddenSoft, CC BY 4.0) and small built files for each rule of the text.
#include <gtest/gtest.h>

#include "conversions/convert_awp.h"
#include "support.h"

using namespace convtest;

namespace {

std::string ToText(const std::string& awp, conv::result* r = nullptr,
                   conv::awp_census* census = nullptr) {
    conv::memory_source in(awp);
    conv::string_sink out;
    conv::result got = conv::awp_to_text(in, out, census);
    if (r) {
        *r = got;
    } else {
        EXPECT_TRUE(got.ok()) << "status " << static_cast<int>(got.code) << " at " << got.offset;
    }
    return out.bytes;
}

std::string Repeat(std::string_view s, int n) {
    std::string r;
    while (n-- > 0)
        r += s;
    return r;
}

struct sample_case {
    const char* file;
    std::uint64_t text_records, return_records, command_records;
    std::vector<std::string> lines; // the non-empty lines, in order
};

// Read off the samples' bytes by hand: a paragraph is its records joined,
// centred and right-justified lines stand at their column less the 1" margin.
const sample_case samples[] = {
    {"aw30test.awp",
     41,
     13,
     19,
     {
         "This is an AppleWorks v3.0 word processor file.  It uses the default margins (1.0 "
         "inches right and left, 10 characters per inch).",
         "Here are some of the things that AW3.0 can do:",
         std::string(23, ' ') + "Centered Text",
         std::string(39, ' ') + "Right justified text.",
         "Plain old unjustified text.",
         "Some font changes: superscript and subscript work, as does boldface, and you can "
         "underline text too.",
         "Embedded \"special character\" codes are shown, in blue text.  For example, today's "
         "date is July 4, 1989, and the time is 2:05 PM.", // as printed then
         "Margin changes are supported.",
         "Left margin set to two inches, right margin set to 2.5 inches.  Not much text on the "
         "screen.",
         "Left margin set to 0.0, right margin set to 0.0.  You get a lot more on screen this "
         "way.",
         "Here's 80 columns:",
         Repeat("0123456789", 8),
         "Back to default (1.0 inches each).",
         "Tabs?     tab  tab  tab  tab  tab       doubletab.",
         "Some modes are not yet supported.",
         "but may be in a future release.",
         "down to 8 chars per inch",
         "up to 12 chars per inch",
         "back to 10 chars per inch",
         "The page number is now 20.",
         "This is full-justified text.  Doesn't show up in CiderPress window or WordPad, but it "
         "works in Microsoft Word.",
         "No man is an island, entire of itself; every man is a piece of the Continent, a part "
         "of the main.  If a clod be washed away by the sea, Europe is the less, as well as if "
         "a promontory were, as well as if a manor of thy friends or of thine own were.  Any "
         "man's death diminishes me, because I am involved in Mankind; and therefore never "
         "send to know for whom the bell tolls, it tolls for thee.",
         "This paragraph is indented by 8 characters.  The indentation level applies to all "
         "lines after the first.  It's really more of an \"outdent\" than an indent.",
         "Back to zero indent.",
     }},
    {"aw51test.awp",
     15,
     7,
     0,
     {
         "This is a test of some AW5.1 features.",
         "MouseText characters:",
         "* * * * * * * * * * * * * * * *",
         "* * * * * * * * * * * * * * * *",
         "Inverse characters:",
         " !\"#$%&'()*+,-./ 0123456789:;<=>?",
         "@ABCDEFGHIJKLMNO PQRSTUVWXYZ[\\]^_",
         "`abcdefghijklmno pqrstuvwxyz{|}~",
         "And now a test of Inverse Text, mixed with other like bold and underline.  Here's a "
         "long stretch of text that crosses multiple lines with the current ruler settings.  "
         "This seems to be folding lines a little strangely.",
         "How about ********* in the middle?",
         "Inverse with current page embedded?  Normally: .",
     }},
};

TEST(AwpReader, SamplesGiveEveryParagraphInOrderAsPlainAscii) {
    fixed_print_time at;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        std::string awp = ReadSample(s.file);
        conv::awp_census census;
        conv::result r;
        std::string text = ToText(awp, &r, &census);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(census.text_records, s.text_records);
        EXPECT_EQ(census.return_records, s.return_records);
        EXPECT_EQ(census.command_records, s.command_records);
        EXPECT_EQ(census.end_offset, awp.size());
        for (unsigned char c : text)
            ASSERT_TRUE((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n') << int(c);
        std::vector<std::string> lines = DosLines(text), filled;
        std::size_t empty = 0;
        for (auto& l : lines) {
            if (l.empty())
                ++empty;
            else
                filled.push_back(l);
        }
        EXPECT_EQ(filled, s.lines);
        EXPECT_EQ(empty, s.return_records); // one empty line per carriage-return record
    }
}

struct text_case {
    const char* what;
    std::string awp;
    std::string text;
};

TEST(AwpReader, RulesOfThePlainText) {
    const text_case cases[] = {
        {"records of a paragraph are joined",
         awp_builder().text("Hello ", false).text("world").end(), "Hello world\r\n"},
        {"an empty line closes an unfinished paragraph",
         awp_builder().text("cut ", false).empty_line().text("on").end(), "cut \r\n\r\non\r\n"},
        {"a paragraph open at the end is ended", awp_builder().text("open", false).end(),
         "open\r\n"},
        {"new page gives a form feed", awp_builder().text("One").command(0xE9).text("Two").end(),
         "One\r\n\fTwo\r\n"},
        {"a computed page break inside a paragraph is no break",
         awp_builder().text("a ", false).command(0xF6, 2).text("b").end(), "a b\r\n"},
        {"formatting and page number codes are dropped; the print date and time are those "
         "of the conversion",
         awp_builder()
             .text("\x01"
                   "bold\x02 \x07u\x08 \x0e \x0f\x09#\x03x\x04\x05y\x06")
             .end(),
         "bold u July 4, 1989 2:05 PM#xy\r\n"},
        {"sticky space, tab and tab fill are blanks",
         awp_builder()
             .text("a\x0b"
                   "b\x16\x17\x17"
                   "c")
             .end(),
         "a b   c\r\n"},
        {"inverse characters become plain, MouseText and DEL the stand-in",
         awp_builder().text("\x88\xE9\xA0\xB1\xC4\x7F\xFF").end(), "Hi 1***\r\n"},
        {"a tab ruler record is no text",
         awp_builder().text(std::string(80, '='), true, 0xFF).text("x").end(), "x\r\n"},
        {"centred lines stand where they were, each on its own",
         awp_builder()
             .command(0xE1)
             .text("first line ", false, 25)
             .text("second", true, 27)
             .command(0xE0)
             .text("left", true, 0)
             .end(),
         std::string(25, ' ') + "first line\r\n" + std::string(27, ' ') + "second\r\nleft\r\n"},
        {"right-justified lines are measured from the left margin",
         awp_builder(0, 0)
             .command(0xD7)
             .text("R", true, 69)
             .command(0xDF)
             .text("J", true, 10)
             .end(),
         std::string(59, ' ') + "R\r\nJ\r\n"},
        {"a margin change moves the base of centred lines",
         awp_builder().command(0xD9, 20).command(0xE1).text("M", true, 30).end(),
         std::string(20, ' ') + "M\r\n"},
        {"a 3.0 file skips the word after the header", awp_builder(30).text("three").end(),
         "three\r\n"},
        {"what follows the end mark is not read",
         awp_builder().text("t").end() + std::string("\xFF\x01\x02\x00zz\xFF\x02\x00\xFF", 10),
         "t\r\n"},
        {"an empty document", awp_builder().end(), ""},
    };
    fixed_print_time at;
    for (const auto& c : cases)
        EXPECT_EQ(ToText(c.awp), c.text) << c.what;
}

TEST(AwpReader, RefusesEveryTruncationOfTheSamples) {
    for (const char* name : {"aw30test.awp", "aw51test.awp"}) {
        std::string awp = ReadSample(name);
        for (std::size_t n = 0; n < awp.size(); ++n) {
            conv::memory_source in(awp.data(), n);
            conv::result r = conv::walk_awp(in);
            ASSERT_FALSE(r.ok()) << name << " cut to " << n;
            if (n < 300) {
                EXPECT_EQ(r.code, conv::status::too_short);
            } else {
                EXPECT_TRUE(r.code == conv::status::cut_record ||
                            r.code == conv::status::no_end_marker)
                    << name << " cut to " << n;
            }
        }
    }
}

struct damage_case {
    const char* what;
    std::string bytes;
    conv::status code;
    std::uint64_t offset;
};

std::string Patched(std::string bytes, std::size_t at, unsigned char value) {
    bytes.at(at) = static_cast<char>(value);
    return bytes;
}

TEST(AwpReader, RefusesWhatIsNotAnIntactWordProcessorFile) {
    std::string aw51 = ReadSample("aw51test.awp");
    std::string aw30 = ReadSample("aw30test.awp");
    // aw51's first record starts right at 300 (kind byte 301); aw30's first
    // after the 2-byte 3.0 word, so its kind byte is 303.
    const damage_case cases[] = {
        {"empty file", "", conv::status::too_short, 0},
        {"plain text", Repeat("Dear friend, this is plain text.\r\n", 20), conv::status::no_magic,
         4},
        {"kind byte $01", Patched(aw51, 301, 0x01), conv::status::bad_record, 301},
        {"kind byte $CF", Patched(aw30, 303, 0xCF), conv::status::bad_record, 303},
        {"kind byte $FF without $FF before it", Patched(aw51, 301, 0xFF), conv::status::bad_record,
         301},
        {"a text record too short for its own count byte", awp_builder().command(0x00, 1).end(),
         conv::status::bad_record, 300},
        {"a text record running past the end", awp_builder().text("abc").bytes.substr(0, 305),
         conv::status::cut_record, 305},
        {"the last record longer than what is left", Patched(aw51, 863, 0x40),
         conv::status::cut_record, aw51.size()},
        {"no end mark", awp_builder().text("abc").bytes, conv::status::no_end_marker, 307},
        {"unknown version byte", Patched(aw51, 183, 5), conv::status::bad_version, 183},
    };
    for (const auto& c : cases) {
        conv::memory_source in(c.bytes);
        conv::string_sink out;
        conv::result r = conv::awp_to_text(in, out);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.offset, c.offset) << c.what;
        char message[200];
        conv::describe(r, message, sizeof message);
        EXPECT_NE(std::string(message).find(c.code == conv::status::no_magic ||
                                                    c.code == conv::status::too_short ||
                                                    c.code == conv::status::bad_version
                                                ? "not an AppleWorks"
                                                : "damaged"),
                  std::string::npos)
            << c.what << ": " << message;
    }
}

} // namespace
