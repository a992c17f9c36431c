// SPDX-License-Identifier: MIT
// The disk-image reader on the real images in tests/data/images: which
// kind each is, the listings against what the volumes hold, every file's
// bytes, and damaged images built from them in memory.
#include "disks/image.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using testing_support::data_path;
using testing_support::file_bytes;

using bytes = std::vector<unsigned char>;

std::unique_ptr<disk::image> open_image(const std::string& name) {
    disk::open_result r;
    auto im = disk::open(data_path("images/" + name), r);
    EXPECT_TRUE(im) << name << " result " << static_cast<int>(r);
    return im;
}

// The image's bytes as the file holds them, inflated when gzipped.
bytes raw_image(const std::string& name) {
    bytes b = file_bytes(data_path("images/" + name));
    if (b.size() < 2 || b[0] != 0x1F || b[1] != 0x8B) return b;
    disk::open_result r;
    auto im = disk::open_memory(b, r);
    return im && im->dev->held() ? *im->dev->held() : bytes{};
}

// Every entry of the volume by its path ("DOCS/APPLEWORKS.TEST").
std::map<std::string, disk::entry> walk(const disk::image& im) {
    std::map<std::string, disk::entry> out;
    std::vector<std::pair<unsigned, std::string>> todo{{disk::root_key(im), ""}};
    while (!todo.empty()) {
        auto [key, prefix] = todo.back();
        todo.pop_back();
        std::vector<disk::entry> es;
        bool damaged = false;
        EXPECT_TRUE(disk::list(im, key, es, damaged)) << prefix;
        EXPECT_FALSE(damaged) << prefix;
        for (const disk::entry& e : es) {
            out[prefix + e.name] = e;
            if (e.directory) todo.emplace_back(e.key, prefix + e.name + "/");
        }
    }
    return out;
}

bytes read(const disk::image& im, const disk::entry& e) {
    bytes out;
    EXPECT_TRUE(disk::read_file(im, e, out)) << e.name;
    return out;
}

TEST(DiskImage, KindFoundFromTheContents) {
    struct row {
        const char* file;
        disk::file_system fs;
        bool dos_order, gzipped, two_img, locked;
        unsigned blocks;
        const char* volume;
    };
    const row rows[] = {
        {"samples-800k.po.gz", disk::file_system::prodos, false, true, false, false, 1600,
         "SAMPLES"},
        {"simple-dir-test.po", disk::file_system::prodos, false, false, false, false, 280,
         "DIRTEST"},
        {"extended.do", disk::file_system::prodos, true, false, false, false, 280, "FORKED"},
        {"prodos-disk.2mg", disk::file_system::prodos, false, false, true, true, 280, "FORKED"},
        {"dos33-disk.2mg", disk::file_system::dos33, true, false, true, false, 280, "DOS33"},
        {"simple-sparse.do", disk::file_system::dos33, true, false, false, false, 280, "DOS33"},
        {"dos-files.do.gz", disk::file_system::dos33, true, true, false, false, 280, "DOS33"},
    };
    for (const row& r : rows) {
        auto im = open_image(r.file);
        ASSERT_TRUE(im);
        EXPECT_EQ(im->fs, r.fs) << r.file;
        EXPECT_EQ(im->dos_order(), r.dos_order) << r.file;
        EXPECT_EQ(im->gzipped, r.gzipped) << r.file;
        EXPECT_EQ(im->two_img, r.two_img) << r.file;
        EXPECT_EQ(im->locked, r.locked) << r.file;
        EXPECT_EQ(im->total_blocks, r.blocks) << r.file;
        EXPECT_EQ(im->volume, r.volume) << r.file;
        EXPECT_EQ(im->dev->held() == nullptr, !r.gzipped)
            << r.file << ": only gzip is held in memory";
    }
    disk::open_result result;
    EXPECT_FALSE(disk::open(data_path("images/nonsense.do.gz"), result));
    EXPECT_EQ(result, disk::open_result::not_image);
    EXPECT_FALSE(disk::open(data_path("images/missing.po"), result));
    EXPECT_EQ(result, disk::open_result::unreadable);
}

