#pragma once

#include <atomic>
#include <string>

// Pieces the collectors of every module share.

// The current storage root quoted for the shell.
std::string quoted_root();

// A fresh time stamp quoted for the shell, for the names of the files a command writes.
std::string quoted_time();

// Runs "cp -rf SOURCE ROOTFOLD" through the shell, the root quoted. The command must fit
// the 128-byte command buffer; a longer one is refused (logged, returns 1), never cut.
int copy_into_root(const char* source, const char* fold);

// Starts `cmd` as a collector child and records its process id.
int start_process(std::atomic<int>& pid, const std::string& cmd);
