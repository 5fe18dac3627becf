// The text of a line, formatted into textBuf, and its painting on a list row.
#pragma once

#include <cstdint>

#include "lines/linelist.h"

extern uint8_t paintRow;    // the row PaintLine paints on
extern uint8_t showDetail;  // module lines carry the module's size
extern uint16_t showClass;  // public names keep their class prefix

// Puts this module's globals back to their values at program start.
void ResetLineText();

void FormatLine(uint32_t n);
// The text of one entry, wherever it stands: what FormatLine gives for a
// line that holds it.
void FormatEntry(LineEntry e);
void PaintLine();
