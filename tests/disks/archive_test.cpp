// SPDX-License-Identifier: MIT
// ShrinkIt and Binary II archives read as volumes: the same AppleWorks
// files out of every packing, the real archives made by others, disk
// archives against the images they hold, and damaged or hostile archives
// built from them in memory.
#include "disks/archives/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "disks/codecs/unpack.h"
#include "support/test_files.h"

namespace {

using testing_support::data_path;
using testing_support::file_bytes;

using bytes = std::vector<unsigned char>;

// A file archive in tests/data/archives, opened as every image file is.
std::unique_ptr<disk::volume> open_archive(const std::string& name) {
    disk::open_result r;
    auto v = disk::open_volume(data_path("archives/" + name), r);
    EXPECT_TRUE(v) << name << " result " << static_cast<int>(r);
    return v;
}

std::unique_ptr<disk::image> open_disk_archive(const std::string& name) {
    disk::open_result r;
    auto im = disk::open(data_path("archives/" + name), r);
    EXPECT_TRUE(im) << name << " result " << static_cast<int>(r);
    return im;
}

std::unique_ptr<disk::archive_volume> open_bytes(const bytes& b, disk::open_result& r) {
    return disk::open_archive_memory(b, r);
}

const disk::archive_node& node(const disk::volume& v, const disk::entry& e) {
    return dynamic_cast<const disk::archive_volume&>(v).tree().nodes.at(e.key);
}

// Every entry by its path ("DOCS/AW30TEST").
template <typename V>
std::map<std::string, disk::entry> walk(const V& im, bool* damaged = nullptr) {
    std::map<std::string, disk::entry> out;
    std::vector<std::pair<unsigned, std::string>> todo{{disk::root_key(im), ""}};
    while (!todo.empty()) {
        auto [key, prefix] = todo.back();
        todo.pop_back();
        std::vector<disk::entry> es;
        bool d = false;
        EXPECT_TRUE(disk::list(im, key, es, d)) << prefix;
        if (damaged) *damaged = *damaged || d;
        for (const disk::entry& e : es) {
            out[prefix + e.name] = e;
            if (e.directory) todo.emplace_back(e.key, prefix + e.name + "/");
        }
    }
    return out;
}

bool read(const disk::volume& v, const disk::entry& e, bytes& out) {
    out.clear();
    return disk::read_file(v, e, [&](const unsigned char* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    });
}

const std::map<std::string, std::pair<const char*, unsigned char>> Aw_files = {
    {"DOCS/AW30TEST", {"appleworks/aw30test.awp", 0x1A}},
    {"DOCS/PRESIDNT", {"appleworks/presidnt.adb", 0x19}},
    {"MATHQUIZ", {"appleworks/mathquiz.asp", 0x1B}},
};

TEST(Archive, EveryPackingGivesTheSameFiles) {
    for (const char* name :
         {"aw-lzw2.shk", "aw-stored.shk", "aw-deflate.shk", "aw-squeeze.shk", "aw.bny", "aw.bqy"}) {
        SCOPED_TRACE(name);
        auto im = open_archive(name);
        ASSERT_TRUE(im);
        bool damaged = false;
        const auto all = walk(*im, &damaged);
        EXPECT_FALSE(damaged);
        ASSERT_EQ(all.size(), 4u); // DOCS and three files
        EXPECT_TRUE(all.at("DOCS").directory);
        for (const auto& [path, want] : Aw_files) {
            ASSERT_TRUE(all.count(path)) << path;
            const disk::entry& e = all.at(path);
            EXPECT_EQ(e.file_type, want.second) << path;
            EXPECT_EQ(e.modified.year, 2026) << path;
            EXPECT_EQ(e.modified.month, 1) << path;
            EXPECT_EQ(e.modified.day, 2) << path;
            bytes got;
            EXPECT_TRUE(read(*im, e, got)) << path;
            EXPECT_TRUE(got == file_bytes(data_path(want.first))) << path;
        }
    }
}

TEST(Archive, PackingsNotReadAreListedAndRefused) {
    auto im = open_archive("aw-bzip2.shk");
    ASSERT_TRUE(im);
    const auto all = walk(*im);
    ASSERT_TRUE(all.count("MATHQUIZ"));
    EXPECT_EQ(all.at("MATHQUIZ").eof, 4048);
    bytes got;
    EXPECT_FALSE(read(*im, all.at("MATHQUIZ"), got));
    const disk::archive_node& n = node(*im, all.at("MATHQUIZ"));
    EXPECT_FALSE(n.readable);
    EXPECT_STREQ(n.refusal, "bzip2");
}

TEST(Archive, ArchivesMadeByOthers) {
    // An old LZW/1 archive: its stream CRC is checked on every read.
    auto old = open_archive("old-archive.shk");
    ASSERT_TRUE(old);
    const auto files = walk(*old);
    const std::map<std::string, long> sizes = {
        {"README", 489}, {"ChangeLog", 7711}, {"nulib.doc", 21237}};
    ASSERT_EQ(files.size(), sizes.size());
    for (const auto& [name, size] : sizes) {
        bytes got;
        EXPECT_TRUE(read(*old, files.at(name), got)) << name;
        EXPECT_EQ(static_cast<long>(got.size()), size) << name;
    }
    // Binary II around LZW/2; a name holding the other systems' separator
    // keeps it as a character.
    auto bxy = open_archive("Samples.BXY");
    ASSERT_TRUE(bxy);
    const auto samples = walk(*bxy);
    EXPECT_EQ(samples.size(), 6u);
    ASSERT_TRUE(samples.count("AppleWorks Test"));
    const disk::entry& aw = samples.at("AppleWorks Test");
    EXPECT_EQ(aw.file_type, 0x1A);
    EXPECT_EQ(aw.aux_type, 0xEE7B);
    bytes got;
    EXPECT_TRUE(read(*bxy, aw, got));
    EXPECT_TRUE(got == file_bytes(data_path("appleworks/aw30test.awp")));
    // Names in Mac OS Roman read as UTF-8.
    EXPECT_TRUE(samples.count("Teach Sample\u2122"));
    bool slash_kept = false;
    for (const auto& [path, e] : samples)
        slash_kept = slash_kept || (path.find(" / ") != std::string::npos && !e.directory);
    EXPECT_TRUE(slash_kept);
}

// What nulib2 prints for `member` of `archive` (-p, or -pb for Binary II);
// false when nulib2 is not installed.
bool nulib2_print(const std::string& flags, const std::string& archive, const std::string& member,
                  bytes& out) {
    if (std::system("command -v nulib2 >/dev/null 2>&1") != 0) return false;
    const std::string cmd = "nulib2 " + flags + " '" + data_path("archives/" + archive) + "' '" +
                            member + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return false;
    out.clear();
    unsigned char buf[8192];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.insert(out.end(), buf, buf + n);
    return ::pclose(p) == 0;
}

// nulib2, a reader we did not write, gives the same bytes for every member.
TEST(Archive, AgreesWithNulib2) {
    struct row {
        const char* archive;
        const char* flags;
        const char* member; // as nulib2 names it
        const char* path;   // as the volume lists it; "" for a disk archive's disk
    };
    const row rows[] = {
        {"aw-lzw2.shk", "-p", "DOCS:PRESIDNT", "DOCS/PRESIDNT"},
        {"aw-deflate.shk", "-p", "DOCS:AW30TEST", "DOCS/AW30TEST"},
        {"aw-squeeze.shk", "-p", "MATHQUIZ", "MATHQUIZ"},
        {"old-archive.shk", "-p", "nulib.doc", "nulib.doc"},
        {"old-archive.shk", "-p", "ChangeLog", "ChangeLog"},
        {"aw.bqy", "-pb", "DOCS/PRESIDNT.QQ", "DOCS/PRESIDNT"},
        {"aw.bny", "-pb", "MATHQUIZ", "MATHQUIZ"},
        {"Samples.BXY", "-p", "AppleWorks Test", "AppleWorks Test"},
        {"test-files.sdk", "-p", "NEW.DISK", ""},
        {"SIMPLE.DOS.SDK", "-p", "NEW.DISK", ""},
    };
    if (std::system("command -v nulib2 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "nulib2 is not installed";
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.archive) + " " + r.member);
        bytes want;
        ASSERT_TRUE(nulib2_print(r.flags, r.archive, r.member, want));
        bytes got;
        if (*r.path == 0) {
            auto im = open_disk_archive(r.archive);
            ASSERT_TRUE(im);
            got = *im->dev->held();
        } else {
            auto v = open_archive(r.archive);
            ASSERT_TRUE(v);
            const auto all = walk(*v);
            ASSERT_TRUE(all.count(r.path));
            EXPECT_TRUE(read(*v, all.at(r.path), got));
        }
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
    }
}

