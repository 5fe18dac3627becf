// The host's service for large blocks of memory, which the far heap's kept
// blocks are carved from once a library's names outgrow its first block.
// Fresh memory costs most in its first touch, page by page: where the host
// can, these blocks are backed by large pages, one fault for each 2 MiB.
//
// Each host gives its own version: POSIX in pc/posix/hostmemory.cpp,
// Windows in pc/windows/hostmemory.cpp.
#pragma once

#include <cstddef>

inline constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;  // 2 MiB

// A block of `bytes` (a multiple of kLargeBlockBytes), or nullptr when the
// host has none left.
void* HostLargeBlock(std::size_t bytes);
// Gives back a block HostLargeBlock gave, with its size.
void HostFreeLargeBlock(void* block, std::size_t bytes);
