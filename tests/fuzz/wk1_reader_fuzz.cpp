// SPDX-License-Identifier: MIT
// libFuzzer target for the Lotus worksheet reader: any bytes must give a
// clean result (no crash, no overrun, no hang), the plain walk and the
// conversion must agree on the file, and an accepted worksheet must give an
// AppleWorks spreadsheet that reads back and converts to a worksheet again.
#include <cstdint>
#include <cstdlib>

#include "conversions/convert_sheet.h"
#include "formats/appleworks/asp_reader.h"
#include "formats/msdos/wk1_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    conv::sheet_census walked, converted;
    conv::memory_source walk_in(data, size);
    conv::sheet_result walk = conv::walk_wk1(walk_in, &walked);

    conv::memory_source in(data, size);
    conv::string_sink asp;
    conv::sheet_result r = conv::wk1_to_asp(in, asp, &converted);
    char message[256];
    conv::describe(r, message, sizeof message);
    // The conversion stops at a cell AppleWorks has no room for, which a
    // plain walk does not look for; else both meet the same fault.
    bool unfit =
        r.code == conv::sheet_status::beyond_target || r.code == conv::sheet_status::too_big;
    if (walk.ok() && !r.ok() && !unfit) std::abort();
    if (!walk.ok() && (r.ok() || (!unfit && (r.code != walk.code || r.offset != walk.offset))))
        std::abort();
    if (!r.ok()) return 0;

    conv::sheet_census back;
    conv::memory_source check(asp.bytes);
    if (!conv::walk_asp(check, &back).ok()) std::abort();
    if (back.min_version != converted.min_version) std::abort();
    conv::memory_source again(asp.bytes);
    conv::string_sink wk1;
    if (!conv::asp_to_wk1(again, wk1).ok()) std::abort();
    return 0;
}