// A disk archive opens as its volume, byte for byte the image it was made of.
TEST(Archive, DiskArchivesOpenAsTheirVolume) {
    struct row {
        const char* archive;
        const char* image; // in tests/data/images; gzipped ones are inflated
        disk::file_system fs;
        const char* volume;
    };
    const row rows[] = {
        {"test-files.sdk", "samples-800k.po.gz", disk::file_system::prodos, "SAMPLES"},
        {"dirtest.sdk", "simple-dir-test.po", disk::file_system::prodos, "DIRTEST"},
        {"SIMPLE.DOS.SDK", nullptr, disk::file_system::dos33, "DOS33"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.archive);
        auto im = open_disk_archive(r.archive);
        ASSERT_TRUE(im);
        EXPECT_EQ(im->fs, r.fs);
        EXPECT_EQ(im->volume, r.volume);
        EXPECT_TRUE(im->locked) << "a disk archive is never written back";
        if (!r.image) continue;
        disk::open_result res;
        auto ref = disk::open_memory(file_bytes(data_path(std::string("images/") + r.image)), res);
        ASSERT_TRUE(ref);
        const bytes want = *ref->dev->held();
        EXPECT_TRUE(*im->dev->held() == want);
    }
    auto dos = open_disk_archive("SIMPLE.DOS.SDK");
    ASSERT_TRUE(dos);
    EXPECT_TRUE(walk(*dos).count("HELLO"));
}

