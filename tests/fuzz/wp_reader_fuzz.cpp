// SPDX-License-Identifier: MIT
// libFuzzer target for the WordPerfect reader: any bytes must give a clean
// result (no crash, no overrun, no hang); both writers must agree on what
// is refused; an accepted file must give an AppleWorks file that the
// AppleWorks reader walks to its end and Apple ][ text of 7-bit bytes.
// The same bytes read as an AppleWorks file, where they are one, must give
// a WordPerfect document that this reader takes back.
#include <cstdint>
#include <cstdlib>

#include "conversions/convert_wp.h"
#include "formats/appleworks/awp_reader.h"

namespace {

void AppleWorksThereAndBack(const std::uint8_t* data, std::size_t size) {
    conv::memory_source in(data, size);
    conv::string_sink wp;
    if (!conv::awp_to_wp(in, wp).ok()) return;
    conv::memory_source back(wp.bytes);
    conv::string_sink awp;
    if (!conv::wp_to_awp(back, awp).ok()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AppleWorksThereAndBack(data, size);
    conv::memory_source in(data, size);
    conv::string_sink awp;
    conv::result r = conv::wp_to_awp(in, awp);

    conv::memory_source again(data, size);
    conv::string_sink text;
    conv::result t = conv::wp_to_gwp(again, text);
    if (r.code != t.code || r.offset != t.offset) std::abort();
    char message[256];
    conv::describe(r, message, sizeof message);
    if (!r.ok()) return 0;

    conv::memory_source check(awp.bytes);
    if (!conv::walk_awp(check).ok()) std::abort();
    for (unsigned char c : text.bytes)
        if (!((c >= 0x20 && c <= 0x7E) || c == '\r')) std::abort();
    return 0;
}
