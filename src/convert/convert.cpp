// SPDX-License-Identifier: MIT
// Convert (F5) and Move (F6): the current file, or every selected file, of
// the active panel is turned into the chosen target format in the other
// panel's directory by an external converter; Move then deletes the source.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/ascii.h"
#include "convert/convert.h"

namespace {

// A full path: a directory of Panels.path's size, a backslash and an 8.3 name.
constexpr int Full_path = Path_len + 16;

// The two commands differ only in these texts and button places.
struct command_look {
    const char* title;        // confirmation and failure notices
    const char* prompt_title; // the name prompt
    const char* prompt_verb;  // "Convert" ...
    const char* progress;     // first line of the progress window
    const char* failed;       // first line of the failure notice
    const char* first_button;
    std::int16_t first_start, first_end, quit_start, quit_end;
};

constexpr command_look convert_look{
    " Convert ", " Convert ", "Convert", "Converting", "Can't convert", " Convert", 31, 39, 43, 48};
constexpr command_look move_look{" Move ", " Move", "Move", "Moving", "Can't move",
                                 " Move",  33,      38,     42,       47};

const command_look& LookOf(int del) {
    return del ? move_look : convert_look;
}

// Closes a window opened over a saved rectangle.
void CloseWindow(const saved_console& console, int left, int top, int right, int bottom) {
    RestoreRect(left, top, right, bottom);
    RestoreConsole(console);
}

int IndexOf(const char* const* list, const char* ext) {
    for (int i = 0; list[i]; ++i)
        if (std::strcmp(list[i], ext) == 0) return i;
    return -1;
}

// The targets one Convert or Move run has written, by host identity, so
// that no later file of the run writes over an earlier one's result (two
// sources whose names differ only in letter case, say).
struct run_targets {
    bool active = false;
    int count = 0;
    dos::file_facts written[Max_files];
};
run_targets Run;

// Opens a run for ConvertOrMove and closes it on every way out.
struct run_scope {
    run_scope() {
        Run.active = true;
        Run.count = 0;
    }
    ~run_scope() { Run.active = false; }
    run_scope(const run_scope&) = delete;
    run_scope& operator=(const run_scope&) = delete;
};

bool WrittenThisRun(const dos::file_facts& file) {
    for (int i = 0; i < Run.count; ++i)
        if (Run.written[i].dev == file.dev && Run.written[i].ino == file.ino) return true;
    return false;
}

void NoteWritten(const dos::file_facts& file) {
    if (Run.active && Run.count < Max_files) Run.written[Run.count++] = file;
}

bool SameFile(const dos::file_facts& a, const dos::file_facts& b) {
    return a.dev == b.dev && a.ino == b.ino && a.changed_ns == b.changed_ns && a.size == b.size;
}

// What a converter that exited 0 has left under the target's name.
enum class target_state {
    written, // a regular file not there before or changed since
    none,    // nothing new: no file, not a regular one, or the old one as it was
    refused, // a new empty file for a move whose source had bytes (it would go next)
};

// What the target is now (`after`: its facts), against what it was
// (`existed`, `before`).
target_state TargetState(const char* target, bool existed, const dos::file_facts& before,
                         long long source_size, int del, dos::file_facts& after) {
    if (!dos::examine(target, after, false) || !after.regular) return target_state::none;
    if (existed && SameFile(after, before)) return target_state::none;
    return del == 1 && source_size > 0 && after.size == 0 ? target_state::refused
                                                          : target_state::written;
}

// Removes the empty file a refused move made, if the name still holds that
// very file (`made`, as found right after the converter ended), never one
// another program has put there since.
void RemoveRefused(const char* target, const dos::file_facts& made) {
    dos::file_facts now{};
    if (dos::examine(target, now, false) && now.regular && SameFile(now, made)) dos::unlink(target);
}

// The offered target keeps the source's host name with the target's
// extension ("my letter.awp" gives "my letter.txt", "LETTER.AWP"
// "LETTER.txt") and gets that name's DOS name in `dir`: not one made from
// an alias, which may be another file's there, nor from the name as the
// panel shows it, which twins differing only in letter case share. `name`
// is that DOS name as the panels show it; `spelled` the one the target's
// path is given, in the host name's own letter case when the two are the
// same name (a disk image keeps that case: AppleWorks shows "REPORT" for
// REPORT.TXT and "memo" for memo.txt). A name that ends in the source's
// extension before its own ("Help 1.awp.AWP", as a disk lists HELP.1.AWP)
// loses that too: "Help 1.txt". False when no such name can be made.
bool TargetFromHostName(const char* host, const char* source_ext, const char* dir, const char* ext,
                        char* name, char* spelled, std::size_t size) {
    const char* dot = std::strrchr(host, '.');
    std::size_t stem =
        dot && dot != host ? static_cast<std::size_t>(dot - host) : std::strlen(host);
    const std::size_t repeated = std::strlen(source_ext) + 1;
    if (stem > repeated && host[stem - repeated] == '.' &&
        ascii::same_letters(std::string_view(host + stem - repeated + 1, repeated - 1), source_ext))
        stem -= repeated;
    char target_host[sizeof dos::file_facts::host_name];
    const int n = std::snprintf(target_host, sizeof target_host, "%.*s.%s", static_cast<int>(stem),
                                host, ext);
    if (n < 0 || n >= static_cast<int>(sizeof target_host)) return false;
    char dos_name[13];
    if (!dos::name_for_host(dir, target_host, dos_name, sizeof dos_name)) return false;
    // An 8.3 name: never more than 12 characters.
    std::snprintf(spelled, size, "%.12s",
                  ascii::same_letters(dos_name, target_host) ? target_host : dos_name);
    dos::strlwr(dos_name); // as the panels show names
    std::snprintf(name, size, "%s", dos_name);
    return true;
}

// Shows the red notice of a failed step, naming both files; `why`, when
// given, is a last line saying what went wrong.
void SayFailed(const char* title, const char* first, const char* oldname, const char* middle,
               const char* newname, const char* why = "") {
    char message[160];
    std::snprintf(message, sizeof message, "%s\n\"%s\"\n%s\n\"%s\"", first, oldname, middle,
                  newname);
    AddCause(message, sizeof message, why);
    SayAlas(title, message, palette::Notice_bg, palette::Notice_fg);
}

// The confirmation of a run over the selection; true for the first button.
bool ConfirmSelection(int del) {
    const command_look& look = LookOf(del);
    const saved_console console = SaveConsole();
    SaveRect(20, 7, 62, 13);
    MakeTellWindow(20, 7, 60, 12, palette::Dialog_bg, palette::Dialog_fg, look.title);
    pc::gotoxy(6, 2); // column 28, row 9
    pc::cprintf("You have selected %d file%c", Panels.selected[Panels.active],
                Panels.selected[Panels.active] == 1 ? ' ' : 's');

    const char* const texts[2] = {look.first_button, " Quit"};
    const std::int16_t line[2] = {10, 10};
    const std::int16_t start[2] = {look.first_start, look.quit_start};
    const std::int16_t end[2] = {look.first_end, look.quit_end};
    const int answer = ServeButtons(2, texts, line, start, end, 0);
    CloseWindow(console, 20, 7, 62, 13);
    return answer == 0;
}

// Convert or Move: `del` 1 deletes each source that converted.
void ConvertOrMove(int del) {
    const int pane = Panels.active;
    if (Panels.file_count[pane] == Panels.dir_count[pane]) return; // no files at all

    file_info* entry = &Panels.files[pane][Panels.top_entry[pane] + Panels.cursor_row[pane]];
    const run_scope run;
    if (Panels.selected[pane] == 0 && entry->size > 0) {
        DoConvert(entry, 1, del);
        if (del) UpdatePane(pane);
    } else if (Panels.selected[pane] > 0) {
        if (!ConfirmSelection(del)) return;
        for (int i = Panels.dir_count[pane]; i < Panels.file_count[pane]; ++i) {
            file_info* view = &Panels.files[pane][i];
            if (!view->selected) continue;
            const int done = DoConvert(view, 0, del);
            if (done < 0) break; // stopped with Esc: the rest is not started
            if (done == 1) {
                view->selected = 0;
                --Panels.selected[pane];
                Panels.selected_bytes[pane] -= view->size;
            }
        }
        if (del)
            UpdatePane(pane);
        else
            ShowFiles(pane);
    }
    UpdatePane(1 - pane);
}

} // namespace

