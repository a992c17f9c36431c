// SPDX-License-Identifier: MIT
// Each word processor conversion: one reader, one writer.
#include "conversions/convert_wp.h"

#include "formats/appleworks/awp_document.h"
#include "formats/doc_writers.h"
#include "formats/msdos/wp_reader.h"
#include "formats/text/text_reader.h"

namespace conv {

namespace {

// Reads `in` with `read` into a `Writer` over `out`.
template <typename Writer, typename Read, typename... Args>
result Convert(byte_sink& out, doc_census* census, Read read, Args... args) {
    // `Writer` is named by the caller, while `read` and `args` are deduced. The extra arguments go
    // to the constructor after `w`, so a writer that needs a dialect gets it here and the others
    // pass nothing.
    writer w(out);
    Writer doc(w, args...);
    // `read` is a lambda that has captured the source and sees `doc` only as a doc_sink, which
    // lets one reader serve several writers.
    result r = read(doc);
    if (!r.ok()) return r;
    // Taken once reading has succeeded but before the flush, so the count is set even when the
    // result is write_failed.
    if (census) census->replaced = doc.replaced_count();
    if (!w.flush()) return result{status::write_failed, 0, 0};
    return r;
}

constexpr auto Dos = line_text_writer::dialect::dos;
constexpr auto Apple = line_text_writer::dialect::apple;

} // namespace

result awp_to_wp(byte_source& in, byte_sink& out, doc_census* census) {
    return Convert<wp_doc_writer>(out, census,
                                  [&](doc_sink& doc) { return read_awp_document(in, doc); });
}

result gwp_to_text(byte_source& in, byte_sink& out, doc_census* census) {
    // The dialect comes after the lambda because it travels in `args` to the line_text_writer
    // constructor; text_to_gwp and wp_to_gwp pass Apple in the same place.
    return Convert<line_text_writer>(
        out, census, [&](doc_sink& doc) { return read_apple_text(in, doc); }, Dos);
}

result gwp_to_wp(byte_source& in, byte_sink& out, doc_census* census) {
    return Convert<wp_doc_writer>(out, census,
                                  [&](doc_sink& doc) { return read_apple_text(in, doc); });
}

result wp_to_awp(byte_source& in, byte_sink& out, doc_census* census) {
    return Convert<awp_doc_writer>(out, census, [&](doc_sink& doc) { return read_wp(in, doc); });
}

result text_to_gwp(byte_source& in, byte_sink& out, doc_census* census) {
    return Convert<line_text_writer>(
        out, census, [&](doc_sink& doc) { return read_plain_text(in, doc); }, Apple);
}

result wp_to_gwp(byte_source& in, byte_sink& out, doc_census* census) {
    return Convert<line_text_writer>(
        out, census, [&](doc_sink& doc) { return read_wp(in, doc); }, Apple);
}

} // namespace conv
