// The user's terminal device: found, switched to raw input, measured, and
// given its original modes back.
#pragma once

#include <termios.h>

#include <cstddef>

class Tty {
public:
    ~Tty();
    // Standard input and output when both are terminals, otherwise the
    // controlling terminal /dev/tty; false when there is none.
    bool Open();
    int InFd() const { return in_; }
    int OutFd() const { return out_; }
    const termios& Saved() const { return saved_; }

    // Raw input: no echo, no line editing, no signal keys, no XON/XOFF, no
    // output processing; reads return at once.
    bool MakeRaw();
    void Restore();
    // The window in cells; false when the terminal does not tell.
    bool Size(int& cols, int& rows) const;

private:
    int in_ = -1, out_ = -1;
    bool own_ = false;
    bool haveSaved_ = false;
    termios saved_{};
};

// Writes all bytes, retrying after interruptions; gives up on an error.
void WriteAll(int fd, const char* bytes, size_t count);
