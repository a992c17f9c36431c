// SPDX-License-Identifier: MIT
// Blank volumes and archives made from nothing, as bytes for a new file:
// a DOS 3.3 data disk (no DOS on its boot tracks), an empty ShrinkIt
// archive, and the 2IMG and DiskCopy 4.2 wrappings of a ProDOS volume.
// (format_prodos in write.h makes the ProDOS volume itself.)
#pragma once

#include <vector>

namespace disk {

// 35 tracks of 16 sectors in DOS order: the VTOC and catalog on track 17,
// tracks 0 and 17 in use, all else free; `volume` its volume number.
std::vector<unsigned char> blank_dos33(unsigned char volume = 254);

// A ShrinkIt archive of no records: the master header alone.
std::vector<unsigned char> blank_nufx();

// `volume` (ProDOS-order blocks) behind a 2IMG header.
std::vector<unsigned char> wrap_2img(const std::vector<unsigned char>& volume);

// `volume` behind a DiskCopy 4.2 header with its checksum; empty when its
// size is not one of the disks DiskCopy makes (400K, 800K, 720K, 1440K).
std::vector<unsigned char> wrap_diskcopy(const std::vector<unsigned char>& volume);

} // namespace disk
