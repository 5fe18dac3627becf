// The input log to the file $QUOREL_INPUT_LOG names (see inputlog.h).
#include "pc/terminal/inputlog.h"

#include <cstdlib>
#include <ctime>

// Keeps the pointer getenv returns, null when the variable is unset; no file is touched until the
// first line is logged.
InputLog::InputLog() : path_(std::getenv(kInputLogVariable)) {}

InputLog::~InputLog() {
    if (file_ != nullptr) std::fclose(file_);
}

// Both loggers call this first. `tried_` is set before the attempt, so a failed open is not
// repeated at every read.
bool InputLog::Opened() {
    if (!tried_) {
        tried_ = true;
        if (path_ != nullptr && path_[0] != '\0') file_ = std::fopen(path_, "a");
        if (file_ != nullptr) {
            char started[32] = "";
            const std::time_t now = std::time(nullptr);
            // If localtime gives null, `started` stays empty and the header line is still written.
            if (const std::tm* local = std::localtime(&now))
                std::strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S", local);
            std::fprintf(file_, "quorel input log, %s\n", started);
        }
    }
    return file_ != nullptr;
}

void InputLog::Read(const char* bytes, std::size_t count) {
    if (!Opened()) return;
    std::fprintf(file_, "read %zu:", count);
    for (std::size_t i = 0; i < count; ++i)
        std::fprintf(file_, " %02x", static_cast<unsigned char>(bytes[i]));
    std::fputs("  |", file_);
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned, since a negative char would fail the range test by its sign and print in hex
        // as ffffff9b instead of 9b.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        std::fputc(byte >= 0x20 && byte < 0x7F ? byte : '.', file_);
    }
    std::fputs("|\n", file_);
    std::fflush(file_);
}

// `logged` moves on even with the log off. With 2 logged and 5 queued, three keys are written; if
// the queue has shrunk to 1, none are and `logged` becomes 1.
void InputLog::Keys(const std::deque<KeyCode>& keys, std::size_t& logged) {
    const std::size_t from = logged;
    logged = keys.size();
    if (from >= keys.size() || !Opened()) return;
    std::fprintf(file_, "keys %zu:", keys.size() - from);
    for (std::size_t i = from; i < keys.size(); ++i)
        std::fprintf(file_, " %04X", static_cast<unsigned>(keys[i]));
    std::fputc('\n', file_);
    std::fflush(file_);
}
