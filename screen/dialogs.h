// Dialog boxes: a 31 x 3 frame with a title, one line and a footer.
#pragma once

#include <cstdint>

#include "pc/pc.h"

void DialogBox(uint8_t col, uint8_t row, uint8_t attr, const char* title, const char* line,
               const char* footer);
void SearchBox(const char* line, const char* footer);
void WaitBox();
KeyCode ErrorBox(const char* message);
KeyCode BadSearchBox();
