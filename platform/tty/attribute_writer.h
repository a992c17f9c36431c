// SPDX-License-Identifier: MIT
// Terminal attributes for PC attribute bytes: the SGR state a PC attribute
// stands for on a terminal of so many colours (or on the monochrome
// adapter), and the writer that changes the terminal from the state it has
// to the one wanted with the fewest codes.
#pragma once

#include "platform/tty/output_buffer.h"

namespace pc::tty {

struct sgr_state {
    int foreground = -1; // SGR colour code, -1 for none
    int background = -1;
    bool bold = false, underline = false, blink = false, reverse = false, hidden = false;
    bool operator==(const sgr_state&) const = default;
};
sgr_state sgr_for(unsigned char attribute, int colours, bool monochrome);

class attribute_writer {
  public:
    // Writes what turns the terminal's attributes into `s` (nothing when
    // they are already so): the codes added, or a reset first where one is
    // to be taken away.
    void set(output_buffer& w, const sgr_state& s);
    // The screen was cleared after SGR 0: the terminal has no attributes.
    void reset_to_default() {
        current_ = {};
        known_ = true;
    }
    bool known() const { return known_; }
    const sgr_state& current() const { return current_; }

  private:
    sgr_state current_{};
    bool known_ = false;
};

} // namespace pc::tty
