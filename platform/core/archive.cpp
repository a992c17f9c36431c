// What ShrinkIt and Binary II archives share: the tree their paths build,
// reading the archive file, and the hook that makes either one a volume.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/archive.h"

namespace disk {

const char* packing_name(packing p) {
    switch (p) {
    case packing::stored:
        return "stored";
    case packing::squeeze:
    case packing::squeezed_file:
        return "squeeze";
    case packing::lzw1:
        return "LZW/1";
    case packing::lzw2:
        return "LZW/2";
    case packing::lzc12:
        return "12-bit LZC";
    case packing::lzc16:
        return "16-bit LZC";
    case packing::deflate:
        return "deflate";
    case packing::bzip2:
        return "bzip2";
    }
    return "unknown";
}

namespace detail {

bool read_at(const image& im, long long offset, std::size_t n, unsigned char* out) {
    if (offset < 0 || offset > im.file_size || static_cast<long long>(n) > im.file_size - offset)
        return false;
    if (im.fd < 0) {
        if (offset + static_cast<long long>(n) > static_cast<long long>(im.inflated.size()))
            return false;
        if (n > 0) std::memcpy(out, im.inflated.data() + offset, n);
        return true;
    }
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(im.fd, out + done, n - done, offset + done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

unsigned archive_dir(archive& a, unsigned parent, const std::string& name) {
    const auto it = a.dirs.find({parent, name});
    if (it != a.dirs.end()) return it->second;
    archive_node d;
    d.e.directory = true;
    d.e.name = name;
    d.e.file_type = 0x0F;
    d.e.dir_block = parent;
    const auto key = static_cast<unsigned>(a.nodes.size());
    d.e.key = key;
    a.nodes.push_back(std::move(d));
    a.nodes[parent].children.push_back(key);
    a.dirs.emplace(std::make_pair(parent, name), key);
    return key;
}

void archive_add(archive& a, const std::vector<std::string>& parts, archive_node node) {
    unsigned parent = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        parent = archive_dir(a, parent, parts[i]);
    node.e.name = parts.back();
    node.e.dir_block = parent;
    const auto key = static_cast<unsigned>(a.nodes.size());
    node.e.key = key;
    a.nodes.push_back(std::move(node));
    a.nodes[parent].children.push_back(key);
}

std::unique_ptr<image> open_archive(std::unique_ptr<image> im, open_result& result) {
    auto a = std::make_unique<archive>();
    const long long start = nufx_start(*im);
    if (start >= 0) {
        std::vector<unsigned char> volume;
        result = nufx_open(*im, start, *a, volume);
        if (result != open_result::ok) return nullptr;
        if (!volume.empty()) {
            auto vol = open_volume(std::move(volume), result);
            if (!vol) {
                result = open_result::bad_archive;
                return nullptr;
            }
            vol->locked = true; // a disk archive's volume is never written back
            return vol;
        }
    } else {
        result = binary2_open(*im, *a);
        if (result != open_result::ok) return nullptr;
    }
    im->fs = file_system::archive;
    im->total_blocks = 0; // no blocks to read: what detection left is of no use
    im->data_offset = 0;
    im->data_length = 0;
    im->locked = true;
    im->volume = "ARCHIVE";
    im->files = std::move(a);
    return im;
}

bool archive_list(const image& im, unsigned key, std::vector<entry>& out, bool& damaged) {
    const archive& a = *im.files;
    if (key >= a.nodes.size() || !a.nodes[key].e.directory) return false;
    damaged = a.damaged;
    out.reserve(a.nodes[key].children.size());
    for (unsigned c : a.nodes[key].children)
        out.push_back(a.nodes[c].e);
    return true;
}

bool archive_read(const image& im, const entry& e, const sink_fn& sink) {
    const archive& a = *im.files;
    if (e.key == 0 || e.key >= a.nodes.size()) return false;
    const archive_node& n = a.nodes[e.key];
    if (n.e.directory || !n.readable) return false;
    return a.kind == archive_kind::nufx ? nufx_read(im, n, sink) : binary2_read(im, n, sink);
}

} // namespace detail

} // namespace disk
