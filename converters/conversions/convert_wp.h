// SPDX-License-Identifier: MIT
// The word processor converters beyond awp2txt and txt2awp: AppleWorks,
// Apple ][ text, MS-DOS text and WordPerfect 5.x, each read into the calls
// of a doc_sink and written from them.
#pragma once

#include <cstdint>

#include "conversions/convert_awp.h"
#include "model/document.h"
#include "support/byte_io.h"

namespace conv {

// Hands an AppleWorks word processor file on as a document: the text
// awp2txt gives, a paragraph per paragraph (the lines of a centred one
// joined), with bold, underline, super- and subscript, tabs, sticky
// spaces, alignment and new pages.
result read_awp_document(byte_source& in, doc_sink& out);

// What reading a WordPerfect document found.
struct wp_census {
    bool wp42 = false;               // a WordPerfect 4.2 document
    unsigned minor_version = 0;      // 0 for 5.0, 1 for 5.1
    std::uint64_t codes_skipped = 0; // function codes with nothing to hand on
};

// Hands a WordPerfect 4.2, 5.0 or 5.1 document on: its text, hard returns as
// paragraph ends, soft returns as the blanks they stand for, hard pages,
// tabs and indents as tabs, centring and flush right at the start of a
// line for that paragraph, justification changes, bold, underline, super-
// and subscript. Other codes (fonts, margins, headers, footnotes and the
// like) are skipped; characters of other character sets are replaced.
result read_wp(byte_source& in, doc_sink& out, wp_census* census = nullptr);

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
