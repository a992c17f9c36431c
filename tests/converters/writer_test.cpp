// SPDX-License-Identifier: MIT
// txt2awp's writing: every file passes a strict walk of its records, and
// awp2txt gives the text back.
#include <gtest/gtest.h>
#include <random>

#include "conversions/convert_awp.h"
#include "support.h"

using namespace convtest;

namespace {

std::string ToAwp(const std::string& text, conv::text_census* census = nullptr) {
    conv::memory_source in(text);
    conv::string_sink out;
    EXPECT_TRUE(conv::text_to_awp(in, out, census).ok());
    return out.bytes;
}

std::string ToText(const std::string& awp) {
    conv::memory_source in(awp);
    conv::string_sink out;
    conv::result r = conv::awp_to_text(in, out);
    EXPECT_TRUE(r.ok()) << "status " << static_cast<int>(r.code) << " at " << r.offset;
    return out.bytes;
}

// What the round trip must give: CR LF ends, a last line end, tabs as
// blanks to the next multiple of 8. Only for printable ASCII input.
std::string Expected(const std::string& text) {
    std::string out, line;
    bool pending = false;
    auto end_line = [&] {
        out += line + "\r\n";
        line.clear();
        pending = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_line();
        } else if (c == '\t') {
            do
                line += ' ';
            while (line.size() % 8 != 0);
            pending = true;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending) end_line();
    return out;
}

std::string Words(int count, const char* word = "word") {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += (i ? " " : "") + std::string(word) + std::to_string(i);
    return s;
}

TEST(AwpWriter, TextsOfEveryShapeComeBack) {
    const std::string shapes[] = {
        "",
        "One line without an end",
        "CR LF lines\r\nsecond\r\n",
        "LF only\nlines\n\n\nwith empties\n",
        "CR only\rlines\r\rend\r",
        "mixed\r\nends\nin\rone\n\rfile",
        "\n\n\n",
        std::string(60, 'x') + "\n" + std::string(61, 'y') + "\n" + std::string(59, 'z') + " \n",
        std::string(200, 'L') + "\n",
        "Trailing blanks stay   \n   and leading ones too\n    \n",
        Words(300) + "\r\n" + Words(40, "a") + "\r\n",
        "a\tb\tc\n\ttab first\n1234567\tx\n12345678\ty\nlast tab\t\n",
        std::string(59, 'w') + "  two blanks straddle the edge\n",
    };
    for (const auto& text : shapes) {
        SCOPED_TRACE(text.substr(0, 40));
        std::string awp = ToAwp(text);
        awp_walk walk = WalkWrittenAwp(awp);
        ASSERT_EQ(walk.fault, "");
        EXPECT_EQ(ToText(awp), Expected(text));
    }
}

struct wrap_case {
    std::string text;
    std::vector<std::size_t> records; // lengths; 0 is an empty line
};

TEST(AwpWriter, WrapsAtBlanksIntoLinesOfAtMostSixty) {
    const wrap_case cases[] = {
        {std::string(60, 'a'), {60}},
        {std::string(61, 'a'), {60, 1}},
        {std::string(121, 'a'), {60, 60, 1}},
        {std::string(50, 'a') + " " + std::string(20, 'b'), {51, 20}},
        {std::string(59, 'a') + " b", {60, 1}},
        {std::string(60, 'a') + " b", {60, 2}},
        {std::string(30, 'a') + " " + std::string(29, 'b') + " c", {31, 31}},
        {"\n\nx", {0, 0, 1}},
    };
    for (const auto& c : cases) {
        awp_walk walk = WalkWrittenAwp(ToAwp(c.text));
        ASSERT_EQ(walk.fault, "");
        EXPECT_EQ(walk.record_lengths, c.records) << c.text;
    }
    // A wrapped line ends with its blank, so the records join to the paragraph.
    awp_walk walk = WalkWrittenAwp(ToAwp(Words(100)));
    ASSERT_EQ(walk.paragraphs, std::vector<std::string>{Words(100)});
    std::string awp = ToAwp(Words(100));
    for (std::size_t at = 300; static_cast<unsigned char>(awp[at]) != 0xFF;) {
        std::size_t n = static_cast<unsigned char>(awp[at]);
        bool last = static_cast<unsigned char>(awp[at + 3]) & 0x80;
        if (!last) {
            EXPECT_EQ(awp[at + 1 + n], ' ') << "record at " << at;
        }
        at += 2 + n;
    }
}

TEST(AwpWriter, RandomTextsPassTheWalkAndComeBack) {
    const char alphabet[] = "abcdefghij KLMNOP .,;!?~ \t\t\r\n\n";
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
        std::string text(std::uniform_int_distribution<int>(0, 3000)(rng), ' ');
        for (char& c : text)
            c = alphabet[pick(rng)];
        // Long lines without blanks too.
        if (seed % 4 == 0) text += std::string(seed * 10, 'q');
        std::string awp = ToAwp(text);
        awp_walk walk = WalkWrittenAwp(awp);
        ASSERT_EQ(walk.fault, "") << "seed " << seed;
        ASSERT_EQ(ToText(awp), Expected(text)) << "seed " << seed;
    }
}

