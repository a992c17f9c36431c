// SPDX-License-Identifier: MIT
#include "conversions/db_notes.h"

#include <cstdio>
#include <cstring>

#include "formats/appleworks/adb_format.h"

namespace conv {

void describe_census(const db_census& c, char* buf, std::size_t size) {
    // With no room even for the terminator, the store below would be out of bounds.
    if (size == 0) return;
    buf[0] = '\0';
    std::size_t used = 0;
    auto line = [&](const char* format, auto... args) {
        if (used >= size) return;
        if (used > 0) {
            std::snprintf(buf + used, size - used, "\n");
            // Measured with strlen because snprintf returns the length the whole text would have
            // had. After a cut that could exceed `size`, and `size - used` would wrap round; this
            // way `used` stays at most size - 1.
            used = std::strlen(buf);
        }
        std::snprintf(buf + used, size - used, format, args...);
        used = std::strlen(buf);
    };
    auto plural = [](std::uint64_t n) { return n == 1 ? "" : "s"; };
    if (c.uncounted > 0)
        line("the header counts %llu record%s, but the file holds %llu more: all are read",
             static_cast<unsigned long long>(c.stated), plural(c.stated),
             static_cast<unsigned long long>(c.uncounted));
    // With 10 records stated and 3 missing, the remark says the mark comes after 7.
    if (c.missing > 0)
        line("the header counts %llu record%s, but the file's end-of-data mark comes after %llu: "
             "those are read",
             static_cast<unsigned long long>(c.stated), plural(c.stated),
             static_cast<unsigned long long>(c.stated - c.missing));
    if (!c.memo_fields.empty()) line("memo fields are left out: %s", c.memo_fields.c_str());
    if (c.replaced > 0)
        line("%llu character%s outside ASCII replaced by '?'",
             static_cast<unsigned long long>(c.replaced), plural(c.replaced));
    if (c.cut > 0)
        line("%llu value%s longer than %u characters cut", static_cast<unsigned long long>(c.cut),
             plural(c.cut), static_cast<unsigned>(adb::Longest_value));
    if (c.long_dates > 0)
        line("%llu date%s outside 1901-1999 written with four-digit years, as AppleWorks 5 "
             "writes them",
             static_cast<unsigned long long>(c.long_dates), plural(c.long_dates));
}

result convert_noting(result (*convert)(byte_source&, byte_sink&, db_census*), byte_source& in,
                      byte_sink& out, char* note, std::size_t note_size) {
    db_census census;
    result r = convert(in, out, &census);
    // A conversion that succeeds with nothing to remark on leaves an empty note.
    if (r.ok()) describe_census(census, note, note_size);
    // dbf_to_adb fills `refused` when a field's type is not accepted. That text becomes the note
    // and the code becomes status::refused, with offset and value kept; other failures are
    // returned as they came, the note unwritten.
    if (!r.ok() && !census.refused.empty() && note_size > 0) {
        // Passed through "%s" because the text holds a field name read from the file, where a '%'
        // would otherwise be taken as a directive.
        std::snprintf(note, note_size, "%s", census.refused.c_str());
        return result{status::refused, r.offset, r.value};
    }
    return r;
}

} // namespace conv