// A self-extracting archive puts a program of about 12K in front; the
// archive is found behind it, and behind a Binary II header.
TEST(Archive, FoundBehindAWrapper) {
    const bytes shk = file_bytes(data_path("archives/aw-lzw2.shk"));
    bytes sea(12005 + shk.size(), 0x60);
    std::copy(shk.begin(), shk.end(), sea.end() - static_cast<long>(shk.size()));
    disk::open_result r;
    auto v = disk::open_archive_memory(sea, r);
    ASSERT_TRUE(v);
    const auto all = walk(*v);
    bytes got;
    ASSERT_TRUE(all.count("DOCS/AW30TEST"));
    EXPECT_TRUE(read(*v, all.at("DOCS/AW30TEST"), got));
    EXPECT_TRUE(got == file_bytes(data_path("appleworks/aw30test.awp")));
    // Junk where nothing says an archive follows is no archive.
    EXPECT_FALSE(disk::open_archive_memory(bytes(70000, 0x60), r));
    EXPECT_EQ(r, disk::open_result::not_image);
}

// --- damage ------------------------------------------------------------------

unsigned word_at(const bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}
void put_word(bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void put_dword(bytes& b, std::size_t at, unsigned long v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> 8 * i);
}

// The end of the thread headers of the record at `at`.
std::size_t headers_end(const bytes& b, std::size_t at) {
    const unsigned attrib = word_at(b, at + 6);
    const unsigned threads = word_at(b, at + 10);
    return at + attrib + word_at(b, at + attrib - 2) + 16 * threads;
}

// Gives the record at `at` a header CRC that checks again after an edit.
void reseal(bytes& b, std::size_t at) {
    const std::size_t end = headers_end(b, at);
    put_word(b, at + 4, disk::unpack::crc16(0, b.data() + at + 6, end - at - 6));
}

