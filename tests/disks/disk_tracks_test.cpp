// SPDX-License-Identifier: MIT
// Track images (.nib, .nb2, WOZ 1 and 2): volumes encoded into tracks by
// the tests' own encoder come back sector for sector, the real WOZ of a
// freshly formatted 3.5" disk reads, real WOZ images of 5.25" DOS 3.3 and
// ProDOS disks read file for file, a sector that does not decode is a
// damaged file and nothing worse, images that lie are refused, and a
// track image mapped as a drive is a write-protected disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "disks/edit.h"
#include "disks/image.h"
#include "disks/volume.h"
#include "disks/write.h"
#include "platform/dos/dos_test_util.h"
#include "support/track_encoder.h"

namespace {

using bytes = std::vector<unsigned char>;
namespace enc = track_encoder;

std::string image_data(const std::string& name) {
    return std::string(BIVERT_SOURCE_DIR) + "/tests/data/images/" + name;
}

// The volume an image file holds, in DOS 3.3 order for a 140K one (the
// order the 5.25" encoder takes), else in block order.
bytes volume_of(const std::string& name) {
    // A failed open is recorded here but does not leave the function, so the null test below is
    // what keeps the image from being dereferenced. The caller then gets an empty vector.
    disk::open_result r;
    auto im = disk::open(image_data(name), r);
    EXPECT_TRUE(im) << name;
    bytes out;
    if (!im) return out;
    unsigned char b[512];
    // 280 blocks of 512 bytes are the same 143360 bytes as 35 tracks of 16 sectors of 256. Reading
    // by sector gives DOS order whatever order the file itself is in, so a .po and a .do image
    // come out alike.
    if (im->total_blocks == 280) {
        for (unsigned t = 0; t < 35; ++t)
            for (unsigned s = 0; s < 16; ++s) {
                // A sector fills the first 256 bytes of the buffer; its 512 bytes are for the
                // block reads further down.
                EXPECT_TRUE(disk::read_sector(*im, t, s, b));
                out.insert(out.end(), b, b + 256);
            }
        return out;
    }
    for (unsigned k = 0; k < im->total_blocks; ++k) {
        EXPECT_TRUE(disk::read_block(*im, k, b));
        out.insert(out.end(), b, b + 512);
    }
    return out;
}

// Taken by value and moved on: a caller can pass an image it still needs, such as a table row, and
// keep its own bytes unchanged.
std::unique_ptr<disk::image> open_bytes(bytes b, disk::open_result& r) {
    return disk::open_memory(std::move(b), r);
}

// Every sector (140K) or block of `im` against the volume it was made from.
void expect_same_volume(const disk::image& im, const bytes& volume) {
    // The assertions here end this helper at the first mismatch, not the test that called it, so a
    // caller carries on with its next check.
    unsigned char b[512];
    // The size of the expected volume picks the path, and with it the order: 143360 bytes must be
    // in DOS order, as volume_of returns them, and other sizes in block order.
    if (volume.size() == 143360) {
        for (unsigned t = 0; t < 35; ++t)
            for (unsigned s = 0; s < 16; ++s) {
                ASSERT_TRUE(disk::read_sector(im, t, s, b)) << t << "/" << s;
                // Sector s of track t starts at (t * 16 + s) * 256: track 2, sector 3 is the 36th
                // sector, at byte 8960.
                ASSERT_EQ(std::memcmp(b, volume.data() + (t * 16 + s) * 256, 256), 0)
                    << t << "/" << s;
            }
        return;
    }
    // Checked before the loop so that its offsets stay inside the expected volume. The ULL makes
    // the product 64 bits wide.
    ASSERT_EQ(im.total_blocks * 512ULL, volume.size());
    for (unsigned k = 0; k < im.total_blocks; ++k) {
        ASSERT_TRUE(disk::read_block(im, k, b)) << k;
        ASSERT_EQ(std::memcmp(b, volume.data() + k * 512ULL, 512), 0) << "block " << k;
    }
}

bytes gunzip(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const bytes packed{std::istreambuf_iterator<char>(in), {}};
    // The whole output must fit in these 4 MiB, as inflate is called once and the buffer does not
    // grow. A larger file would fail the Z_STREAM_END check.
    bytes out(4 << 20);
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // zlib format.
    inflateInit2(&z, 16 + MAX_WBITS);
    z.next_in = const_cast<unsigned char*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    // Cut to the bytes really produced, which also drops the zeros the buffer was created with.
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

TEST(TrackImages, VolumesComeBackSectorForSector) {
    struct volume {
        const char* file;
        disk::file_system fs;
    };
    const volume volumes[] = {{"simple-dir-test.po", disk::file_system::prodos},
                              {"extended.do", disk::file_system::prodos},
                              {"simple-sparse.do", disk::file_system::dos33}};
    for (const volume& v : volumes) {
        // Encoder input and expected result are the same bytes, so what is tested is the way
        // through the tracks and back.
        const bytes dos_order = volume_of(v.file);
        const auto tracks = enc::tracks_525(dos_order);
        // The same 35 tracks in four containers. The nibble formats have no header and differ in
        // bytes per track, 6656 or 6384, so the files are 232960 and 223440 bytes long.
        const std::pair<const char*, bytes> kinds[] = {
            {"nib", enc::nibble_image(tracks, 6656)},
            {"nb2", enc::nibble_image(tracks, 6384)},
            {"woz1", enc::woz(1, tracks)},
            {"woz2", enc::woz(2, tracks)},
        };
        for (const auto& [kind, image] : kinds) {
            // Names the volume and container in failures, including those raised inside
            // expect_same_volume, which knows neither.
            SCOPED_TRACE(std::string(v.file) + " as " + kind);
            disk::open_result r;
            auto im = open_bytes(image, r);
            ASSERT_TRUE(im) << static_cast<int>(r);
            EXPECT_EQ(im->fs, v.fs);
            EXPECT_TRUE(im->track_image && im->locked);
            EXPECT_FALSE(im->checksum_mismatch);
            expect_same_volume(*im, dos_order);
        }
    }
    // 3.5" disks: 800K on two sides, 400K on one.
    const bytes big = volume_of("samples-800k.po.gz");
    disk::open_result r;
    // The side count goes both to tracks_35 and, as the last argument, to woz; the two must agree.
    // The 400K disk below passes 1 in both places.
    auto im = open_bytes(enc::woz(2, enc::tracks_35(big, 2), 2), r);
    ASSERT_TRUE(im);
    EXPECT_EQ(im->volume, "SAMPLES");
    expect_same_volume(*im, big);

    testing_support::temp_tree tree;
    // 800 blocks of 512 bytes make 400K. The volume is formatted on the spot and read back as raw
    // bytes, which are already in block order.
    ASSERT_EQ(disk::format_prodos(tree.path("half.po"), 800, "HALF"), disk::write_result::ok);
    std::ifstream in(tree.path("half.po"), std::ios::binary);
    const bytes half{std::istreambuf_iterator<char>(in), {}};
    im = open_bytes(enc::woz(2, enc::tracks_35(half, 1), 1), r);
    ASSERT_TRUE(im);
    EXPECT_EQ(im->volume, "HALF");
    expect_same_volume(*im, half);
}

TEST(TrackImages, TheRealWozOfAFreshDisk) {
    disk::open_result r;
    auto im = disk::open(image_data("IIgs-clean-init.woz.gz"), r);
    ASSERT_TRUE(im) << static_cast<int>(r);
    EXPECT_TRUE(im->gzipped && im->track_image);
    EXPECT_FALSE(im->checksum_mismatch);
    EXPECT_EQ(im->fs, disk::file_system::prodos);
    EXPECT_EQ(im->volume, "UNTITLED");
    EXPECT_EQ(im->total_blocks, 1600u);
    // Opening and listing touch few blocks, so a bad sector elsewhere would go unnoticed without
    // this count over the whole disk.
    EXPECT_EQ(std::count(im->dev->unreadable.begin(), im->dev->unreadable.end(), true), 0);
    std::vector<disk::entry> es;
    // Starts out true so that the check below passes only if list clears it.
    bool damaged = true;
    EXPECT_TRUE(disk::list(*im, disk::root_key(*im), es, damaged));
    EXPECT_FALSE(damaged);
    EXPECT_TRUE(es.empty());

    // A changed byte breaks the file's checksum: read all the same.
    bytes woz = gunzip(image_data("IIgs-clean-init.woz.gz"));
    // The last byte is well past the 12-byte header that stores the checksum, so the stored value
    // stays and the data no longer matches it.
    woz[woz.size() - 1] ^= 1;
    im = open_bytes(woz, r);
    ASSERT_TRUE(im);
    EXPECT_TRUE(im->checksum_mismatch);
}

// Two 5.25" disks written by an emulator, one DOS 3.3 and one ProDOS, with
// the same files: every sector decodes, and each file holds exactly what
// the BASIC program that made it wrote (text records at 2000 and 4000 of
// sparse random-access files, and a binary file of the bytes 0..255 over
// and over). A fault in the data field's layout or in the sector order
// would spoil most sectors, so the bytes and the catalogs are a check on
// both made apart from the tests' own encoder.
TEST(TrackImages, RealFiveInchDisksReadFileForFile) {
    // Builds the expected contents of a random-access text file: zeros, with the same line at the
    // start of each listed record. The records must be given in ascending order and not be empty,
    // because the last one sets the size.
    auto text_file = [](std::size_t record_length, std::initializer_list<std::size_t> records,
                        char which) {
        const std::string line = std::string("HELLO FROM TREE ") + which + "\r";
        // The file ends right after the last line, not at the end of its record. The line is 18
        // bytes, so TREE1 is 128 * 2000 + 18 = 256018 bytes and TREE2 is 127 * 4000 + 18 = 508018,
        // with its first line at 254000.
        bytes b(record_length * *std::prev(records.end()) + line.size(), 0);
        for (std::size_t r : records)
            std::memcpy(b.data() + record_length * r, line.data(), line.size());
        return b;
    };
    // The cast in the loop keeps the low byte, so byte 255 is 255 and byte 256 is 0 again, 64
    // rounds in all.
    bytes sapling(16384);
    for (std::size_t k = 0; k < sapling.size(); ++k)
        sapling[k] = static_cast<unsigned char>(k);
    // One table serves both disks, so read_file must give the same bytes whichever file system
    // stored them.
    const std::pair<std::string, bytes> files[] = {
        {"TREE1", text_file(128, {2000}, '1')},
        {"TREE2", text_file(127, {2000, 4000}, '2')},
        {"SAPLING", sapling},
    };
    struct disk_row {
        const char* file;
        disk::file_system fs;
        const char* volume;
    };
    const disk_row disks[] = {{"dos33-bigfiles.woz.gz", disk::file_system::dos33, "DOS33"},
                              {"prodos-bigfiles.woz.gz", disk::file_system::prodos, "NEW.DISK"}};
    for (const disk_row& d : disks) {
        SCOPED_TRACE(d.file);
        disk::open_result r;
        auto im = disk::open(image_data(d.file), r);
        ASSERT_TRUE(im) << static_cast<int>(r);
        EXPECT_TRUE(im->track_image && im->gzipped);
        EXPECT_FALSE(im->checksum_mismatch);
        EXPECT_EQ(im->fs, d.fs);
        EXPECT_EQ(im->volume, d.volume);
        EXPECT_EQ(std::count(im->dev->unreadable.begin(), im->dev->unreadable.end(), true), 0);
        std::vector<disk::entry> es;
        bool damaged = true;
        ASSERT_TRUE(disk::list(*im, disk::root_key(*im), es, damaged));
        EXPECT_FALSE(damaged);
        std::vector<std::string> names;
        for (const disk::entry& e : es)
            names.push_back(e.name);
        // Compared as a list, so the order of the catalog counts as well as the names. HELLO is
        // checked here by name only, having no row in the table of contents.
        EXPECT_EQ(names, (std::vector<std::string>{"HELLO", "TREE1", "TREE2", "SAPLING"}));
        for (const auto& [name, want] : files) {
            const auto e = std::find_if(es.begin(), es.end(),
                                        [&](const disk::entry& x) { return x.name == name; });
            // Must stop the test on a missing name, since the iterator is dereferenced next.
            ASSERT_NE(e, es.end()) << name;
            bytes got;
            ASSERT_TRUE(disk::read_file(*im, *e, got)) << name;
            // Compared inside EXPECT_TRUE so that a failure prints the name and length, not half a
            // megabyte of bytes.
            EXPECT_TRUE(got == want) << name << ": " << got.size() << " bytes";
        }
    }
}

// 13-sector disks of DOS 3.2: a real WOZ of one (5-and-3 data fields, only
// the sectors written have them) and a real System Master as a .d13
// image, plain and gzipped, read file for file and never written.
TEST(TrackImages, ThirteenSectorDisksRead) {
    // Expectations rather than assertions, because a fatal gtest assertion cannot be used in a
    // function that returns a value. A failed listing still returns whatever was gathered.
    auto entries = [](const disk::volume& v) {
        std::vector<disk::entry> es;
        bool damaged = true;
        EXPECT_TRUE(disk::list(v, v.root_key(), es, damaged));
        EXPECT_FALSE(damaged);
        return es;
    };
    // Uses the read_file overload that hands the data to a callback in pieces, and joins them in
    // the order they arrive.
    auto data_of = [](const disk::volume& v, const disk::entry& e) {
        bytes out;
        EXPECT_TRUE(disk::read_file(v, e, [&](const unsigned char* p, std::size_t n) {
            out.insert(out.end(), p, p + n);
            return true;
        })) << e.name;
        return out;
    };
    disk::open_result r;
    auto im = disk::open(image_data("dos32-smallfiles.woz.gz"), r);
    ASSERT_TRUE(im) << static_cast<int>(r);
    EXPECT_TRUE(im->track_image);
    EXPECT_EQ(im->fs, disk::file_system::dos33);
    // The file system is reported as dos33 for this disk too; the sector count per track is what
    // tells it from a 16-sector one.
    EXPECT_EQ(im->dev->track_sectors, 13u);
    EXPECT_EQ(im->volume, "DOS32");
    // The same file again through open_volume, the interface that the two lambdas above work on.
    auto v = disk::open_volume(image_data("dos32-smallfiles.woz.gz"), r);
    ASSERT_TRUE(v);
    const auto es = entries(*v);
    // Fatal, as the lines below index the entries directly.
    ASSERT_EQ(es.size(), 3u);
    EXPECT_EQ(es[0].name, "HELLO");
    EXPECT_EQ(es[0].file_type, 0xFA); // Integer BASIC
    EXPECT_EQ(es[0].eof, 699);
    EXPECT_EQ(es[1].name, "THECHIP");
    EXPECT_EQ(es[1].aux_type, 768);
    EXPECT_EQ(data_of(*v, es[1]), (bytes{6, 5, 0, 2}));
    EXPECT_EQ(es[2].name, "THETEXT");
    EXPECT_EQ(es[2].file_type, 0x04);
    const bytes text = data_of(*v, es[2]);
    EXPECT_EQ(std::string(text.begin(), text.end()), "HELLO FROM DOS 3.2\r");

    // The System Master, gzipped and plain.
    bytes d13;
    // A file that cannot be opened leaves d13 empty, and a read error ends the loop early, since
    // gzread then returns a negative count. The size check below catches both.
    if (gzFile g = gzopen(image_data("dos32-master.d13.gz").c_str(), "rb")) {
        unsigned char buf[4096];
        for (int n; (n = gzread(g, buf, sizeof buf)) > 0;)
            d13.insert(d13.end(), buf, buf + n);
        gzclose(g);
    }
    // 35 tracks of 13 sectors of 256 bytes.
    ASSERT_EQ(d13.size(), 116480u);
    testing_support::temp_tree tree;
    {
        // The inner scope closes the stream, so the file is complete on disk before it is opened
        // as an image.
        std::ofstream out(tree.path("master.d13"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(d13.data()),
                  static_cast<std::streamsize>(d13.size()));
    }
    for (const std::string& path : {image_data("dos32-master.d13.gz"), tree.path("master.d13")}) {
        SCOPED_TRACE(path);
        v = disk::open_volume(path, r);
        ASSERT_TRUE(v) << static_cast<int>(r);
        const auto master = entries(*v);
        ASSERT_EQ(master.size(), 14u);
        EXPECT_EQ(master[9].name, "COLOR SKETCH");
        EXPECT_EQ(master[8].name, "THE INFINITE NO. OF MONKEYS");
        for (const disk::entry& e : master) {
            EXPECT_TRUE(e.locked) << e.name;
            // The length in the catalog entry and the number of bytes delivered are found
            // separately and must agree for all 14 files.
            EXPECT_EQ(static_cast<long>(data_of(*v, e).size()), e.eof) << e.name;
            EXPECT_GT(e.eof, 0) << e.name;
        }
        EXPECT_EQ(master[3].name, "UPDATE 3.2.1");
        EXPECT_EQ(master[3].file_type, 0x06);
        // Read, never written: a write-protected disk, the file as it was.
        EXPECT_FALSE(v->may_write());
        std::unique_ptr<disk::edit> ed;
        // Refused when the edit is begun, before there is any change to write.
        EXPECT_EQ(disk::begin_edit(path, ed), disk::write_result::read_only);
    }
    // Compares the plain copy with the bytes it was made from, after both the reads and the
    // attempted edit.
    std::ifstream in(tree.path("master.d13"), std::ios::binary);
    EXPECT_TRUE(bytes(std::istreambuf_iterator<char>(in), {}) == d13);
}

TEST(TrackImages, ASectorThatDoesNotDecodeIsADamagedFile) {
    const bytes dos_order = volume_of("simple-sparse.do");
    disk::open_result r;
    // The undamaged image is opened first to learn where the first file's list lies, so the test
    // does not depend on fixed positions.
    auto plain = disk::open(image_data("simple-sparse.do"), r);
    ASSERT_TRUE(plain);
    std::vector<disk::entry> files;
    bool damaged = false;
    ASSERT_TRUE(disk::list(*plain, 0, files, damaged));
    ASSERT_GE(files.size(), 2u);
    // The first file's track/sector list, as its physical sector.
    const unsigned track = files[0].key >> 8, dos_sector = files[0].key & 0xFF;
    // The encoder's callback is given physical sector numbers, while the key holds a DOS one, so
    // it is translated first. Without this a different sector would be spoilt.
    const unsigned phys = enc::Physical_of_dos[dos_sector];
    // The callback picks the sectors to spoil by returning true, here exactly one on the disk.
    const auto tracks = enc::tracks_525(
        dos_order, [&](unsigned t, unsigned, unsigned s) { return t == track && s == phys; });
    for (const bytes& image : {enc::nibble_image(tracks, 6656), enc::woz(2, tracks)}) {
        auto im = open_bytes(image, r);
        ASSERT_TRUE(im);
        unsigned char b[256];
        EXPECT_FALSE(disk::read_sector(*im, track, dos_sector, b));
        std::vector<disk::entry> es;
        // The catalog lies in other sectors, so listing still works and shows as many files as the
        // undamaged disk.
        ASSERT_TRUE(disk::list(*im, 0, es, damaged));
        ASSERT_EQ(es.size(), files.size());
        std::vector<unsigned char> data;
        // Without its track/sector list the first file cannot be followed to its data, while the
        // second reads as before: the damage stays with one file.
        EXPECT_FALSE(disk::read_file(*im, es[0], data)) << es[0].name;
        EXPECT_TRUE(disk::read_file(*im, es[1], data)) << es[1].name;
    }
    // On a 3.5" disk: the volume's key block lost is no volume at all.
    const bytes big = volume_of("samples-800k.po.gz");
    // Block 2 is where a ProDOS volume directory begins, hence k == 2 on the first track.
    const auto spoilt = enc::tracks_35(
        big, 2, [](unsigned t, unsigned s, unsigned k) { return t == 0 && s == 0 && k == 2; });
    EXPECT_FALSE(open_bytes(enc::woz(2, spoilt, 2), r));
    EXPECT_EQ(r, disk::open_result::not_image);
}

TEST(TrackImages, ImagesThatLieAreRefused) {
    const auto tracks = enc::tracks_525(volume_of("simple-dir-test.po"));
    const bytes woz = enc::woz(2, tracks);
    // Applies a change to a fresh copy, so that rows do not affect one another and woz stays
    // intact for the last part of the test.
    auto with = [&](auto change) {
        bytes b = woz;
        change(b);
        return b;
    };
    // Where the data of the three chunks starts, after a 12-byte file header and an 8-byte head
    // per chunk. INFO has 60 bytes and TMAP 160, so the next heads are at 12 + 8 + 60 = 80 and 80
    // + 8 + 160 = 248. A chunk's length is the 4 bytes before its data, which is why one row
    // writes at Trks - 4.
    constexpr std::size_t Info = 12 + 8, Tmap = 80 + 8, Trks = 248 + 8;
    struct row {
        const char* what;
        bytes image;
        disk::open_result result;
    };
    // Broken chunk structure or an unknown disk type is expected as bad_header. Where the chunks
    // are sound but the tracks yield no volume, the result is not_image, or flux_only if flux is
    // all there is for the tracks needed.
    const row rows[] = {
        {"noise of a nibble image's size", bytes(35 * 6656, 0x96), disk::open_result::not_image},
        {"cut in its header", bytes(woz.begin(), woz.begin() + 10), disk::open_result::bad_header},
        {"cut in the track map", bytes(woz.begin(), woz.begin() + Tmap + 40),
         disk::open_result::bad_header},
        {"cut in the tracks", bytes(woz.begin(), woz.begin() + 40000),
         disk::open_result::bad_header},
        {"a chunk longer than the file", with([](bytes& b) { enc::put32(b, Trks - 4, 1u << 30); }),
         disk::open_result::bad_header},
        {"an unknown kind of disk", with([](bytes& b) { b[Info + 1] = 7; }),
         disk::open_result::bad_header},
        {"tracks past the end of the file", with([](bytes& b) {
             // A track entry is 8 bytes: first block (16 bits), block count (16 bits) and bit
             // count (32 bits). Block 60000 would start at byte 30720000, far beyond this file.
             for (unsigned i = 0; i < 35; ++i)
                 enc::put16(b, Trks + i * 8, 60000);
         }),
         disk::open_result::not_image},
        {"more bits than the track's blocks", with([](bytes& b) {
             // Start and block count stay true; the bit count alone claims about 512 MiB per
             // track.
             for (unsigned i = 0; i < 35; ++i)
                 enc::put32(b, Trks + i * 8 + 4, 0xFFFFFFFF);
         }),
         disk::open_result::not_image},
        {"every track the whole file, longer than any track", with([&](bytes& b) {
             // Blocks 0 to 2 hold the headers and the track table, so track data starts at block 3
             // and the rest of the file is size / 512 - 3 blocks. With 4096 bits to a block the
             // entries agree with each other and with the file; their length is the one thing
             // wrong.
             const unsigned blocks = static_cast<unsigned>(b.size() / 512 - 3);
             for (unsigned i = 0; i < 35; ++i) {
                 enc::put16(b, Trks + i * 8, 3);
                 enc::put16(b, Trks + i * 8 + 2, blocks);
                 enc::put32(b, Trks + i * 8 + 4, blocks * 4096);
             }
         }),
         disk::open_result::not_image},
        {"no tracks, only flux", with([](bytes& b) {
             // 0xFF in the map means no track at that position. The map has 160 quarter-track
             // entries, so whole track i sits at entry i * 4, both here and in the FLUX map built
             // below.
             std::memset(b.data() + Tmap, 0xFF, 160);
             bytes flux(160, 0xFF);
             for (unsigned i = 0; i < 35; ++i)
                 flux[i * 4] = static_cast<unsigned char>(i);
             enc::chunk(b, "FLUX", flux);
         }),
         disk::open_result::flux_only},
        {"the volume's first track only flux, the rest bits", with([](bytes& b) {
             // Clears the entry for track 0 alone and points the flux map at it, leaving bit
             // tracks in place elsewhere on the disk.
             b[Tmap] = 0xFF;
             bytes flux(160, 0xFF);
             flux[0] = 0;
             enc::chunk(b, "FLUX", flux);
         }),
         disk::open_result::flux_only},
    };
    for (const row& r : rows) {
        // Left without a value on purpose of the check below: open_bytes has to set it when it
        // refuses an image.
        disk::open_result result;
        EXPECT_FALSE(open_bytes(r.image, result)) << r.what;
        EXPECT_EQ(result, r.result) << r.what;
    }
    // Tracks missing from the map: the rest of the disk still reads.
    bytes part = woz;
    // Starts at entry 119, one quarter track before track 30 at entry 120, because a WOZ map
    // commonly points the neighbouring quarter tracks at the same track. Track 29, at entry 116,
    // keeps its place.
    for (unsigned q = 30 * 4 - 1; q < 160; ++q)
        part[Tmap + q] = 0xFF;
    disk::open_result result;
    auto im = open_bytes(part, result);
    ASSERT_TRUE(im);
    unsigned char b[256];
    // The last sector before the gap and the first one in it.
    EXPECT_TRUE(disk::read_sector(*im, 29, 15, b));
    EXPECT_FALSE(disk::read_sector(*im, 30, 0, b));
}

// A track image as drive A: lists, and refuses every change as a
// write-protected disk does, the file left as it was.
TEST(TrackImages, ADriveThatIsWriteProtected) {
    testing_support::fresh_platform();
    testing_support::temp_tree tree;
    const auto tracks = enc::tracks_525(volume_of("simple-dir-test.po"));
    const bytes image = enc::woz(2, tracks);
    {
        // Closed at the end of this scope, before the drive is set up on the file.
        std::ofstream out(tree.path("disk.woz"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
    }
    tree.mkdir("c");
    // Drive A is the image file and C an ordinary directory, which also serves as the second
    // argument, so the starting place is not on the protected disk.
    dos::init(("A=" + tree.path("disk.woz") + ";C=" + tree.path("c")).c_str(),
              tree.path("c").c_str());
    EXPECT_EQ(dos_test::names("A:\\*.*", dos::FA_DIREC),
              (std::vector<std::string>{"FILES_~1.WIT", "PRODOS~1.1", "SUBDIR1"}));
    EXPECT_EQ(dos::mkdir("A:\\NEWDIR"), -1);
    // Read straight after the failed call, before another call can overwrite errno.
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(dos::unlink("A:\\PRODOS~1.1"), -1);
    EXPECT_EQ(errno, EROFS);
    std::ifstream in(tree.path("disk.woz"), std::ios::binary);
    EXPECT_TRUE(bytes(std::istreambuf_iterator<char>(in), {}) == image);
}

} // namespace
