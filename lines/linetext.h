// The text of a line, formatted into textBuf, and its painting on a list row.
#pragma once

#include <cstddef>
#include <cstdint>

extern uint8_t paintRow;    // the row PaintLine paints on
extern uint8_t showDetail;  // module lines carry the module's size
extern uint16_t showClass;  // public names keep their class prefix

void FormatLine(uint32_t n);
// FormatLine that also returns the text's length, for the report.
size_t FormatLineLength(uint32_t n);
// FormatLine with the letters a to z of the text turned into A to Z in the
// same pass, as the search wants them; returns the text's length.
size_t FormatLineUpper(uint32_t n);
void PaintLine();
