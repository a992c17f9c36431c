// SPDX-License-Identifier: MIT
// The working copy an image edit is made on, and the lock that makes one
// shell at a time its writer. The copy lies beside the image file, named
// ".IMAGE.bivert-PID-XXXXXX", and is removed on every way out: by its
// owner's end, by a fatal signal (remove_working_copy_now), or, after a
// SIGKILL, by the next shell that opens or edits the image.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "disks/edit.h"

namespace disk {

// A host file size limit must fail the write, not kill us halfway.
struct ignore_sigxfsz {
    struct sigaction old {};
    ignore_sigxfsz() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ign, &old);
    }
    ~ignore_sigxfsz() { ::sigaction(SIGXFSZ, &old, nullptr); }
    ignore_sigxfsz(const ignore_sigxfsz&) = delete;
    ignore_sigxfsz& operator=(const ignore_sigxfsz&) = delete;
};

class working_copy {
  public:
    working_copy() = default;
    working_copy(const working_copy&) = delete;
    working_copy& operator=(const working_copy&) = delete;
    ~working_copy(); // a copy not put in place goes; the lock is let go

    // Takes the image's lock (waiting a few seconds at most for another
    // writer: `busy` after that), then copies the image file at `image`
    // (a real path) beside it with its permissions.
    write_result make(const std::string& image);
    const std::string& path() const { return copy_; }

    // Puts the copy in the image's place, unless the file there is no
    // longer the one copied (another program wrote it meanwhile):
    // `changed`, and the image stays as that program left it.
    write_result put_in_place();

  private:
    std::string image_, copy_;
    int lock_fd_ = -1;
    struct stat copied_ {}; // the image file as it was copied
    bool placed_ = false;
};

// Removes the working copy of an edit under way, if any. Safe in a signal
// handler.
void remove_working_copy_now();

// Removes this user's working copies of the image at `path` whose shell
// is gone, when no shell is writing the image now.
void sweep_working_copies(const std::string& path);

// What an edit leaves to its surroundings: how long a writer waits for
// another's lock, and the moment just before put_in_place checks the image
// file (where the tests stand in for an emulator saving the image, or a
// signal arriving). The shell runs on these defaults; a test puts its own
// in force.
class edit_hooks {
  public:
    edit_hooks() = default;
    edit_hooks(const edit_hooks&) = delete;
    edit_hooks& operator=(const edit_hooks&) = delete;
    virtual ~edit_hooks() = default;
    virtual int lock_wait_ms() const { return 5000; }
    virtual void before_rename(const std::string& image) { (void)image; }
};

// Puts `hooks` in force (nullptr: the defaults) and gives back those it
// replaces.
edit_hooks* set_edit_hooks(edit_hooks* hooks);

} // namespace disk
