// SPDX-License-Identifier: MIT
// The key decoder: byte sequences of the common terminal families to PC
// keys, whole and split across reads, with the Esc timeout driven by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/tty/keydecode.h"

namespace {

using pc::tty::decode_status;
using pc::tty::Extended;
using pc::tty::key_decoder;

constexpr int ext(int scan) {
    return Extended + scan;
}

// Keys decoded from `bytes` pushed at time 0, taken at time 0 and then once
// the Esc timeout is over. With `split`, the bytes come one read at a time.
std::vector<int> decode(key_decoder& d, const std::string& bytes, bool split = false) {
    std::vector<int> keys;
    auto take = [&](std::int64_t now) {
        for (;;) {
            pc::tty::decoded r = d.next(now);
            if (r.status != decode_status::key) return;
            keys.push_back(r.key);
        }
    };
    if (split) {
        for (char c : bytes) {
            d.push(std::string_view(&c, 1), 0);
            take(0);
        }
    } else {
        d.push(bytes, 0);
        take(0);
    }
    take(1000);
    return keys;
}

std::vector<int> decode(const std::string& bytes, bool split = false) {
    key_decoder d;
    return decode(d, bytes, split);
}

struct key_case {
    const char* family;
    std::string bytes;
    std::vector<int> keys;
};

// Sequences the terminals send without any terminfo help: the generic parser
// alone must understand them.
const key_case generic_cases[] = {
    {"xterm", "\x1bOP", {ext(59)}},
    {"xterm", "\x1bOS", {ext(62)}},
    {"xterm", "\x1b[15~", {ext(63)}},
    {"xterm", "\x1b[21~", {ext(68)}},
    {"xterm", "\x1b[1;2P", {ext(84)}},   // Shift-F1
    {"xterm", "\x1b[1;5Q", {ext(95)}},   // Ctrl-F2
    {"xterm", "\x1b[1;3S", {ext(107)}},  // Alt-F4
    {"xterm", "\x1b[17;3~", {ext(109)}}, // Alt-F6
    {"xterm", "\x1b[20;2~", {ext(92)}},  // Shift-F9
    {"xterm", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
    {"xterm", "\x1bOA\x1bOH\x1bOF", {ext(72), ext(71), ext(79)}},
    {"xterm", "\x1b[1;5D", {ext(75)}},
    {"xterm", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
    {"linux", "\x1b[[A\x1b[[E", {ext(59), ext(63)}},
    {"linux", "\x1b[1~\x1b[4~", {ext(71), ext(79)}},
    {"linux", "\x1b[25~\x1b[34~", {ext(84), ext(91)}}, // Shift-F1, Shift-F8 (F13, F20)
    {"rxvt", "\x1b[11~\x1b[14~", {ext(59), ext(62)}},
    {"rxvt", "\x1b[7~\x1b[8~", {ext(71), ext(79)}},
    {"rxvt", "\x1b[11^", {ext(94)}}, // Ctrl-F1
    {"rxvt", "\x1b[a\x1bOd", {ext(72), ext(75)}},
    {"rxvt", "\x1b[2$", {ext(82)}}, // Shift-Ins
    {"konsole", "\x1bO2P\x1bO5R", {ext(84), ext(96)}},
    {"tmux", "\x1b[1~\x1b[4~\x1bOP", {ext(71), ext(79), ext(59)}},
    {"kitty", "\x1b[97u\x1b[97;2u\x1b[97;5u", {'a', 'A', 1}},
    {"kitty", "\x1b[97;2;65u", {'A'}},
    {"kitty", "\x1b[27u", {27}},
    {"kitty", "\x1b[13u\x1b[9u\x1b[127u\x1b[9;2u", {13, 9, 8, ext(15)}},
    {"kitty", "\x1b[233u", {0x82}},                 // é
    {"kitty", "\x1b[1;1:3A\x1b[1;1:2A", {ext(72)}}, // a release, then a repeat
    {"kitty", "\x1b[P\x1b[15;3~", {ext(59), ext(108)}},
    {"kitty", "\x1b[57419u\x1b[57399u", {ext(72), '0'}},
    {"xterm modifyOtherKeys", "\x1b[27;5;106~", {10}},
};

TEST(KeyDecoder, SequencesOfEachFamilyWholeAndSplit) {
    for (const key_case& c : generic_cases) {
        EXPECT_EQ(decode(c.bytes), c.keys)
            << c.family << " whole: " << testing::PrintToString(c.bytes);
        EXPECT_EQ(decode(c.bytes, true), c.keys)
            << c.family << " split: " << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, OrdinaryKeys) {
    EXPECT_EQ(decode("aZ9 "), (std::vector<int>{'a', 'Z', '9', ' '}));
    EXPECT_EQ(decode("\r\t\x7f\x08"), (std::vector<int>{13, 9, 8, 8}));
    EXPECT_EQ(decode("\x01\x0f\x15\x1a\x03\x13"), (std::vector<int>{1, 15, 21, 26, 3, 19}));
    EXPECT_EQ(decode(std::string("\0a", 2)), (std::vector<int>{'a'}));
}

TEST(KeyDecoder, LoneEscSettlesOnlyWhenItsTimeIsUp) {
    key_decoder d;
    d.set_esc_timeout(25);
    d.push("\x1b", 100);
    EXPECT_EQ(d.next(110).status, decode_status::need_more);
    EXPECT_EQ(d.deadline(), 125);
    EXPECT_EQ(d.next(124).status, decode_status::need_more);
    pc::tty::decoded r = d.next(125);
    EXPECT_EQ(r.status, decode_status::key);
    EXPECT_EQ(r.key, 27);
    EXPECT_EQ(d.next(125).status, decode_status::nothing);

    // The rest of a sequence that comes within the time still decodes.
    d.push("\x1b[", 200);
    EXPECT_EQ(d.next(210).status, decode_status::need_more);
    d.push("2", 220);
    EXPECT_EQ(d.next(230).status, decode_status::need_more);
    d.push("1~", 240);
    r = d.next(240);
    EXPECT_EQ(r.key, ext(68));

    // Bytes that came after the time was up do not complete what came before,
    // even when nobody asked for keys in between.
    d.push("\x1b", 300);
    d.push("x", 360);
    EXPECT_EQ(d.next(360).key, 27);
    EXPECT_EQ(d.next(360).key, 'x');
    d.push("\x1b[1", 400);
    d.push(";2P", 500);
    EXPECT_EQ(d.next(500).key, ';'); // the stale fragment is dropped; what follows is typing
    EXPECT_EQ(d.next(500).key, '2');
    EXPECT_EQ(d.next(500).key, 'P');

    // Two Escs typed apart are two Escs.
    EXPECT_EQ(decode("\x1b\x1b"), (std::vector<int>{27, 27}));
}

TEST(KeyDecoder, EscPrefixGivesFunctionKeysAndAltForms) {
    EXPECT_EQ(decode("\x1b"
                     "1\x1b"
                     "9\x1b"
                     "0"),
              (std::vector<int>{ext(59), ext(67), ext(68)}));
    EXPECT_EQ(decode("\x1b\x1bOP"), (std::vector<int>{ext(104)}));    // Alt-F1
    EXPECT_EQ(decode("\x1b\x1b[12~"), (std::vector<int>{ext(105)}));  // Alt-F2
    EXPECT_EQ(decode("\x1b\x1b[17~"), (std::vector<int>{ext(109)}));  // Alt-F6
    EXPECT_EQ(decode("\x1b\x1b[1;2P"), (std::vector<int>{ext(104)})); // ESC Shift-F1
    EXPECT_EQ(decode("\x1b\x1b[A"), (std::vector<int>{ext(72)}));     // not an F-key: itself
    EXPECT_EQ(decode("\x1bx"), (std::vector<int>{ext(45)}));          // Alt-X
    EXPECT_EQ(decode("\x1b\r"), (std::vector<int>{27, 13}));
    // The same through kitty events, releases in between.
    EXPECT_EQ(decode("\x1b[27u\x1b[27;1:3u\x1b[49u"), (std::vector<int>{ext(59)}));
    EXPECT_EQ(decode("\x1b[27u\x1b[P"), (std::vector<int>{ext(104)}));
    EXPECT_EQ(decode("\x1b[27u\x1b[97u"), (std::vector<int>{27, 'a'}));
    EXPECT_EQ(decode("\x1b[27u"), (std::vector<int>{27}));
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    const key_case cases[] = {
        {"csi",
         "\x1b[?1;2c"
         "a",
         {'a'}},                               // a device attributes reply
        {"csi", "\x1b[200~x\x1b[201~", {'x'}}, // bracketed paste marks
        {"csi",
         "\x1b[1;2;3;4;5;6;7;99z"
         "b",
         {'b'}},
        {"csi",
         "\x1b[23~\x1b[24~"
         "c",
         {'c'}}, // F11, F12
        {"csi",
         "\x1b[E\x1b[M"
         "d",
         {'d'}},
        {"csi",
         "\x1b[12 q"
         "e",
         {'e'}}, // with an intermediate byte
        {"ss3",
         "\x1bOz"
         "f",
         {'f'}},
        {"osc", "\x1b]11;rgb:0000/0000/0000\x07g", {'g'}},
        {"osc", "\x1b]0;title\x1b\\h", {'h'}},
        {"dcs", "\x1bP1$r0m\x1b\\i", {'i'}},
        {"apc", "\x1b_Gi=1;OK\x1b\\j", {'j'}},
        {"linux", "\x1b[[Zk", {'k'}},
        {"kitty",
         "\x1b[57376u\x1b[57441u"
         "l",
         {'l'}}, // F13, left Shift
        {"cut short", "\x1b[12", {}},
        {"cut short", "\x1b]0;ti", {}},
    };
    for (const key_case& c : cases) {
        EXPECT_EQ(decode(c.bytes), c.keys) << c.family << ": " << testing::PrintToString(c.bytes);
        EXPECT_EQ(decode(c.bytes, true), c.keys)
            << c.family << " split: " << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, Utf8CharactersArriveAsOneCp437CodeOrNotAtAll) {
    EXPECT_EQ(decode("\xc3\xa9"), (std::vector<int>{0x82})); // é
    EXPECT_EQ(decode("\xc3\xa9", true), (std::vector<int>{0x82}));
    EXPECT_EQ(decode("\xe2\x94\x80"), (std::vector<int>{0xC4})); // ─
    EXPECT_EQ(decode("\xc2\xa0"), (std::vector<int>{0xFF}));     // no-break space
    EXPECT_EQ(decode("\xe2\x82\xac"
                     "a"),
              (std::vector<int>{'a'})); // € has no code
    EXPECT_EQ(decode("\xf0\x9f\x98\x80"
                     "b"),
              (std::vector<int>{'b'}));                      // nor an emoji
    EXPECT_EQ(decode("\xe2\x98\xba"), (std::vector<int>{})); // ☺ is not Ctrl-A
    EXPECT_EQ(decode("\x80\xff"
                     "c"),
              (std::vector<int>{'c'})); // stray bytes
    EXPECT_EQ(decode("\xc3"
                     "d"),
              (std::vector<int>{'d'}));                  // broken character
    EXPECT_EQ(decode("\xe2\x94"), (std::vector<int>{})); // cut short

    key_decoder latin1;
    latin1.set_utf8(false);
    EXPECT_EQ(decode(latin1, "\xe9"), (std::vector<int>{0x82}));
}

TEST(KeyDecoder, TerminfoTableComesFirstAndWaitsForLongerEntries) {
    key_decoder d;
    d.add_key("\x1b[23~", ext(84)); // a terminal that sends F11 for Shift-F1
    d.add_key("\x1b[Q", ext(60));   // an odd F2
    d.add_key("\x1bOq", ext(67));
    d.add_key("\x1bOqx", ext(68));
    EXPECT_EQ(decode(d, "\x1b[23~\x1b[Q\x1bOP"), (std::vector<int>{ext(84), ext(60), ext(59)}));
    EXPECT_EQ(decode(d, "\x1bOqx"), (std::vector<int>{ext(68)}));
    EXPECT_EQ(decode(d, "\x1bOq"), (std::vector<int>{ext(67)})); // settles at the timeout

    key_decoder rxvt;
    rxvt.set_shift_fkeys_from_f11(true);
    EXPECT_EQ(decode(rxvt, "\x1b[23~\x1b[34~"), (std::vector<int>{ext(84), ext(93)}));
}

TEST(KeyDecoder, KittyAltPressAndRelease) {
    key_decoder d;
    struct step {
        const char* bytes;
        bool alt_held;
        std::vector<int> keys;
    };
    const step steps[] = {
        {"\x1b[57443;3u", true, {}},       // left Alt pressed
        {"\x1b[57443;3:2u", true, {}},     // auto-repeat
        {"\x1b[P", true, {ext(59)}},       // F1 without Alt in its modifiers? kitty reports none
        {"\x1b[1;3:1P", true, {ext(104)}}, // Alt-F1
        {"\x1b[57443;1:3u", false, {}},    // released
        {"\x1b[57449;3u", true, {}},       // right Alt
        {"\x1b[97;1u", false, {'a'}},      // a key without Alt: Alt is not held any more
        {"\x1b[57449;3u\x1b[57449;1:3u", false, {}},
    };
    for (const step& s : steps) {
        EXPECT_EQ(decode(d, s.bytes), s.keys) << testing::PrintToString(std::string(s.bytes));
        EXPECT_EQ(d.kitty_alt_held(), s.alt_held) << testing::PrintToString(std::string(s.bytes));
    }
}

TEST(KeyDecoder, GarbageNeverStallsOrOverflows) {
    key_decoder d;
    std::string garbage;
    for (int i = 0; i < 3000; ++i)
        garbage += static_cast<char>((i * 7919) & 0xFF);
    decode(d, garbage);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(decode(d, "ok"), (std::vector<int>{'o', 'k'}));
}

} // namespace
