# SPDX-License-Identifier: MIT
# Two commands for a newcomer: `make run` and `make test`.
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
# Many tests spend their time waiting (the e2e scenes on a terminal in tmux,
# the fuzz targets on their clocks, others on a child process), so ctest
# runs four more at once than there are build jobs.
TEST_JOBS ?= $(shell expr $(JOBS) + 4)
BUILD ?= build
ASAN  ?= build-asan
# WERROR=ON turns every compiler warning into an error (the CI run sets it).
WERROR ?= OFF
# EDITION=full runs the full edition (every conversion pair) with make run.
EDITION ?= demo
RUN_PROGRAM = $(if $(filter full,$(EDITION)),bivert-full,bivert)

.PHONY: all build run test test-normal test-asan check-format bench fuzz package clean format

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIVERT_WERROR=$(WERROR)

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DBIVERT_SANITIZE=ON -DBIVERT_WERROR=$(WERROR)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Starts the shell on a fresh copy of demo/ in the build directory, with
# that copy as drive C: and its ProDOS disk image apple.po as drive A: (so
# its bivt.ini, the left panel on A:\ and the right on C:\, works anywhere,
# and converting there leaves the checkout as it was); the copy keeps the
# files' dates, so the panels show the same ones on every run. It builds
# only that edition and the converters it runs, no test program.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_PROGRAM) converter_programs
	rm -rf $(BUILD)/demo && cp -Rp demo $(BUILD)/demo
	cd $(BUILD)/demo && BIVERT_DRIVES="A=$(abspath $(BUILD))/demo/apple.po;C=$(abspath $(BUILD))/demo" ../$(RUN_PROGRAM)

test: check-format test-normal test-asan

# The tree must match .clang-format; without clang-format the check says so and passes.
check-format:
	@if command -v clang-format >/dev/null; then \
	  clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h') || \
	  { echo "the files above differ from .clang-format: run make format"; exit 1; }; \
	else echo "clang-format not found: formatting not checked"; fi

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

test-asan: $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(TEST_JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@echo "benchmark programs are in $(BUILD)/bench_*"

# The Debian package, in the build directory.
package: build
	cd $(BUILD) && cpack -G DEB

# Long fuzzing campaigns (make test runs each target for a few seconds only).
fuzz: build
	cmake --build $(BUILD) --target fuzz_long

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN)
