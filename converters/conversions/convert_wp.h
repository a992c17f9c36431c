// SPDX-License-Identifier: MIT
// The word processor converters beyond awp2txt and txt2awp: AppleWorks,
// Apple ][ text, MS-DOS text and WordPerfect 5.x, each read into the calls
// of a doc_sink (formats/*_reader.h, awp_document.h) and written from them
// (formats/doc_writers.h).
#pragma once

#include <cstdint>

#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

// What a conversion of a whole document did.
struct doc_census {
    std::uint64_t replaced = 0; // characters the target cannot hold, given '?'
};

result awp_to_wp(byte_source& in, byte_sink& out, doc_census* census = nullptr);
result gwp_to_text(byte_source& in, byte_sink& out, doc_census* census = nullptr);
result gwp_to_wp(byte_source& in, byte_sink& out, doc_census* census = nullptr);
result wp_to_awp(byte_source& in, byte_sink& out, doc_census* census = nullptr);
result text_to_gwp(byte_source& in, byte_sink& out, doc_census* census = nullptr);
result wp_to_gwp(byte_source& in, byte_sink& out, doc_census* census = nullptr);

} // namespace conv
