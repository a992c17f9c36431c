// SPDX-License-Identifier: MIT
// libFuzzer target for the dBase and the delimited readers: any bytes must
// give a clean result (no crash, no overrun, no hang), and every data base
// written must be one the data base reader takes back, with the header
// AppleWorks 3.0 expects and only 7-bit text or coded dates and times.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "conversions/convert_db.h"

namespace {

void CheckWritten(const std::string& adb) {
    if (adb.size() < 357 + 22 + 5) std::abort();
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(adb[at]); };
    unsigned categories = byte(35);
    if (categories < 1 || categories > 30 || byte(218) != 0 || byte(38) != 0) std::abort();
    if (byte(0) + 256u * byte(1) + 2 != 357 + 22 * categories) std::abort();
    if (byte(adb.size() - 1) != 0xFF || byte(adb.size() - 2) != 0xFF) std::abort();
    conv::memory_source in(adb);
    conv::string_sink text;
    if (!conv::adb_to_dtf(in, text).ok()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char message[256];
    for (auto convert : {conv::dbf_to_adb, conv::dtf_to_adb}) {
        conv::memory_source in(data, size);
        conv::string_sink adb;
        conv::db_census census;
        conv::result r = convert(in, adb, &census);
        conv::describe(r, message, sizeof message);
        if (r.ok()) CheckWritten(adb.bytes);
    }
    return 0;
}
