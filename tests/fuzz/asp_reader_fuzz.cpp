// SPDX-License-Identifier: MIT
// libFuzzer target for the AppleWorks spreadsheet reader: any bytes must
// give a clean result (no crash, no overrun, no hang), the plain walk and
// the conversion must agree on it, and an accepted file must give a Lotus
// worksheet whose records run from its beginning record to its end record.
#include <cstdint>
#include <cstdlib>

#include "conversions/convert_sheet.h"
#include "formats/appleworks/asp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    conv::sheet_census walked, converted;
    conv::memory_source walk_in(data, size);
    conv::sheet_result walk = conv::walk_asp(walk_in, &walked);

    conv::memory_source in(data, size);
    conv::string_sink out;
    conv::sheet_result r = conv::asp_to_wk1(in, out, &converted);
    char message[256];
    conv::describe(r, message, sizeof message);
    if (r.code == conv::sheet_status::beyond_target) return 0;
    if (r.code != walk.code || r.offset != walk.offset) std::abort();
    if (!r.ok()) return 0;
    if (walked.end_offset != converted.end_offset || walked.end_offset > size) std::abort();

    const std::string& w = out.bytes;
    auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(w[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(w[at + 1])) << 8;
    };
    std::size_t at = 0;
    unsigned last = 0xFFFF;
    while (at + 4 <= w.size()) {
        unsigned type = word(at), length = word(at + 2);
        if (at == 0 && (type != 0 || length != 2 || word(4) != 0x0406)) std::abort();
        at += 4 + length;
        last = type;
    }
    if (at != w.size() || last != 1) std::abort();
    return 0;
}
