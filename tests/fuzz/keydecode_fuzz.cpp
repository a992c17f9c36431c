// SPDX-License-Identifier: MIT
// libFuzzer target for the key decoder, the parser of what the terminal
// sends: any bytes must decode without a crash or an overrun, every
// sequence must settle once its time is up (no stall), and bytes that come
// in pieces must give exactly the keys they give when they come at once.
//
// The first byte sets the decoder up (UTF-8, the rxvt numbering of the
// shifted F-keys, a table of terminfo key strings or none); the second
// chooses the size of the pieces (1 to 16 bytes). The pieces come at the
// same moment (a gap the decoder can see may rightly change the keys). The
// rest, at most one decoder buffer of it, is the input.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "platform/tty/keydecode.h"

namespace {

using pc::tty::Extended;

struct key_string {
    std::string_view sequence;
    int key;
};

// What xterm's and the Linux console's terminfo entries give, and one entry
// as long as the table takes.
constexpr key_string Terminfo_keys[] = {
    {"\x1bOA", Extended + pc::scan::Up},
    {"\x1bOB", Extended + pc::scan::Down},
    {"\x1bOC", Extended + pc::scan::Right},
    {"\x1bOD", Extended + pc::scan::Left},
    {"\x1bOH", Extended + pc::scan::Home},
    {"\x1bOF", Extended + pc::scan::End},
    {"\x1b[5~", Extended + pc::scan::PgUp},
    {"\x1b[6~", Extended + pc::scan::PgDn},
    {"\x1b[2~", Extended + pc::scan::Ins},
    {"\x1b[3~", Extended + pc::scan::Del},
    {"\x1b[Z", Extended + 15},
    {"\x1bOM", 13},
    {"\x1bOP", Extended + pc::scan::F1},
    {"\x1b[[A", Extended + pc::scan::F1},
    {"\x1b[15~", Extended + pc::scan::F5},
    {"\x1b[1;2P", Extended + pc::scan::Shift_F1},
    {"\x1b[23~", pc::tty::No_key},
    {"\x1b[1;2;3;4;5;6~", Extended + pc::scan::F10},
};

constexpr std::int64_t Start_ms = 1000;
constexpr std::int64_t Long_after_ms = 1000000;

void SetUp(pc::tty::key_decoder& d, std::uint8_t config) {
    d.set_utf8((config & 1) != 0);
    d.set_shift_fkeys_from_f11((config & 2) != 0);
    if (config & 4)
        for (const key_string& k : Terminfo_keys)
            d.add_key(k.sequence, k.key);
}

// Takes every key that is ready at `now`; a key that keeps coming without
// using up input is a stall.
void Take(pc::tty::key_decoder& d, std::int64_t now, std::vector<int>& keys, std::size_t limit) {
    for (;;) {
        const pc::tty::decoded r = d.next(now);
        if (r.status != pc::tty::decode_status::key) return;
        keys.push_back(r.key);
        if (keys.size() > limit) std::abort();
    }
}

// Everything left once every sequence's time is up: nothing may still wait.
void Settle(pc::tty::key_decoder& d, std::vector<int>& keys, std::size_t limit) {
    Take(d, Long_after_ms, keys, limit);
    if (d.next(Long_after_ms).status != pc::tty::decode_status::nothing) std::abort();
    if (!d.empty() || d.deadline() >= 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t config = data[0];
    const std::size_t piece = (data[1] & 15) + 1;
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    if (input.size() > 512) input = input.substr(0, 512); // the decoder's buffer
    // Each key uses up at least one byte, an Esc before a held key aside.
    const std::size_t limit = 2 * input.size() + 2;

    pc::tty::key_decoder whole;
    SetUp(whole, config);
    std::vector<int> at_once;
    whole.push(input, Start_ms);
    Take(whole, Start_ms, at_once, limit);
    Settle(whole, at_once, limit);

    pc::tty::key_decoder split;
    SetUp(split, config);
    std::vector<int> in_pieces;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        split.push(input.substr(at, piece), Start_ms);
        Take(split, Start_ms, in_pieces, limit);
    }
    Settle(split, in_pieces, limit);

    if (at_once != in_pieces) std::abort();
    return 0;
}
