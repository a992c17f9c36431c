// SPDX-License-Identifier: MIT
// Reading AppleWorks word processor files: the walk of their records, and
// their text as awp2txt writes it.
#pragma once

#include <cstdint>

#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

// What a walk of a word processor file found.
struct awp_census {
    unsigned min_version = 0; // the version byte
    std::uint64_t text_records = 0, return_records = 0, command_records = 0, rulers = 0;
    std::uint64_t end_offset = 0; // just past $FF $FF
    std::uint64_t lines_out = 0;  // text lines written (awp_to_text)
};

// Checks the header and walks every record to the end marker; anything
// after the marker (3.0 tags) is not looked at.
result walk_awp(byte_source& in, awp_census* census = nullptr);

// Writes the document's text into `out` as awp_to_text describes it
// (conversions/convert_awp.h), leaving `out` to be flushed.
result read_awp_text(byte_source& in, writer& out, awp_census& census);

} // namespace conv