TEST(DiskImage, SamplesListingAndAppleWorksFiles) {
    auto im = open_image("samples-800k.po.gz");
    ASSERT_TRUE(im);
    const auto all = walk(*im);
    struct row {
        const char* path;
        unsigned char type;
        unsigned short aux;
        long eof;
        disk::date_time modified;
    };
    const row rows[] = {
        {"DOCS/APPLEWORKS.TEST", 0x1A, 0xEE7B, 2214, {2004, 10, 13, 12, 6}},
        {"DOCS/AW51.TEST", 0x1A, 0x800B, 919, {2017, 11, 11, 9, 58}},
        {"DOCS/PRESIDENTS", 0x19, 0xC07F, 4780, {2023, 9, 24, 17, 48}},
        {"DOCS/MATH.QUIZ", 0x1B, 0x807B, 4048, {2023, 9, 25, 16, 56}},
        {"DOCS/SAMPLE.TEXT", 0x04, 0x0000, 311, {2003, 3, 5, 16, 34}},
        {"DOCS/RANDOM.TXT", 0x04, 0x0800, 18434, {2022, 6, 4, 18, 14}},
        {"GRAPHICS/SYSTEM.CHARSET", 0x05, 0x0000, 1024, {1979, 6, 14, 0, 0}},
        {"GRAPHICS/PRINTSHOP/PS.MR.SUN", 0x06, 0x5800, 576, {}},
    };
    for (const row& r : rows) {
        ASSERT_TRUE(all.count(r.path)) << r.path;
        const disk::entry& e = all.at(r.path);
        EXPECT_EQ(e.file_type, r.type) << r.path;
        EXPECT_EQ(e.aux_type, r.aux) << r.path;
        EXPECT_EQ(e.eof, r.eof) << r.path;
        EXPECT_EQ(e.modified.year, r.modified.year) << r.path;
        EXPECT_EQ(e.modified.month, r.modified.month) << r.path;
        EXPECT_EQ(e.modified.day, r.modified.day) << r.path;
        EXPECT_EQ(e.modified.hour, r.modified.hour) << r.path;
        EXPECT_EQ(e.modified.minute, r.modified.minute) << r.path;
    }
    EXPECT_TRUE(all.at("GRAPHICS/PRINTSHOP/PS.MR.SUN").locked);
    EXPECT_FALSE(all.at("DOCS/APPLEWORKS.TEST").locked);
    int dirs = 0;
    for (const auto& [path, e] : all) {
        if (e.directory) {
            ++dirs;
            continue;
        }
        EXPECT_EQ(static_cast<long>(read(*im, e).size()), e.eof) << path;
    }
    EXPECT_EQ(dirs, 8); // GRAPHICS (PRINTSHOP GSFONT SHAPETABLE SHR), DOCS, CODE (LISA)
    EXPECT_EQ(all.size(), 86u);

    // Real AppleWorks files, byte for byte as loose samples hold them.
    EXPECT_EQ(read(*im, all.at("DOCS/APPLEWORKS.TEST")),
              file_bytes(data_path("appleworks/aw30test.awp")));
    EXPECT_EQ(read(*im, all.at("DOCS/AW51.TEST")),
              file_bytes(data_path("appleworks/aw51test.awp")));
}

// The same file stored on two volumes, two containers or two file systems
// reads the same: RANDOM.TXT on two ProDOS volumes, EXTTEXT in DOS order and
// in 2IMG, and the Integer BASIC listing and program on DOS 3.3 and ProDOS
// (text with its high bit cleared, the program without its length word).
TEST(DiskImage, SameFileSameBytesEverywhere) {
    struct pair {
        const char *image_a, *path_a, *image_b, *path_b;
        long size;
    };
    const pair pairs[] = {
        {"samples-800k.po.gz", "DOCS/RANDOM.TXT", "simple-sparse.po.gz", "SPARSE/RANDOM.TXT",
         18434},
        {"extended.do", "EXTTEXT", "prodos-disk.2mg", "EXTTEXT", 226},
        {"samples-800k.po.gz", "CODE/INT.LISTING", "dos-files.do.gz", "INT LISTING", 1380},
        {"samples-800k.po.gz", "CODE/INT.TEST", "dos-files.do.gz", "INT TEST", 1014},
    };
    for (const pair& p : pairs) {
        auto a = open_image(p.image_a), b = open_image(p.image_b);
        ASSERT_TRUE(a && b);
        const bytes da = read(*a, walk(*a).at(p.path_a)), db = read(*b, walk(*b).at(p.path_b));
        EXPECT_EQ(static_cast<long>(da.size()), p.size) << p.path_a;
        EXPECT_EQ(da, db) << p.path_a << " / " << p.path_b;
    }
}

