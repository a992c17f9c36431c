// SPDX-License-Identifier: MIT
// The whole life of the program: start-up, the main loop and shutdown.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app.h"

namespace {

// Screen.save_area lives as long as the program; the block is only released by
// the process ending, as the one allocation of the shell.
struct free_deleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
std::unique_ptr<unsigned char, free_deleter> save_block;

// Start-up messages go to standard output, which is the terminal only
// once the screen has been given back.
[[noreturn]] void StopWithMessage(const char* message, bool abnormal) {
    pc::close_terminal();
    std::fputs(message, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    if (abnormal) std::abort();
    std::exit(0);
}

} // namespace

void GetDrives(const dos::drive_table& table) {
    const int max = table.letters < 26 ? table.letters : 26;
    Fileops.drive_count = 0;
    for (int drv = 0; drv < 26; ++drv) {
        Fileops.drive_in_use[drv] = drv < max && table.in_use[drv] ? 1 : 0;
        Fileops.drive_count += Fileops.drive_in_use[drv];
    }
    // One floppy drive is listed as both A: and B:; keep the letter it is
    // playing now. Only a letter that was counted is taken off the count.
    if (table.floppies == 1) {
        const int other = table.single_floppy_as == 1 ? 0 : 1;
        if (Fileops.drive_in_use[other]) {
            Fileops.drive_in_use[other] = 0;
            --Fileops.drive_count;
        }
    }
}

void SetUp() {
    Conversion.start_drive = dos::getdisk();
    if (!dos::getcwd(Conversion.start_path, Path_len)) Conversion.start_path[0] = '\0';

    ReadSetUp();

    save_block.reset(static_cast<unsigned char*>(std::calloc(Save_area_bytes / 2, 2)));
    Screen.save_area = save_block.get();
    if (!Screen.save_area) StopWithMessage("\nInsufficient memory.\n", true);

    if (dos::version().major < 3)
        StopWithMessage("This program will not run under MS-DOS version\nprior to 3.0\nSorry.\n ",
                        false);

    dos::set_critical_error_handler(DriveFault);
    GetDrives(dos::query_drives());
}

void SayGoodBye() {
    Adv(" Good bye ",
        Full_edition
            ? "\nIf you want to know more about\nBivert, read its manual page:\n"
              "     type \bman bivert\b.\n"
            : "\nIf you want to know more about  demo and\nBivert itself read its description\n"
              "     in the file \bbvdemo.doc\b.\n",
        4, 15, 14, 1);

    // The screen parts from the middle: each half slides two columns
    // outwards while the gap between them is cleared.
    pc::window(1, 1, 80, 25);
    for (int i = 1; i <= 39; ++i) {
        pc::delay(30);
        pc::movetext(3, 1, 41 - i, 25, 1, 1);
        pc::movetext(40 + i, 1, 78, 25, 42 + i, 1);
        pc::window(40 - i, 1, 41 + i, 25);
        pc::textattr(Information.console_at_start.attribute);
        pc::clrscr();
        pc::window(1, 1, 80, 25);
    }

    dos::setdisk(Conversion.start_drive);
    dos::chdir(Conversion.start_path);

    pc::window(Information.console_at_start.winleft, Information.console_at_start.wintop,
               Information.console_at_start.winright, Information.console_at_start.winbottom);
    pc::textattr(Information.console_at_start.attribute);
    pc::gotoxy(Information.console_at_start.winleft, Information.console_at_start.winbottom);
}

void QuitProgram(int status) {
    SayGoodBye();
    CursorOn();
    pc::close_terminal();
    std::exit(status);
}

int BivertMain() {
    pc::gettextinfo(&Information.console_at_start);
    if (Information.console_at_start.currmode == pc::BW40)
        pc::textmode(pc::BW80);
    else if (Information.console_at_start.currmode == pc::C40)
        pc::textmode(pc::C80);

    const pc::video_state video = pc::video_get_state();
    Screen.page = pc::video_memory(video.mode == pc::MONO ? pc::Mono_segment : pc::Colour_segment,
                                   static_cast<unsigned>(video.page) * pc::Page_bytes);
    CursorOff();

    SetUp();
    MakeScreen();
    Greet();
    UpdatePane(0);
    UpdatePane(1);
    pc::window(Pane_left[Panels.active], 2, Pane_right[Panels.active], 23);

    for (;;) {
        const slaveptr maker = Response();
        if (!maker) break;
        maker();
    }

    SayGoodBye();
    CursorOn();
    return 0;
}
