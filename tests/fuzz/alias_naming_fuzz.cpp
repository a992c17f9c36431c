// SPDX-License-Identifier: MIT
// The alias table against the naming rule written the plain way: the input
// is a few directory reads of host names over a small alphabet, chosen so
// that case twins, alias forms that meet, names that look like aliases and
// the same name twice come often. Every name the table gives must be the
// rule's, and be found again by both of its forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_aliases.h"
#include "support/naming_model.h"

namespace {

// Blanks, dots, a tilde, a character DOS refuses, a UTF-8 lead and a lone
// continuation byte, digits and both cases.
constexpr std::string_view Alphabet = "aAbBcC. ~+-_19\xc3\xa9";
constexpr std::uint8_t New_name = 0xFF;
constexpr std::uint8_t New_read = 0xFE;

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::vector<std::string>> reads(1);
    reads.back().emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == New_read) {
            reads.emplace_back(1);
        } else if (data[i] == New_name) {
            reads.back().emplace_back();
        } else {
            reads.back().back() += Alphabet[data[i] % Alphabet.size()];
        }
    }
    dos::detail::alias_table table;
    testing_support::naming_model model;
    for (const std::vector<std::string>& dir : reads) {
        const std::vector<std::string_view> views(dir.begin(), dir.end());
        std::vector<dos::detail::name_id> ids;
        table.name_all(views, ids);
        model.read(dir);
        check(ids.size() == dir.size());
        for (std::size_t i = 0; i < dir.size(); ++i) {
            const std::string expect = dir[i].empty() ? "" : model.dos_of.at(dir[i]);
            if (expect.empty()) {
                check(ids[i] == dos::detail::No_name);
                continue;
            }
            check(ids[i] != dos::detail::No_name);
            check(table.dos(ids[i]) == expect);
            check(table.host(ids[i]) == dir[i]);
            check(table.find_host(dir[i]) == ids[i]);
            check(table.find_dos(expect) == ids[i]);
        }
    }
    return 0;
}
