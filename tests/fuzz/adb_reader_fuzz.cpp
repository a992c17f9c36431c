// SPDX-License-Identifier: MIT
// libFuzzer target for the AppleWorks data base reader: any bytes must give
// a clean result (no crash, no overrun, no hang); the delimited and the dBase
// conversions must agree on whether the file is sound; what they write must
// be 7-bit text, and a dBase file whose sizes add up.
#include <cstdint>
#include <cstdlib>

#include "conversions/convert_db.h"

namespace {

unsigned Word(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    conv::memory_source dtf_in(data, size), dbf_in(data, size);
    conv::string_sink dtf, dbf;
    conv::result a = conv::adb_to_dtf(dtf_in, dtf);
    conv::result b = conv::adb_to_dbf(dbf_in, dbf);
    char message[256];
    conv::describe(a, message, sizeof message);
    conv::describe(b, message, sizeof message);
    bool limit = b.code == conv::status::too_many_fields || b.code == conv::status::record_too_long;
    if (a.ok() != (b.ok() || limit)) std::abort();
    if (!a.ok()) {
        if (a.code != b.code || a.offset != b.offset) std::abort();
        return 0;
    }
    for (char c : dtf.bytes)
        if (!((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n')) std::abort();
    if (!b.ok()) return 0;
    const std::string& f = dbf.bytes;
    if (f.size() < 34 || f[0] != 0x03 || f.back() != 0x1A) std::abort();
    std::uint64_t records = Word(f, 4) | static_cast<std::uint64_t>(Word(f, 6)) << 16;
    if (Word(f, 8) + records * Word(f, 10) + 1 != f.size()) std::abort();
    return 0;
}
