// SPDX-License-Identifier: MIT
// WordPerfect 4.2, 5.0 and 5.1 documents read as documents.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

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

} // namespace conv
