// PC text attributes as terminal colours: the 16 colours of the CGA/VGA text
// mode, sent as 16-colour SGR or as the exact VGA palette in 24-bit colour.
#pragma once

#include <cstdint>
#include <string>

// Appends the SGR sequence that changes the terminal from attribute `from`
// to attribute `to` (only the parts that differ); `fromKnown` false means the
// terminal's attribute is unknown and everything is set afresh.
void AppendAttrChange(std::string& out, uint8_t from, bool fromKnown, uint8_t to, bool trueColour);
