// SPDX-License-Identifier: MIT
// What the user is told when a change to an image fails.
#pragma once

#include "disks/edit.h"

namespace bvdisk {

const char* write_failure(disk::write_result r);

} // namespace bvdisk
