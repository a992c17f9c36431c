// SPDX-License-Identifier: MIT
// The disks library linked with nothing else: this program links its
// objects whole and no part of platform/, src/ or converters/, so a call
// from it into any of them fails to link here. An edit too runs alone:
// a working copy, a change and the rename over the image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "disks/volume.h"
#include "disks/write.h"
#include "support/test_files.h"

namespace {

TEST(DisksAlone, ImagesAndArchivesOpenAndRead) {
    for (const char* name : {"images/simple-dir-test.po", "images/dos-files.do.gz",
                             "archives/test-files.sdk", "images/prodos-disk.2mg"}) {
        disk::open_result r;
        auto v = disk::open_volume(testing_support::data_path(name), r);
        ASSERT_TRUE(v) << name;
        std::vector<disk::entry> entries;
        bool damaged = false;
        ASSERT_TRUE(disk::list(*v, v->root_key(), entries, damaged)) << name;
        EXPECT_FALSE(damaged) << name;
        ASSERT_FALSE(entries.empty()) << name;
        for (const auto& e : entries)
            if (!e.directory) {
                std::vector<unsigned char> data;
                EXPECT_TRUE(disk::read_file(*v, e,
                                            [&](const unsigned char* p, std::size_t n) {
                                                data.insert(data.end(), p, p + n);
                                                return true;
                                            }))
                    << name << " " << e.name;
                EXPECT_EQ(static_cast<long>(data.size()), e.eof) << name << " " << e.name;
            }
    }
}

TEST(DisksAlone, AnEditIsMadeAndPutInPlace) {
    char dir[] = "/tmp/disks-alone-XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string path = std::string(dir) + "/blank.po";
    ASSERT_EQ(disk::format_prodos(path, 280, "ALONE"), disk::write_result::ok);
    {
        disk::prodos_edit edit;
        ASSERT_EQ(edit.begin(path), disk::write_result::ok);
        const std::vector<unsigned char> data(1000, 'x');
        ASSERT_EQ(edit.add_file(2, disk::prodos_name_for("NOTE.GWP", false), data),
                  disk::write_result::ok);
        ASSERT_EQ(edit.commit(), disk::write_result::ok);
    }
    disk::open_result r;
    auto v = disk::open_volume(path, r);
    ASSERT_TRUE(v);
    std::vector<disk::entry> entries;
    bool damaged = false;
    ASSERT_TRUE(disk::list(*v, v->root_key(), entries, damaged));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "NOTE");
    EXPECT_EQ(entries[0].eof, 1000);
    ::unlink(path.c_str());
    ::rmdir(dir);
}

} // namespace
