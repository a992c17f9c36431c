// SPDX-License-Identifier: MIT
// What ShrinkIt and Binary II archives share: the tree their paths build,
// reading the archive file, and the volume either one opens as.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/positioned_io.h"
#include "disks/archives/archive.h"

namespace disk {

const char* packing_name(packing p) {
    switch (p) {
    case packing::stored:
        return "stored";
    // Both map to one name: squeezed_file differs in that the whole entry is a squeezed file, not
    // in how it is packed.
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

bool byte_source::read(long long offset, std::size_t n, unsigned char* out) const {
    // The length is compared with what is left after `offset`, not added to it, so a huge `n`
    // cannot overflow the sum. With size 100, offset 90 passes for n = 10 and fails for n = 11; n
    // = 0 passes even at offset 100.
    if (offset < 0 || offset > size || static_cast<long long>(n) > size - offset) return false;
    if (fd < 0) {
        // `size` is given separately from the buffer, so the buffer's own length is checked as
        // well before the copy.
        if (!bytes || offset + static_cast<long long>(n) > static_cast<long long>(bytes->size()))
            return false;
        // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
        if (n > 0) std::memcpy(out, bytes->data() + offset, n);
        return true;
    }
    return io::pread_all(fd, out, n, offset);
}

namespace detail {

unsigned archive_dir(archive& a, unsigned parent, const std::string& name) {
    // The key pairs the parent with the name, so directories of the same name under different
    // parents stay separate nodes.
    const auto it = a.dirs.find({parent, name});
    if (it != a.dirs.end()) return it->second;
    archive_node d;
    d.e.directory = true;
    d.e.name = name;
    d.e.file_type = 0x0F;
    d.parent = parent;
    const auto key = static_cast<unsigned>(a.nodes.size());
    d.e.key = key;
    a.nodes.push_back(std::move(d));
    // The parent is looked up by index after the push_back, which may move the nodes; a reference
    // taken earlier would dangle.
    a.nodes[parent].children.push_back(key);
    a.dirs.emplace(std::make_pair(parent, name), key);
    return key;
}

// For parts {"A", "B", "F"}, finds or makes A under the root and B under A, then adds F to B.
// `parts` must not be empty and the root must already be nodes[0]. Files are not entered in
// `dirs`, so two with the same path become two nodes.
void archive_add(archive& a, const std::vector<std::string>& parts, archive_node node) {
    unsigned parent = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        parent = archive_dir(a, parent, parts[i]);
    node.e.name = parts.back();
    node.parent = parent;
    const auto key = static_cast<unsigned>(a.nodes.size());
    node.e.key = key;
    a.nodes.push_back(std::move(node));
    a.nodes[parent].children.push_back(key);
}

} // namespace detail

// `src_` points into this object's own `bytes_`, not at the parameter, which is gone once the
// constructor returns.
archive_volume::archive_volume(int fd, std::vector<unsigned char> bytes, long long size)
    : fd_(fd), bytes_(std::move(bytes)), src_{fd_, &bytes_, size} {}

archive_volume::~archive_volume() {
    if (fd_ >= 0) ::close(fd_);
}

open_result archive_volume::open() {
    const long long start = detail::nufx_start(src_);
    // A start of 0 is a bare archive and 128 behind a Binary II header is a wrapped one; any other
    // positive start means something else precedes the archive, which seals it.
    sealed_ = start > 0 && !(start == 128 && detail::binary2_at(src_, 0));
    if (start >= 0) return detail::nufx_open(src_, start, tree_);
    // A .bxy whose master header is damaged is still a ShrinkIt archive:
    // its records are listed as far as they read, and the damage shown.
    if (detail::nufx_in_binary2(src_)) return detail::nufx_open(src_, 128, tree_, false);
    return detail::binary2_open(src_, tree_);
}

// Entries are appended to `out`, which is not cleared. `damaged` tells of the whole archive, not
// of this directory; on false neither is touched.
bool archive_volume::list(unsigned key, std::vector<entry>& out, bool& damaged) const {
    if (key >= tree_.nodes.size() || !tree_.nodes[key].e.directory) return false;
    damaged = tree_.damaged;
    out.reserve(tree_.nodes[key].children.size());
    for (unsigned c : tree_.nodes[key].children)
        out.push_back(tree_.nodes[c].e);
    return true;
}

bool archive_volume::read_file(const entry& e, const sink_fn& sink) const {
    // Only the key is taken from `e`, so the entry must come from this volume; key 0 is the root.
    if (e.key == 0 || e.key >= tree_.nodes.size()) return false;
    const archive_node& n = tree_.nodes[e.key];
    if (n.e.directory || !n.readable) return false;
    return tree_.kind == archive_kind::nufx ? detail::nufx_read(src_, n, sink)
                                            : detail::binary2_read(src_, n, sink);
}

const char* archive_volume::why_unreadable(const entry& e) const {
    if (e.key == 0 || e.key >= tree_.nodes.size()) return "The record is damaged.";
    // Refusals are matched by their text, so rewording one where it is set changes the answer
    // here. Damage is tested before the packing: a damaged bzip2 record is reported as damaged,
    // not as unsupported.
    const archive_node& n = tree_.nodes[e.key];
    // A readable record whose data did not unpack or check is damaged too.
    if (n.readable || std::strcmp(n.refusal, "damaged record") == 0)
        return "The record is damaged.";
    if (std::strcmp(n.refusal, "too large") == 0) return "The record is too large.";
    switch (n.how) {
    case packing::lzc12:
        return "12-bit LZC compression is not supported.";
    case packing::lzc16:
        return "16-bit LZC compression is not supported.";
    case packing::bzip2:
        return "bzip2 compression is not supported.";
    default:
        return "The record is damaged.";
    }
}

std::unique_ptr<volume> open_archive_volume(const std::string& path, open_result& result) {
    result = open_result::unreadable;
    // O_NONBLOCK: a FIFO is refused below rather than waited on for a writer
    // (a regular file reads the same either way).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat sb;
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // From here the volume owns `fd`, and its destructor closes it on the failure return below.
    auto v = std::make_unique<archive_volume>(fd, std::vector<unsigned char>{}, sb.st_size);
    result = v->open();
    if (result != open_result::ok) return nullptr;
    return v;
}

std::unique_ptr<archive_volume> open_archive_memory(std::vector<unsigned char> bytes,
                                                    open_result& result) {
    // The size is taken before the move, which leaves `bytes` without its contents.
    const auto size = static_cast<long long>(bytes.size());
    auto v = std::make_unique<archive_volume>(-1, std::move(bytes), size);
    result = v->open();
    if (result != open_result::ok) return nullptr;
    return v;
}

} // namespace disk
