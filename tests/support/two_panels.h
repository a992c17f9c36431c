// SPDX-License-Identifier: MIT
// The two-panel start most shell tests of conversion and menus share: drive
// C: is `tree`, the left panel on C:\APPLE, the right one on C:\DOS (both
// made here), the start directory C:\ and no dialog for a drive that is not
// ready. Nothing is drawn or read yet.
#pragma once

#include <cstring>

#include "convert/convert.h"
#include "support/platform_fixture.h"

namespace testing_support {

inline void two_panels(const temp_tree& tree) {
    tree.mkdir("APPLE");
    tree.mkdir("DOS");
    dos::init(("C=" + tree.root()).c_str(), tree.root().c_str());
    Conversion.start_drive = 2;
    std::strcpy(Conversion.start_path, "C:\\");
    const char* const paths[2] = {"C:\\APPLE", "C:\\DOS"};
    for (int p = 0; p < 2; ++p) {
        Panels.drive[p] = 2;
        std::strcpy(Panels.path[p], paths[p]);
        std::strcpy(Panels.path_line[p], paths[p]);
    }
    Panels.error_drive = -1;
}

} // namespace testing_support
