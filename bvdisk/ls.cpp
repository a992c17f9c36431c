// SPDX-License-Identifier: MIT
// bvdisk ls IMAGE[:PATH] [-l] [--json] [-R]: the entries of a directory
// (or the one file PATH names), short, long or as JSON, one a line.
#include <cstdio>

#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"
#include "bvdisk/json.h"
#include "bvdisk/location.h"
#include "bvdisk/type_names.h"

namespace bvdisk {

namespace {

// Prints a directory, a tree or a single file of a volume as plain paths, aligned columns or JSON
// objects. run_ls parses the arguments, opens the image, finds the item and fills this struct,
// which then goes to list_dir for a directory or straight to print_item for a file. Damage met at
// any depth is recorded in the struct while the listing goes on, and run_ls turns it into the exit
// status at the end.
struct listing {
    // Not owned: points at the volume in run_ls, which outlives the listing.
    const opened_volume* v = nullptr;
    bool long_form = false;
    bool json = false;
    bool recursive = false;
    bool damaged = false;
};

std::string type_shown(const listing& l, const item& it) {
    // A DOS 3.3 file shows both its own type letter and the ProDOS type.
    if (l.v->dos33) return dos33_type_name(it.dos_type) + " " + prodos_type_name(it.file_type);
    return prodos_type_name(it.file_type);
}

void print_item(const listing& l, const item& it, const std::string& path) {
    // Tested first, so --json wins when -l is given too.
    if (l.json) {
        json_object o;
        o.add("path", path).add("name", it.shown).add("stored_name", it.name);
        o.add("type", prodos_type_name(it.file_type)).add("file_type", it.file_type);
        o.add("aux_type", it.aux_type);
        if (l.v->dos33) o.add("dos_type", dos33_type_name(it.dos_type));
        o.add_bool("directory", it.directory).add("size", it.size);
        o.add("modified", format_date(it.modified)).add("created", format_date(it.created));
        o.add_bool("locked", it.locked);
        std::printf("%s\n", o.str().c_str());
    } else if (l.long_form) {
        const std::string date = format_date(it.modified);
        // The fillers keep the columns straight: six blanks match "locked", and 16 places fit a
        // date such as 2026-12-04 17:30.
        std::printf("%-5s $%04X %10lld  %-16s %s  %s%s\n", type_shown(l, it).c_str(), it.aux_type,
                    it.size, date.empty() ? "<no date>" : date.c_str(),
                    it.locked ? "locked" : "      ", for_terminal(path).c_str(),
                    it.directory ? "/" : "");
    } else {
        std::printf("%s%s\n", for_terminal(path).c_str(), it.directory ? "/" : "");
    }
}

void list_dir(listing& l, const item& dir, const std::string& prefix) {
    std::vector<item> items;
    bool damaged = false;
    // Partial damage also enters here, but the entries that could be read are still printed.
    if (!list_items(*l.v, dir, items, damaged) || damaged) {
        l.damaged = true;
        complain(0, "%s: the directory is damaged%s", prefix.empty() ? "/" : prefix.c_str(),
                 items.empty() ? "" : "; what could be read follows");
    }
    for (const item& it : items) {
        // Paths carry no leading slash, so at the top the name stands alone.
        const std::string path = prefix.empty() ? it.shown : prefix + "/" + it.shown;
        print_item(l, it, path);
        // The directory's own line comes out before its contents.
        if (l.recursive && it.directory) list_dir(l, it, path);
    }
}

} // namespace

int run_ls(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first,
               {{'l', "long", false}, {0, "json", false}, {'R', "recursive", false}}, a))
        return Exit_usage;
    if (a.operands.size() != 1)
        return complain(Exit_usage, "ls needs one IMAGE[:PATH] (try --help)");
    std::string image, path, why;
    split_location(a.operands[0], image, path);
    opened_volume v;
    if (!open_location(image, v, why))
        return complain(Exit_failed, "%s: %s", image.c_str(), why.c_str());
    item it;
    if (!find_item(v, path, it, why))
        return complain(Exit_failed, "%s: %s", image.c_str(), why.c_str());
    // Filled by position, so the order must follow the struct's fields; `damaged` keeps its
    // default of false.
    listing l{&v, a.has("long"), a.has("json"), a.has("recursive")};
    // Without a PATH the item is the top directory, so a bare IMAGE lists its root.
    if (it.directory) {
        list_dir(l, it, it.path);
    } else {
        print_item(l, it, it.path);
    }
    return finish_output(l.damaged ? Exit_failed : Exit_ok);
}

} // namespace bvdisk