struct replace_case {
    std::string text;
    std::string back; // the paragraph as awp2txt gives it
    std::uint64_t replaced;
};

TEST(AwpWriter, ReplacesAndCountsWhatIsNotPrintableAscii) {
    using namespace std::string_literals;
    const replace_case cases[] = {
        {"caf\xC3\xA9", "caf?", 1},     // one UTF-8 character, one stand-in
        {"\xE2\x82\xAC 5", "? 5", 1},   // three bytes, one character
        {"\xF0\x9F\x98\x80!", "?!", 1}, // four bytes
        {"\xFF\xFE"
         "ab",
         "??ab", 2}, // bytes that start nothing
        {"\xC3"
         "A",
         "?A", 1},              // a sequence cut short keeps what follows
        {"end\xC3", "end?", 1}, // and one cut by the end of the file
        {"\xA9\xA9", "??", 2},  // lone continuation bytes
        {"a\x01"
         "b\x7F"
         "c\x1B",
         "a?b?c?", 3},
        {"nul\0here"s, "nul?here", 1},
        {"form\ffeed", "form?feed", 1},
        {"plain", "plain", 0},
    };
    for (const auto& c : cases) {
        conv::text_census census;
        std::string awp = ToAwp(c.text, &census);
        EXPECT_EQ(census.replaced, c.replaced) << c.back;
        awp_walk walk = WalkWrittenAwp(awp);
        ASSERT_EQ(walk.fault, "");
        EXPECT_EQ(walk.paragraphs, std::vector<std::string>{c.back});
    }
}

TEST(AwpWriter, AnEmptyTextIsAnEmptyDocument) {
    std::string awp = ToAwp("");
    EXPECT_EQ(awp.size(), 302u);
    EXPECT_EQ(WalkWrittenAwp(awp).fault, "");
    EXPECT_TRUE(WalkWrittenAwp(awp).paragraphs.empty());
}

} // namespace

namespace {

// A disk that fills up after `room` bytes.
class full_disk final : public conv::byte_sink {
  public:
    explicit full_disk(std::size_t room) : room_(room) {}
    bool write(const unsigned char*, std::size_t size) override {
        if (size > room_) return false;
        room_ -= size;
        return true;
    }

  private:
    std::size_t room_;
};

TEST(AwpWriter, AFullDiskIsAFailureInBothDirections) {
    std::string text(200000, 'x');
    conv::memory_source in(text);
    full_disk disk(100000);
    EXPECT_EQ(conv::text_to_awp(in, disk).code, conv::status::write_failed);

    std::string awp = ToAwp(text);
    conv::memory_source awp_in(awp);
    full_disk small(1000);
    EXPECT_EQ(conv::awp_to_text(awp_in, small).code, conv::status::write_failed);
}

} // namespace
