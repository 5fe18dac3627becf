// The whole program's state put back to its start, for runs of its parts
// inside one process: tests, fuzz targets and benchmarks.
#pragma once

// Calls every module's reset: closes the library if it is open, and leaves
// the catalogue's blocks of an earlier run as they are.
void ResetProgramState();
