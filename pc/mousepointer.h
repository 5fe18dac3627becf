// The mouse driver's show/hide counter, as every machine keeps it for
// interrupt 33h: the pointer is shown while the counter is 0. The reset
// (function 0) hides it; function 1 shows it, counting down to 0 and no
// further; function 2 hides it, counting up, so that each hide takes a show
// of its own.
#pragma once

#include <cstdint>

class MousePointer {
public:
    // Counts interrupt 33h function `ax` when it is 0, 1 or 2; any other
    // leaves the counter as it is.
    void Count(uint16_t ax) {
        if (ax == 0)
            hidden_ = 1;
        else if (ax == 1 && hidden_ > 0)
            --hidden_;
        else if (ax == 2)
            ++hidden_;
    }
    bool Shown() const { return hidden_ == 0; }
    int Hidden() const { return hidden_; }  // the counter: the hides not yet shown again

private:
    int hidden_ = 1;  // hidden until the program shows it
};
