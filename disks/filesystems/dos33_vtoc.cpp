// SPDX-License-Identifier: MIT
// The VTOC's free-sector bit map of a DOS 3.3 volume being edited.
#include "disks/filesystems/dos33_vtoc.h"

#include "disks/filesystems/dos33_catalog.h"

namespace disk::dos33 {

namespace {

// Where sector `s` of track `t` is flagged: the byte and its bit.
unsigned byte_of(unsigned t, unsigned s) {
    return Bitmap + 4 * t + (s >= 8 ? 0 : 1);
}
unsigned char bit_of(unsigned s) {
    return static_cast<unsigned char>(1u << (s % 8));
}

} // namespace

bool sector_map::load(const sectors& d) {
    if (d.tracks != Dos_tracks || d.per_track != Dos_sectors) return false;
    if (!d.read(Vtoc_track, 0, vtoc_.data()) || !detail::dos33_vtoc_ok(vtoc_.data())) return false;
    std::vector<bool> used;
    if (!sectors_in_use(d, used)) return false;
    tracks_ = d.tracks;
    per_track_ = d.per_track;
    free_.assign(d.count(), false);
    for (unsigned t = 0; t < tracks_; ++t)
        for (unsigned s = 0; s < per_track_; ++s)
            free_[d.index(t, s)] = !used[d.index(t, s)] && (vtoc_[byte_of(t, s)] & bit_of(s)) != 0;
    if (vtoc_[0x30] > 0 && vtoc_[0x30] < tracks_) last_track_ = vtoc_[0x30];
    direction_ = vtoc_[0x31] == 0xFF ? -1 : 1;
    return true;
}

bool sector_map::save(const sectors& d) {
    for (unsigned t = 0; t < tracks_; ++t) {
        vtoc_[byte_of(t, 8)] = 0;
        vtoc_[byte_of(t, 0)] = 0;
        for (unsigned s = 0; s < per_track_; ++s)
            if (free_[t * per_track_ + s]) vtoc_[byte_of(t, s)] |= bit_of(s);
    }
    vtoc_[0x30] = static_cast<unsigned char>(last_track_);
    vtoc_[0x31] = direction_ < 0 ? 0xFF : 0x01;
    return d.write(Vtoc_track, 0, vtoc_.data());
}

bool sector_map::allocate(unsigned& track, unsigned& sector) {
    // From the last track used on, in the direction allocation went; then
    // the other way from the catalog track, then the first way from it.
    // Neither the catalog track nor track 0 (DOS itself, and "no sector"
    // in every link) is handed out.
    const int last = static_cast<int>(last_track_), vtoc = static_cast<int>(Vtoc_track);
    const struct {
        int from, step;
    } runs[] = {
        {last, direction_}, {vtoc - direction_, -direction_}, {vtoc + direction_, direction_}};
    for (const auto& run : runs)
        for (int t = run.from; t > 0 && t < static_cast<int>(tracks_); t += run.step) {
            if (t == vtoc) continue;
            for (unsigned s = per_track_; s-- > 0;) {
                const unsigned i = static_cast<unsigned>(t) * per_track_ + s;
                if (!free_[i]) continue;
                free_[i] = false;
                track = static_cast<unsigned>(t);
                sector = s;
                last_track_ = track;
                direction_ = run.step;
                return true;
            }
        }
    return false;
}

void sector_map::release(unsigned track, unsigned sector) {
    if (track > 0 && track < tracks_ && sector < per_track_)
        free_[track * per_track_ + sector] = true;
}

unsigned sector_map::free_sectors() const {
    unsigned n = 0;
    for (bool f : free_)
        n += f;
    return n;
}

} // namespace disk::dos33