TEST(DiskImage, SeedlingSaplingTreeAndSparseFiles) {
    auto im = open_image("simple-sparse.po.gz");
    ASSERT_TRUE(im);
    const auto all = walk(*im);
    // SIZES/Ln holds n bytes counting 0, 1, .. 254, 0, ..., starting again
    // every 8 KB (its maker wrote 8 KB at a time).
    const std::pair<long, unsigned> sizes[] = {
        {0, 1}, {1, 1}, {2, 1}, {511, 1}, {512, 1}, {513, 2}, {8192, 2}, {131072, 2}, {131073, 3}};
    for (auto [n, storage] : sizes) {
        const disk::entry& e = all.at("SIZES/L" + std::to_string(n));
        EXPECT_EQ(e.form, storage) << n;
        const bytes d = read(*im, e);
        ASSERT_EQ(static_cast<long>(d.size()), n);
        for (long i = 0; i < n; ++i)
            if (d[i] != i % 8192 % 255) {
                ADD_FAILURE() << "L" << n << " differs at " << i;
                break;
            }
    }
    // SPARSE.BIN: the byte k at 1024 k, zeros between.
    const bytes s = read(*im, all.at("SPARSE/SPARSE.BIN"));
    ASSERT_EQ(s.size(), 10241u);
    for (std::size_t i = 0; i < s.size(); ++i)
        ASSERT_EQ(s[i], i % 1024 == 0 ? i / 1024 : 0) << i;
    // A seedling whose EOF reaches far past its one block reads zeros there.
    const bytes big = read(*im, all.at("SPARSE/MAX.SEEDLING"));
    ASSERT_EQ(big.size(), 16777215u);
    EXPECT_EQ(std::count(big.begin() + 512, big.end(), 0), 16777215 - 512);

    auto first = open_image("sparse-first-block.po.gz");
    ASSERT_TRUE(first);
    const auto f = walk(*first);
    for (const char* path : {"SPARSE", "FORK"}) {
        const bytes d = read(*first, f.at(path));
        ASSERT_EQ(d.size(), 524u) << path;
        EXPECT_EQ(std::count(d.begin(), d.begin() + 512, 0), 512) << path;
        EXPECT_EQ(std::string(d.begin() + 512, d.end()), "Hello World\n") << path;
    }
    const bytes tree = read(*first, f.at("SPARSE2"));
    ASSERT_EQ(tree.size(), 131086u);
    EXPECT_EQ(std::count(tree.begin(), tree.begin() + 131072, 0), 131072);
    EXPECT_EQ(read(*first, f.at("FORK2")), tree);
}

TEST(DiskImage, NestedDirectories) {
    auto im = open_image("simple-dir-test.po");
    ASSERT_TRUE(im);
    const auto all = walk(*im);
    EXPECT_TRUE(all.at("SUBDIR1").directory);
    EXPECT_TRUE(all.at("SUBDIR1/SUBDIR2/SUBDIR3").directory);
    EXPECT_EQ(all.at("SUBDIR1/SUBDIR2/SUBDIR3/LEAF").eof, 13);
    EXPECT_EQ(all.at("SUBDIR1/SUBDIR2/A26").eof, 13);
    EXPECT_EQ(all.at("SUBDIR1/O").modified.year, 0); // no dates on this volume
    EXPECT_EQ(all.size(), 2u + 1 + 15 + 1 + 26 + 1 + 1);
}

TEST(DiskImage, Dos33CatalogAndFiles) {
    auto im = open_image("simple-sparse.do");
    ASSERT_TRUE(im);
    std::vector<disk::entry> es;
    bool damaged = true;
    ASSERT_TRUE(disk::list(*im, disk::root_key(*im), es, damaged));
    EXPECT_FALSE(damaged);
    std::map<std::string, disk::entry> by;
    for (const disk::entry& e : es)
        by[e.name] = e;
    EXPECT_EQ(es.size(), 16u);
    ASSERT_TRUE(by.count("TXT SMALL") && by.count("case test") && by.count("CASE TEST"));
    EXPECT_EQ(by.at("TXT SMALL").file_type, 0x04);
    EXPECT_EQ(by.at("HELLO").file_type, 0xFC);
    EXPECT_EQ(by.at("BIG BIN").file_type, 0x06);
    const bytes text = read(*im, by.at("TXT SMALL"));
    EXPECT_EQ(std::string(text.begin(), text.end()), "HELLO, WORLD!\rGOODBYE.\r");
    EXPECT_EQ(by.at("TXT SMALL").eof, 23);
    EXPECT_EQ(by.at("BIG BIN").eof, 8184);
    EXPECT_EQ(read(*im, by.at("BIG BIN")).size(), 8184u);
    // Random-access text files: records apart, with zeros between them (and
    // holes, the first record here being one), all of them read.
    const bytes sparse = read(*im, by.at("SPARSE-TEXT")); // records 2, 8, 122, 488 of 256 bytes
    EXPECT_EQ(by.at("SPARSE-TEXT").eof, static_cast<long>(sparse.size()));
    ASSERT_EQ(sparse.size(), 488u * 256 + 4);
    for (unsigned record : {2u, 8u, 122u, 488u}) {
        const std::string text(sparse.begin() + record * 256, sparse.begin() + record * 256 + 5);
        EXPECT_EQ(text.substr(0, text.find('\r')), std::to_string(record)) << record;
    }
    EXPECT_EQ(std::count(sparse.begin(), sparse.begin() + 512, 0), 512);

    auto locked = open_image("dos-files.do.gz");
    ASSERT_TRUE(locked);
    ASSERT_TRUE(disk::list(*locked, 0, es, damaged));
    const auto animals =
        std::find_if(es.begin(), es.end(), [](auto& e) { return e.name == "ANIMALSFILE"; });
    ASSERT_NE(animals, es.end());
    const bytes records = read(*locked, *animals); // 80-byte records, the last at $3C0
    EXPECT_EQ(animals->eof, 966);
    ASSERT_EQ(records.size(), 966u);
    EXPECT_EQ(std::string(records.begin(), records.begin() + 5), "6,12\r");
    EXPECT_EQ(std::string(records.begin() + 0x50, records.begin() + 0x69),
              "DOES IT LIVE IN THE WATER");
    for (const disk::entry& e : es)
        EXPECT_EQ(e.locked, e.name == "COLOSSAL.SET" || e.name == "RANDYS HIRES ROUTINES")
            << e.name;
}

