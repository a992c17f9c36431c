// SPDX-License-Identifier: MIT
// The remarks the converters to AppleWorks data bases make on standard error.
#pragma once

#include <cstddef>

#include "conversions/convert_db.h"

namespace conv {

// One line for each thing worth knowing (memo fields left out, characters
// replaced, values cut, four-digit years), '\n' between them.
void describe_census(const db_census& c, char* buf, std::size_t size);

// Runs one of the conversions to a data base, its remarks into `note`.
result convert_noting(result (*convert)(byte_source&, byte_sink&, db_census*), byte_source& in,
                      byte_sink& out, char* note, std::size_t note_size);

} // namespace conv
