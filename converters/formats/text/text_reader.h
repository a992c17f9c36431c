// SPDX-License-Identifier: MIT
// Readers of plain text files, which hand the text on to a doc_sink a line
// a paragraph.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

// Text for MS-DOS or Unix: lines ended by CR LF, LF or CR (the last needs
// none), tabs kept; every other character outside $20-$7E is replaced, a
// UTF-8 sequence counting as one character.
result read_plain_text(byte_source& in, doc_sink& out);

// An Apple ][ text file (ProDOS TXT, type $04, or DOS 3.3 text): lines
// ended by CR, bit 7 of each byte set or clear. NUL bytes are dropped (DOS
// 3.3 pads its last sector and random-access files their records with
// them, after a CR; NULs anywhere else count as control codes); LF after
// CR is part of the line end
// and a lone LF ends a line too. Other control codes are replaced, unless
// there are so many that the file cannot be text: then it is refused
// (status::not_text).
struct apple_text_census {
    std::uint64_t bytes = 0, controls = 0;
};
result read_apple_text(byte_source& in, doc_sink& out, apple_text_census* census = nullptr);

} // namespace conv
