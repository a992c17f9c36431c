// SPDX-License-Identifier: MIT
// AppleWorks data bases to dBase III and delimited ASCII files, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

// What a conversion did besides writing, for the remarks on standard error.
struct db_census {
    std::uint64_t records = 0;    // records written
    unsigned fields = 0;          // fields or categories written
    std::uint64_t replaced = 0;   // characters outside ASCII written as '?'
    std::uint64_t cut = 0;        // values cut to the longest a category holds
    std::uint64_t long_dates = 0; // dates written with four-digit years
    std::uint64_t stated = 0;     // records a dBase header counts
    std::uint64_t uncounted = 0;  // whole records found after those, read too
    std::uint64_t missing = 0;    // counted ones an end-of-data mark came before
    std::string memo_fields;      // names of the memo fields left out, comma separated
    std::string refused;          // why a file was refused, where a result cannot say it
};

// dBase III's limits.
constexpr unsigned Dbf_max_fields = 128;
constexpr unsigned Dbf_max_record = 4000;
constexpr unsigned Dbf_max_character = 254;
constexpr unsigned Dbf_max_numeric = 19;

// adb_to_dbf: one field per named category, typed D, N or C by what the values
// hold; it reads the source twice (to learn the header's sizes first), so the
// source must rewind. adb_to_dtf: a line of names, then a line per record,
// every field quoted.
result adb_to_dbf(byte_source& in, byte_sink& out, db_census* census = nullptr);
result adb_to_dtf(byte_source& in, byte_sink& out, db_census* census = nullptr);

// A dBase III (or later dBase and FoxPro) file, or a delimited ASCII file with
// a first line of names, to an AppleWorks data base that AppleWorks 3.0 opens.
// Both read the source twice (the header counts the records).
result dbf_to_adb(byte_source& in, byte_sink& out, db_census* census = nullptr);
result dtf_to_adb(byte_source& in, byte_sink& out, db_census* census = nullptr);

} // namespace conv
