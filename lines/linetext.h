// The text of a line, formatted into textBuf, and its painting on a list row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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
// The parts FormatEntry joins: the branch drawn before a name (none on a
// module line) and the name as the list shows it (a public name without its
// class prefix). The size column of a module line (showDetail) follows them.
// The catalogue keeps 64 characters of a name, so textBuf holds both whole.
enum class Branch : uint8_t { None, Public, PublicLast, Extern, ExternLast };
inline constexpr std::size_t kBranchKinds = 5;
const char* BranchText(Branch branch);
struct EntryText {
    Branch branch;
    const char* name;
};
EntryText EntryParts(LineEntry e);
// A public name as the list shows it before F5: without its class prefix
// "@class@".
std::string_view WithoutClass(std::string_view name);
void PaintLine();
