// SPDX-License-Identifier: MIT
#include "conversions/convert_awp.h"

#include "formats/doc_writers.h"
#include "formats/text/text_reader.h"

namespace conv {

result awp_to_text(byte_source& in, byte_sink& out, awp_census* census) {
    awp_census local;
    writer w(out);
    // The reader must have a census to fill, so `local` takes the counts when the caller passes
    // none.
    result r = read_awp_text(in, w, census ? *census : local);
    if (!r.ok()) return r;
    if (!w.flush()) return result{status::write_failed, 0, 0};
    return r;
}

result text_to_awp(byte_source& in, byte_sink& out, text_census* census) {
    writer w(out);
    awp_doc_writer doc(w);
    result r = read_plain_text(in, doc);
    if (!r.ok()) return r;
    // Counted by the writer and copied before the flush: a failed write still leaves them set, a
    // failed read leaves the caller's census untouched.
    if (census) *census = text_census{doc.paragraphs(), doc.records(), doc.replaced_count()};
    if (!w.flush()) return result{status::write_failed, 0, 0};
    return {};
}

} // namespace conv
