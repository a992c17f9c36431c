// SPDX-License-Identifier: MIT
// Inside the test back end: the parts that pc::test::reset puts back.
#pragma once

namespace pc::test::detail {
void reset_script();  // events, virtual time, shift flags, presents
void reset_machine(); // bells and the sound log
} // namespace pc::test::detail
