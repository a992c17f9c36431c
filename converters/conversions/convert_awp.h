// SPDX-License-Identifier: MIT
// AppleWorks word processor files to plain ASCII text and back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/appleworks/awp_reader.h"
#include "support/appleworks_text.h"
#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

// Writes the document as text for MS-DOS programs: a line per paragraph
// ended by CR LF, an empty line for each empty AppleWorks line, a form feed
// for a new page, tabs as the blanks they cover, centred and right-justified
// lines indented to where they stood, formatting codes dropped, AppleWorks 5
// inverse characters as plain ones and MouseText as '*'. Only bytes $20-$7E,
// CR, LF and FF are written. On failure the output is incomplete.
result awp_to_text(byte_source& in, byte_sink& out, awp_census* census = nullptr);

struct text_census {
    std::uint64_t lines = 0;    // paragraphs, empty ones included
    std::uint64_t records = 0;  // line records written
    std::uint64_t replaced = 0; // characters outside $20-$7E given the stand-in
};

// Writes a word processor file that AppleWorks 1.x to 5 can open: each line
// of the text (CR LF, LF or CR ends) a paragraph wrapped at blanks into
// lines of at most 60 characters, tabs expanded to stops every 8 columns,
// other characters outside $20-$7E replaced by '?' (a UTF-8 sequence counts
// as one character).
result text_to_awp(byte_source& in, byte_sink& out, text_census* census = nullptr);

} // namespace conv
