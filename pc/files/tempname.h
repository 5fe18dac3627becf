// The own names of the new files written beside their targets (see
// outfile.h): ".quorel-PID-N.tmp", hidden on POSIX, PID the writing
// process's id and N its count of new files. A run killed outright (SIGKILL,
// a power cut) leaves its file under that name; the next write into the
// folder removes it once its process is gone.
#pragma once

#include <string>

// The new file's name in `folder` (empty, or ending in a separator).
std::string TemporaryFileName(const std::string& folder, unsigned long pid, unsigned serial);

// The process id in `name` when it is exactly of that pattern (both numbers
// decimal, without leading zeros, neither 0); 0 for any other name.
unsigned long TemporaryOwner(const char* name);
