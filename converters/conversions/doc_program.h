// SPDX-License-Identifier: MIT
// The conversion step of a word processor converter program: runs one of
// the document conversions and notes how many characters it replaced.
#pragma once

#include <cstdio>

#include "conversions/convert_wp.h"
#include "model/document.h"
#include "support/command_line.h"

namespace conv {

using doc_conversion = result (*)(byte_source&, byte_sink&, doc_census*);

template <doc_conversion Run>
result convert_noting_replaced(byte_source& in, byte_sink& out, char* note, std::size_t note_size) {
    doc_census census;
    result r = Run(in, out, &census);
    if (r.ok() && census.replaced > 0)
        std::snprintf(note, note_size, "%llu character%s outside printable ASCII replaced by '%c'",
                      static_cast<unsigned long long>(census.replaced),
                      census.replaced == 1 ? "" : "s", doc_sink::Stand_in);
    return r;
}

} // namespace conv