void cat2path(char* dst, const char* src) {
    const std::size_t len = std::strlen(dst);
    if (len == 0 || dst[len - 1] != '\\') std::strcat(dst, "\\");
    std::strcat(dst, src);
}

int DoConvert(file_info* view, int ask, int del) {
    const int pane = Panels.active;
    const char* const* source_list = pane == 0 ? Left_ext : Right_ext;
    const char* const* target_list = pane == 0 ? Right_ext : Left_ext;

    char oldname[20];
    std::snprintf(oldname, sizeof oldname, "%s.%s", view->name, view->ext);

    const int src = IndexOf(source_list, view->ext);
    if (src < 0) return 0; // a panel lists only its side's formats
    const int dst = Conversion.target_of[pane][src];
    const char* target_ext = target_list[dst];

    char name[Path_len];
    std::snprintf(name, sizeof name, "%s", view->name);
    if (ask == 1 &&
        AskName(LookOf(del).prompt_title, LookOf(del).prompt_verb, oldname, target_ext, name) == 0)
        return 0;
    const bool offered = std::strcmp(name, view->name) == 0; // left as it was offered
    char newname[20];
    std::snprintf(newname, sizeof newname, "%.8s.%s", name, target_ext);
    char spelled[sizeof newname]; // the target's name in its path
    std::snprintf(spelled, sizeof spelled, "%s", newname);

    // The converter gets the two full paths as separate arguments and runs
    // without a shell, so no name can change what is run.
    char program[16];
    std::snprintf(program, sizeof program, "%s2%s", view->ext, target_ext);
    char source[Full_path];
    char target[Full_path];
    std::snprintf(source, sizeof source, "%s", Panels.path[pane]);
    cat2path(source, oldname);

    if (!PairPermitted(pane, src, dst)) {
        SayAlas(" Sorry ", "This conversion is not available\nin the demo version of Bivert 1.0.",
                palette::Notice_bg, palette::Notice_fg);
        return 1;
    }

    dos::setdisk(Conversion.start_drive);
    dos::chdir(Conversion.start_path);

    // The source must still be the file the panel showed; a target already
    // written by this run is not written again.
    dos::file_facts from{}, before{}, after{};
    bool ready = dos::examine(source, from) && from.regular;
    if (ready && offered)
        ready = TargetFromHostName(from.host_name, view->ext, Panels.path[1 - pane], target_ext,
                                   newname, spelled, sizeof newname);
    std::snprintf(target, sizeof target, "%s", Panels.path[1 - pane]);
    cat2path(target, spelled);
    const bool existed = ready && dos::examine(target, before, false);
    if (!ready || (existed && Run.active && WrittenThisRun(before))) {
        SayFailed(LookOf(del).title, LookOf(del).failed, oldname, "to", newname);
        return 0;
    }

    const saved_console console = SaveConsole();
    SaveRect(25, 7, 57, 15);
    MakeTellWindow(25, 7, 55, 14, palette::Dialog_bg, palette::Dialog_fg, " Convert ");
    pc::window(29, 9, 51, 12);
    PutCenterText(1, LookOf(del).progress);
    PutCenterText(2, oldname);
    PutCenterText(3, "to");
    PutCenterText(4, newname);
    pc::delay(0); // show the window before the converter runs

    const char* const args[2] = {source, target};
    char why[128]; // the converter's own word on what went wrong, or the drive's
    const int result = dos::run(program, args, 2, why, sizeof why);
    // An exit status of 0 is not enough: the target must be there. A run
    // that failed has made no target (a converter puts its file in place
    // only when whole, a file for a disk image goes in only after that, and
    // a stopped run has removed its own): whatever has the name now is
    // another program's and stays. Only the empty file of a refused move
    // is this run's to take away again.
    const target_state state = result == 0
                                   ? TargetState(target, existed, before, from.size, del, after)
                                   : target_state::none;
    if (state != target_state::written) {
        if (state == target_state::refused && !existed) RemoveRefused(target, after);
        CloseWindow(console, 25, 7, 57, 15);
        SayFailed(LookOf(del).title, LookOf(del).failed, oldname, "to", newname, why);
        return result == dos::Run_stopped ? -1 : 0;
    }
    NoteWritten(after);
    if (del == 1 && dos::unlink(source) != 0) {
        const char* cause = dos::cause_of(errno);
        CloseWindow(console, 25, 7, 57, 15);
        SayFailed(" Move ", "Can't delete", oldname, "moved to", newname, cause);
        return 0;
    }
    CloseWindow(console, 25, 7, 57, 15);
    return 1;
}

void Convert() {
    ConvertOrMove(0);
}

void Move() {
    ConvertOrMove(1);
}