// --- damaged images, made from the real ones in memory ---------------------

std::unique_ptr<disk::image> from(bytes b, disk::open_result& r) {
    return disk::open_memory(std::move(b), r);
}

void put_word(bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

bytes gzip(const bytes& in) {
    uLongf n = compressBound(in.size()) + 64;
    bytes out(n);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(DiskImageDamage, ContainersThatLie) {
    disk::open_result r;
    EXPECT_FALSE(from({}, r));
    EXPECT_EQ(r, disk::open_result::not_image);
    EXPECT_FALSE(from(bytes(143360, 0), r));
    EXPECT_EQ(r, disk::open_result::not_image);
    EXPECT_FALSE(from({0x1F, 0x8B, 8, 0, 1, 2, 3, 4, 5, 6, 7}, r));
    EXPECT_EQ(r, disk::open_result::bad_gzip);
    const bytes dirtest = file_bytes(data_path("images/simple-dir-test.po"));
    bytes cut = gzip(dirtest);
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(from(cut, r));
    EXPECT_EQ(r, disk::open_result::bad_gzip);
    // More than 32 MB once inflated.
    bytes bomb = dirtest;
    bomb.resize((32u << 20) + 512);
    EXPECT_FALSE(from(gzip(bomb), r));
    EXPECT_EQ(r, disk::open_result::bad_gzip);
    bytes ok = dirtest;
    ok.resize(32u << 20); // exactly 32 MB still opens
    EXPECT_TRUE(from(gzip(ok), r));

    const bytes two = file_bytes(data_path("images/prodos-disk.2mg"));
    struct lie {
        std::size_t at;
        unsigned long value;
    };
    const lie lies[] = {
        {0x18, 0x100000}, // data offset past the file
        {0x1C, 0x30000},  // data length past the file
        {0x18, 0x10},     // data inside the header
        {0x08, 0x10},     // header length too short
        {0x0C, 2},        // nibbles
        {0x14, 281},      // blocks that disagree with the length
    };
    for (const lie& l : lies) {
        bytes b = two;
        for (int i = 0; i < 4; ++i)
            b[l.at + i] = static_cast<unsigned char>(l.value >> (8 * i));
        EXPECT_FALSE(from(b, r)) << std::hex << l.at;
        EXPECT_EQ(r, disk::open_result::bad_header) << std::hex << l.at;
    }
}

TEST(DiskImageDamage, DirectoriesShowWhatCanBeRead) {
    const bytes base = raw_image("simple-dir-test.po");
    disk::open_result r;
    std::vector<disk::entry> es;
    bool damaged = false;
    // SUBDIR2 (key 24) has three blocks: 12 entries after its header, 13, then 2.
    const std::size_t key = 24 * 512;
    const unsigned second = disk::detail::word(&base[key + 2]);
    ASSERT_NE(second, 0u);
    struct change {
        const char* what;
        std::size_t at;
        unsigned value;
        bool listed; // the directory lists at all
        std::size_t entries;
    };
    const change changes[] = {
        {"next block loops to itself", key + 2, 24, true, 12},
        {"next block loops back", second * 512 + 2, 24, true, 25},
        {"next block past the volume", key + 2, 5000, true, 12},
        {"key block past the volume", 0, 0, false, 0}, // asked below with key 9999
    };
    for (const change& c : changes) {
        bytes b = base;
        if (c.at) put_word(b, c.at, c.value);
        auto im = from(b, r);
        ASSERT_TRUE(im) << c.what;
        const unsigned dir = c.listed ? 24 : 9999;
        EXPECT_EQ(disk::list(*im, dir, es, damaged), c.listed) << c.what;
        EXPECT_EQ(es.size(), c.entries) << c.what;
        if (c.listed) {
            EXPECT_TRUE(damaged) << c.what;
        }
    }
    // A file's key block as directory key: not a directory.
    auto im = from(base, r);
    ASSERT_TRUE(im);
    EXPECT_FALSE(disk::list(*im, 25, es, damaged));

    // Truncated: the volume directory reads, files past the end fail.
    bytes cut = base;
    cut.resize(30 * 512);
    im = from(cut, r);
    ASSERT_TRUE(im);
    ASSERT_TRUE(disk::list(*im, 2, es, damaged));
    ASSERT_TRUE(disk::list(*im, 7, es, damaged)); // SUBDIR1 lies in what is left
    bytes data;
    int failed = 0;
    for (const disk::entry& e : es)
        failed += !e.directory && !disk::read_file(*im, e, data);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(disk::list(*im, 55, es, damaged)); // SUBDIR3 was cut off
}

TEST(DiskImageDamage, FilesThatPointOutsideFailToRead) {
    bytes base = raw_image("samples-800k.po.gz");
    disk::open_result r;
    auto im = from(base, r);
    ASSERT_TRUE(im);
    const auto all = walk(*im);
    const disk::entry aw = all.at("DOCS/APPLEWORKS.TEST"); // sapling, key 279
    const disk::entry text = all.at("DOCS/SAMPLE.TEXT");   // seedling
    bytes out;

    bytes b = base;
    b[aw.key * 512 + 256 + 1] = 0xFF; // second data block number's high byte: past the volume
    im = from(b, r);
    EXPECT_FALSE(disk::read_file(*im, aw, out));

    disk::entry odd = text;
    odd.key = 1600; // key past the volume
    EXPECT_FALSE(disk::read_file(*im, odd, out));
    odd.key = 0;
    EXPECT_FALSE(disk::read_file(*im, odd, out));
    odd.form = 4; // storage type: Pascal area, not a file we read
    odd.key = text.key;
    EXPECT_FALSE(disk::read_file(*im, odd, out));

    // Names with bytes no ProDOS name may have are listed as they are.
    b = base;
    const std::size_t first_entry = 2 * 512 + 4 + 0x27;
    b[first_entry + 1] = 0x01;
    b[first_entry + 2] = 0xC3;
    im = from(b, r);
    std::vector<disk::entry> es;
    bool damaged = false;
    ASSERT_TRUE(disk::list(*im, 2, es, damaged));
    ASSERT_FALSE(es.empty());
    EXPECT_EQ(es[0].name.substr(0, 2), "\x01\xC3");
}

TEST(DiskImageDamage, Dos33ChainsThatLoop) {
    const bytes base = raw_image("simple-sparse.do");
    disk::open_result r;
    const std::size_t vtoc = 17 * 16 * 256;
    const std::size_t catalog = (base[vtoc + 1] * 16 + base[vtoc + 2]) * 256;
    // A catalog that comes back to itself holds together in no order: not
    // a volume (the drive is not ready) rather than half a catalog.
    bytes b = base;
    b[catalog + 1] = 17;
    b[catalog + 2] = base[vtoc + 2];
    auto im = from(b, r);
    EXPECT_FALSE(im);
    EXPECT_EQ(r, disk::open_result::not_image);
    std::vector<disk::entry> es;
    bool damaged = false;

    // A track/sector list pointing to itself, and one pointing off the disk.
    im = from(base, r);
    ASSERT_TRUE(disk::list(*im, 0, es, damaged));
    const disk::entry big = es[1]; // BAS BIG
    const std::size_t list_at = ((big.key >> 8) * 16 + (big.key & 0xFF)) * 256;
    for (auto [t, s] : {std::pair<int, int>{big.key >> 8, big.key & 0xFF}, {40, 0}}) {
        b = base;
        b[list_at + 1] = static_cast<unsigned char>(t);
        b[list_at + 2] = static_cast<unsigned char>(s);
        im = from(b, r); // one file of sixteen damaged: the rest still read
        ASSERT_TRUE(im) << t;
        bytes out;
        EXPECT_FALSE(disk::read_file(*im, big, out)) << t;
    }
}

} // namespace