// The offset of the first thread of kind data of the first record.
std::size_t first_data_thread(const bytes& b, std::size_t& thread_header) {
    const std::size_t rec = 48;
    const unsigned attrib = word_at(b, rec + 6);
    std::size_t th = rec + attrib + word_at(b, rec + attrib - 2);
    std::size_t data = headers_end(b, rec);
    for (unsigned i = 0; i < word_at(b, rec + 10); ++i, th += 16) {
        if (word_at(b, th) == 2) {
            thread_header = th;
            return data;
        }
        data += word_at(b, th + 12) | word_at(b, th + 14) << 16;
    }
    return 0;
}

TEST(ArchiveDamage, ARecordThatDoesNotCheckIsListedButNotRead) {
    const bytes good = file_bytes(data_path("archives/aw-lzw2.shk"));
    disk::open_result r;
    // A flipped byte in the first record's header (its access flags): the CRC fails.
    bytes bad_header = good;
    bad_header[48 + 18] ^= 0x01;
    auto im = open_bytes(bad_header, r);
    ASSERT_TRUE(im);
    auto all = walk(*im);
    ASSERT_EQ(all.size(), 4u) << "every record is still listed";
    bytes got;
    EXPECT_FALSE(read(*im, all.at("DOCS/PRESIDNT"), got));
    EXPECT_STREQ(node(*im, all.at("DOCS/PRESIDNT")).refusal, "damaged record");
    EXPECT_TRUE(read(*im, all.at("MATHQUIZ"), got)) << "the other records read";

    // A flipped byte in the packed data: the thread's CRC (or the LZW) fails.
    bytes bad_data = good;
    std::size_t th = 0;
    const std::size_t data = first_data_thread(bad_data, th);
    ASSERT_GT(data, 0u);
    bad_data[data + 40] ^= 0x20;
    im = open_bytes(bad_data, r);
    ASSERT_TRUE(im);
    all = walk(*im);
    EXPECT_FALSE(read(*im, all.at("DOCS/PRESIDNT"), got));
    EXPECT_TRUE(read(*im, all.at("MATHQUIZ"), got));
}

// A .bxy whose ShrinkIt master header is damaged is still that archive:
// every record that reads is listed and read, and the archive says it is
// damaged. (A Binary II file whose first entry is no ShrinkIt archive, as
// aw.bny, stays Binary II.)
TEST(ArchiveDamage, AWrappedArchiveWhoseMasterHeaderIsDamagedShowsItsRecords) {
    const bytes good = file_bytes(data_path("archives/Samples.BXY"));
    disk::open_result r;
    const auto sound = open_bytes(good, r);
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->tree().master_damaged);
    const auto want = walk(*sound);
    ASSERT_EQ(want.size(), 6u);
    struct row {
        const char* what;
        std::size_t at; // the byte flipped, in the master header after the 128 of Binary II
    };
    for (const row& d : {row{"its id", 128 + 1}, row{"its CRC", 128 + 6},
                         row{"the record count", 128 + 8}, row{"a date", 128 + 20}}) {
        SCOPED_TRACE(d.what);
        bytes bad = good;
        bad[d.at] ^= 0x01;
        const auto v = open_bytes(bad, r);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->kind(), disk::volume_kind::nufx);
        EXPECT_TRUE(v->tree().master_damaged);
        bool damaged = false;
        const auto all = walk(*v, &damaged);
        EXPECT_TRUE(damaged);
        ASSERT_EQ(all.size(), want.size());
        for (const auto& [path, e] : want) {
            ASSERT_TRUE(all.count(path)) << path;
            bytes got, expected;
            EXPECT_EQ(read(*sound, e, expected), read(*v, all.at(path), got)) << path;
            EXPECT_TRUE(got == expected) << path;
        }
    }
    const auto plain = open_archive("aw.bny");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind(), disk::volume_kind::binary2);
}

