// SPDX-License-Identifier: MIT
// A blank ProDOS volume in a new image file: the volume directory's four
// blocks and a bit map with every block after them free.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "disks/filesystems/prodos_layout.h"
#include "disks/write.h"

namespace disk {

using namespace prodos;

// Creates an image file holding an empty ProDOS volume, and refuses when the path already exists.
// Once size and name are checked, the file is stretched to its full length, then the four linked
// directory blocks and the bit map are written in place. One flag gathers the failures of these
// steps: once it is false the later block writes are skipped, and at the end the file is removed.
write_result format_prodos(const std::string& path, unsigned blocks, const std::string& name) {
    if (blocks < 16 || blocks > 65535) return write_result::full;
    if (!valid_prodos_name(name)) return write_result::bad_name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? write_result::exists : write_result::io_error;
    const unsigned bitmap_blocks = (blocks + 4095) / 4096;
    // For 280 blocks the bit map takes one block and the first free block is 7; for 65535 it takes
    // 16 and the first is 22.
    const unsigned first_free = 6 + bitmap_blocks;
    bool ok = ::ftruncate(fd, static_cast<off_t>(blocks) * Block_size) == 0;
    auto put = [&](unsigned block, const unsigned char* b) {
        ok =
            ok && ::pwrite(fd, b, Block_size, static_cast<off_t>(block) * Block_size) == Block_size;
    };
    for (unsigned d = 2; d <= 5; ++d) {
        block_buf b{};
        put_word(b.data(), d == 2 ? 0 : d - 1);
        put_word(b.data() + 2, d == 5 ? 0 : d + 1);
        if (d == 2) {
            unsigned char* h = b.data() + 4;
            put_name(h, 0xF, name);
            put_now(h + 0x18);
            h[0x1E] = 0xC3;
            h[0x1F] = Entry_length;
            h[0x20] = Entries_per_block;
            put_word(h + 0x23, 6);
            put_word(h + 0x25, blocks);
        }
        put(d, b.data());
    }
    for (unsigned i = 0; i < bitmap_blocks; ++i) {
        block_buf b{};
        for (unsigned bit = 0; bit < 4096; ++bit) {
            const unsigned block = i * 4096 + bit;
            if (block >= first_free && block < blocks)
                b[bit / 8] = static_cast<unsigned char>(b[bit / 8] | 0x80 >> (bit % 8));
        }
        put(6 + i, b.data());
    }
    // The calls stand left of the && so that both run, and the descriptor is closed, even after an
    // earlier failure.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok ? write_result::ok : write_result::io_error;
}

} // namespace disk
