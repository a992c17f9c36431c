// SPDX-License-Identifier: MIT
// The edit hooks a test puts in force for as long as it holds them: a
// shorter wait for another writer's lock, and what happens just before an
// edit's rename (an emulator saving the image, a signal arriving).
#pragma once

#include <functional>
#include <string>

#include "disks/edit/working_copy.h"

namespace testing_support {

class stand_in_hooks final : public disk::edit_hooks {
  public:
    stand_in_hooks() : previous_(disk::set_edit_hooks(this)) {}
    ~stand_in_hooks() override { disk::set_edit_hooks(previous_); }

    int lock_wait_ms() const override { return wait_ms; }
    void before_rename(const std::string& image) override {
        if (before) before(image);
    }

    int wait_ms = 5000;
    std::function<void(const std::string& image)> before;

  private:
    disk::edit_hooks* previous_;
};

} // namespace testing_support