TEST(ArchiveDamage, CutShortAnywhere) {
    for (const char* name : {"aw-lzw2.shk", "aw-squeeze.shk", "aw.bqy", "old-archive.shk"}) {
        const bytes good = file_bytes(data_path(std::string("archives/") + name));
        for (std::size_t len = 0; len < good.size(); len += 1 + len / 7) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(len));
            disk::open_result r;
            auto im = open_bytes(bytes(good.begin(), good.begin() + len), r);
            if (!im) continue; // not found as an archive at all: a drive that is not ready
            bool damaged = false;
            for (const auto& [path, e] : walk(*im, &damaged)) {
                bytes got;
                // A squeezed Binary II file lists its packed size.
                const bool squeezed = node(*im, e).how == disk::packing::squeezed_file;
                if (!e.directory && read(*im, e, got) && !squeezed) {
                    EXPECT_EQ(static_cast<long>(got.size()), e.eof);
                }
            }
        }
    }
}

TEST(ArchiveDamage, DamagedDiskArchivesAreNoVolume) {
    const bytes good = file_bytes(data_path("archives/dirtest.sdk"));
    std::size_t th = 0;
    const std::size_t data = first_data_thread(good, th);
    ASSERT_GT(data, 0u);
    struct row {
        const char* what;
        bytes b;
    };
    std::vector<row> rows;
    rows.push_back({"cut short", bytes(good.begin(), good.end() - 100)});
    bytes flipped = good;
    flipped[data + 200] ^= 0x10;
    rows.push_back({"packed data flipped", flipped});
    bytes master = good;
    master[20] ^= 0x01; // a date in the master header: its CRC fails
    rows.push_back({"master header", master});
    // A disk past the largest volume (65,536 blocks of 1024 bytes): cut off
    // before anything is decompressed.
    bytes bomb = good;
    put_dword(bomb, 48 + 26, 65535);
    put_word(bomb, 48 + 30, 1024);
    reseal(bomb, 48);
    rows.push_back({"too large", bomb});
    for (const row& r : rows) {
        disk::open_result res;
        EXPECT_FALSE(disk::open_memory(r.b, res)) << r.what;
        // A master header that does not check is no archive at all.
        EXPECT_EQ(res, r.what == std::string("master header") ? disk::open_result::not_image
                                                              : disk::open_result::bad_archive)
            << r.what;
    }
}

TEST(ArchiveDamage, AFileClaimingMoreThanAVolumeHoldsIsRefused) {
    bytes b = file_bytes(data_path("archives/aw-stored.shk"));
    std::size_t th = 0;
    ASSERT_GT(first_data_thread(b, th), 0u);
    put_dword(b, th + 8, 0x7FFFFFFF); // its size
    reseal(b, 48);
    disk::open_result r;
    auto im = open_bytes(b, r);
    ASSERT_TRUE(im);
    const auto all = walk(*im);
    bytes got;
    EXPECT_FALSE(read(*im, all.at("DOCS/PRESIDNT"), got));
    EXPECT_STREQ(node(*im, all.at("DOCS/PRESIDNT")).refusal, "too large");
}

// --- the decompressors on their own -----------------------------------------

TEST(Unpack, SqueezeStopsAtItsLimit) {
    const bytes b = file_bytes(data_path("archives/aw.bqy"));
    // The first file's squeezed bytes follow the DOCS entry's header and its own.
    const bytes file(b.begin() + 256, b.begin() + 256 + (b[128 + 20] | b[128 + 21] << 8));
    ASSERT_TRUE(disk::unpack::is_squeezed_file(file));
    bytes out;
    auto sink = [&](const unsigned char* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    };
    EXPECT_TRUE(disk::unpack::unsqueeze_file(file, 1 << 20, sink));
    EXPECT_TRUE(out == file_bytes(data_path("appleworks/aw30test.awp")));
    out.clear();
    EXPECT_FALSE(disk::unpack::unsqueeze_file(file, 1000, sink));
    EXPECT_LE(out.size(), 1000u);
    bytes wrong_sum = file;
    wrong_sum[2] ^= 1;
    EXPECT_FALSE(disk::unpack::unsqueeze_file(wrong_sum, 1 << 20, sink));
}

TEST(Unpack, Crc16IsTheXmodemOne) {
    const unsigned char check[] = "123456789";
    EXPECT_EQ(disk::unpack::crc16(0, check, 9), 0x31C3);
}

} // namespace
