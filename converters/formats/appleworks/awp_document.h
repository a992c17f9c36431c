// SPDX-License-Identifier: MIT
// The AppleWorks word processor file read as a document.
#pragma once

#include "model/document.h"
#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

// Hands an AppleWorks word processor file on as a document: the text
// awp2txt gives, a paragraph per paragraph (the lines of a centred one
// joined), with bold, underline, super- and subscript, tabs, sticky
// spaces, alignment and new pages.
result read_awp_document(byte_source& in, doc_sink& out);

} // namespace conv
