// SPDX-License-Identifier: MIT
// Binary II: each entry a 128-byte header (ProDOS type, aux type, dates,
// a partial path split by '/') followed by its bytes, padded to 128. An
// entry whose bytes start as a squeezed file does (a .bqy) is unsqueezed
// when read and loses the ".QQ" its name was given.
#include <cstring>

#include "disks/archives/archive.h"
#include "disks/codecs/unpack.h"

namespace disk::detail {

namespace {

constexpr long long Header = 128;
constexpr unsigned Max_path = 64;

// Bytes 0 to 2 and 18 must hold fixed values. The length limit also keeps the name, which starts
// at byte 24, inside the header: 24 + 64 is 88, below 128.
bool header_ok(const unsigned char* h) {
    return h[0] == 0x0A && h[1] == 0x47 && h[2] == 0x4C && h[18] == 0x02 && h[23] >= 1 &&
           h[23] <= Max_path;
}

// Empty parts are dropped, so "/A//B/" gives "A" and "B", and a path of slashes alone gives an
// empty list, which binary2_open tests for.
std::vector<std::string> split_slashes(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// At least four characters are asked for, so cutting the last three never leaves an empty name.
// The 0x20 bit folds case, so ".qq" matches too.
bool ends_qq(const std::string& n) {
    return n.size() > 3 && n[n.size() - 3] == '.' && (n[n.size() - 2] | 0x20) == 'q' &&
           (n[n.size() - 1] | 0x20) == 'q';
}

} // namespace

bool binary2_at(const byte_source& src, long long offset) {
    unsigned char h[Header];
    return src.read(offset, Header, h) && header_ok(h);
}

open_result binary2_open(const byte_source& src, archive& out) {
    out = archive{};
    out.kind = archive_kind::binary2;
    out.nodes.resize(1);
    out.nodes[0].e.directory = true;
    long long at = 0;
    for (;;) {
        unsigned char h[Header];
        if (!src.read(at, Header, h) || !header_ok(h)) {
            // A bad first header means some other kind of file; a bad later one keeps the entries
            // listed so far.
            if (at == 0) return open_result::not_image;
            out.damaged = true;
            break;
        }
        // The length's top byte lies apart from the other three, at 116, and is widened before the
        // shift so that it cannot turn the sum negative.
        const long long eof =
            h[20] | h[21] << 8 | h[22] << 16 | static_cast<long long>(h[116]) << 24;
        const bool directory = h[4] == 0x0F || h[7] == 0x0D;
        const long long data = directory ? 0 : eof;
        // The data is rounded up to whole 128-byte blocks: 130 bytes take (130 + 127) / 128 = 2
        // blocks, so the next header is at `at` + 384.
        const long long next = at + Header + (data + Header - 1) / Header * Header;
        // The unpadded length is tested, so a last entry that lacks its padding is still listed.
        if (at + Header + data > src.size) { // cut short
            out.damaged = true;
            break;
        }
        std::vector<std::string> parts =
            split_slashes(std::string(reinterpret_cast<const char*>(h + 24), h[23]));
        if (h[124] == 0 && !parts.empty()) { // a phantom entry holds nothing of the file's
            archive_node n;
            n.e.file_type = h[4];
            n.e.aux_type = static_cast<unsigned short>(h[5] | h[6] << 8);
            n.e.locked = (h[3] & 0x02) == 0;
            n.e.form = h[7]; // its ProDOS storage type
            n.e.modified = prodos_date(h + 10);
            n.e.created = prodos_date(h + 14);
            if (directory) {
                unsigned parent = 0;
                for (const std::string& p : parts)
                    parent = archive_dir(out, parent, p);
                out.nodes[parent].e.modified = n.e.modified;
                out.nodes[parent].e.created = n.e.created;
            } else {
                n.offset = at + Header;
                n.packed = data;
                // For a squeezed entry this is the packed length, since only its first two bytes
                // are looked at here.
                n.e.eof = static_cast<long>(data);
                unsigned char magic[2];
                if (data >= 2 && src.read(n.offset, 2, magic) &&
                    unpack::is_squeezed_file({magic, 2})) {
                    n.how = packing::squeezed_file;
                    if (ends_qq(parts.back())) parts.back().resize(parts.back().size() - 3);
                }
                if (data > Max_member_bytes) {
                    n.readable = false;
                    n.refusal = "too large";
                }
                archive_add(out, parts, std::move(n));
            }
        }
        at = next;
        if (h[127] == 0) break; // no more entries follow
    }
    return open_result::ok;
}

bool binary2_read(const byte_source& src, const archive_node& n, const sink_fn& sink) {
    // An empty entry succeeds without `sink` being called.
    if (n.packed == 0) return true;
    std::vector<unsigned char> in(static_cast<std::size_t>(n.packed));
    if (!src.read(n.offset, in.size(), in.data())) return false;
    if (n.how == packing::squeezed_file)
        return unpack::unsqueeze_file(in, static_cast<std::size_t>(Max_member_bytes), sink);
    return sink(in.data(), in.size());
}

} // namespace disk::detail
