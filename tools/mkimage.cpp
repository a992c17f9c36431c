// SPDX-License-Identifier: MIT
// mkimage: makes a blank ProDOS volume and puts host files into it, each
// named and typed from its DOS name as the disk-image drives do
// (letter.awp becomes LETTER, type AWP). The demo's apple.po is made so:
//   mkimage demo/apple.po 280 DEMO welcome.awp letters/invite.awp ...
// A file in a sub-directory goes into a directory of that name.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "disks/write.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: mkimage IMAGE BLOCKS VOLUME [FILE...]\n");
        return 2;
    }
    const std::string image = argv[1];
    const unsigned blocks = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    if (disk::format_prodos(image, blocks, argv[3]) != disk::write_result::ok) {
        std::fprintf(stderr, "mkimage: cannot make %s\n", image.c_str());
        return 1;
    }
    disk::prodos_edit ed;
    if (ed.begin(image) != disk::write_result::ok) return 1;
    std::map<std::string, unsigned> dirs;
    for (int i = 4; i < argc; ++i) {
        const std::string path = argv[i];
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "mkimage: cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<unsigned char> data(std::istreambuf_iterator<char>(in), {});
        unsigned dir = 2;
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            const std::string sub = path.substr(0, slash);
            const std::string leaf = sub.substr(sub.rfind('/') + 1);
            if (!dirs.count(sub)) {
                unsigned key = 0;
                if (ed.make_dir(2, disk::prodos_name_for(leaf, true), key) !=
                    disk::write_result::ok)
                    return 1;
                dirs[sub] = key;
            }
            dir = dirs[sub];
        }
        const disk::new_file e = disk::prodos_name_for(path.substr(slash + 1), false);
        if (ed.add_file(dir, e, data) != disk::write_result::ok) {
            std::fprintf(stderr, "mkimage: cannot add %s\n", path.c_str());
            return 1;
        }
    }
    return ed.commit() == disk::write_result::ok ? 0 : 1;
}
