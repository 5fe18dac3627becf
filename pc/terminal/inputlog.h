// The input log, for a maintainer who needs to see what a terminal sent: the
// bytes of each read from the terminal and the keys the decoder made of
// them, one line each, added to the file that the environment variable
// QUOREL_INPUT_LOG names (no log when it is unset or empty):
//
//   quorel input log, 2027-01-03 08:55:12   each run's first line
//   read 3: 1b 5b 42  |.[B|                 a read: its length, the bytes in
//                                           hex and as text ('.' a control byte)
//   keys 1: 5000                            the BIOS codes decoded from them
//
// The file is opened at the first line and only ever added to; each line is
// written out as it is made, so the log is whole up to the moment the
// program stopped.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>

#include "pc/pc.h"

inline constexpr char kInputLogVariable[] = "QUOREL_INPUT_LOG";

class InputLog {
public:
    // The log the environment names; off without it.
    InputLog();
    ~InputLog();
    InputLog(const InputLog&) = delete;
    InputLog& operator=(const InputLog&) = delete;

    // The bytes of one read.
    void Read(const char* bytes, std::size_t count);
    // The keys of the queue from index `logged` on, when there are any: those
    // decoded since it held `logged` keys; `logged` becomes its length.
    void Keys(const std::deque<KeyCode>& keys, std::size_t& logged);

private:
    bool Opened();

    const char* path_;
    std::FILE* file_ = nullptr;
    bool tried_ = false;
};
