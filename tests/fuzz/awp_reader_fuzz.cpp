// SPDX-License-Identifier: MIT
// libFuzzer target for the AppleWorks reader: any bytes must give a clean
// result (no crash, no overrun, no hang), the plain walk and the text
// conversion must agree on it, accepted files must give only plain ASCII,
// and that text must make a well-formed file again.
#include <cstdint>
#include <cstdlib>

#include "conversions/convert_awp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    conv::awp_census walked, converted;
    conv::memory_source walk_in(data, size);
    conv::result walk = conv::walk_awp(walk_in, &walked);

    conv::memory_source in(data, size);
    conv::string_sink text;
    conv::result r = conv::awp_to_text(in, text, &converted);
    if (r.code != walk.code || r.offset != walk.offset) std::abort();
    char message[256];
    conv::describe(r, message, sizeof message);
    if (!r.ok()) return 0;
    if (walked.end_offset != converted.end_offset || walked.end_offset > size) std::abort();

    for (unsigned char c : text.bytes)
        if (!((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n' || c == '\f')) std::abort();

    conv::memory_source back_in(text.bytes);
    conv::string_sink awp;
    conv::text_census census;
    if (!conv::text_to_awp(back_in, awp, &census).ok()) std::abort();
    conv::memory_source check(awp.bytes);
    if (!conv::walk_awp(check).ok()) std::abort();
    return 0;
}
