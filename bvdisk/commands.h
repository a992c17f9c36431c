// SPDX-License-Identifier: MIT
// The subcommands, each in a file of its own: argv[first..argc) are its
// arguments; each gives the exit status.
#pragma once

namespace bvdisk {

int run_ls(int argc, char** argv, int first);
int run_get(int argc, char** argv, int first);
int run_put(int argc, char** argv, int first);
int run_rm(int argc, char** argv, int first);
int run_mv(int argc, char** argv, int first);
int run_mkdir(int argc, char** argv, int first);
int run_new(int argc, char** argv, int first);
int run_check(int argc, char** argv, int first);
int run_export(int argc, char** argv, int first);
int run_import(int argc, char** argv, int first);
int run_summary(int argc, char** argv, int first);

} // namespace bvdisk
