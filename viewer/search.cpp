// The search: the text to find is edited in a one-line field inside the
// search box, then matched line by line against the list as it is shown.
#include "viewer/search.h"

#include <cstdio>
#include <cstring>

#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/keys/keys.h"
#include "pc/text/codepage.h"
#include "scan/scanner.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "viewer/viewer.h"

// Holds up to 20 characters and a terminator, trimmed and in upper case once SearchPrompt has
// accepted them. The text outlives a search: the prompt offers it again and SearchNext reuses it.
char searchText[21];
uint16_t searchLength;

void ResetSearch() {
    std::memset(searchText, 0, sizeof searchText);
    searchLength = 0;
}

namespace {

constexpr uint8_t kFieldWidth = 20;   // cells of the edit field, characters of searchText
constexpr uint8_t kMatchWindow = 63;  // leading characters of a line that are searched
constexpr uint8_t kRightScan = ScanOf(kKeyRight), kLeftScan = ScanOf(kKeyLeft),
                  kDelScan = ScanOf(kKeyDel);
constexpr Cp866 kNoTitle(u8"─");  // the edge character: the box shows no title

// Folds a to z only; other bytes, such as Cyrillic letters of code page 866, still match by exact
// value.
void UpperLatin(char* text) {
    for (; *text != 0; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

}  // namespace

void SearchFirst() {
    if (SearchPrompt() != 0) return;
    WaitBox();
    // Two more bytes than searchText leave room for both quotes around a full text.
    char quoted[sizeof searchText + 2];
    std::snprintf(quoted, sizeof quoted, "'%s'", searchText);
    PutText(36, 9, AttrNormal, quoted);
    SearchLines(topLine);
}

void SearchNext() {
    // A match puts its line at the top of the window, so the next search begins one below it. On
    // the last line there is nothing below, and that line is searched again.
    SearchLines(topLine < lineCount ? topLine + 1 : topLine);
}

// Returns 0 only when searchText holds something to look for; Esc and an empty text both give 1.
uint16_t SearchPrompt() {
    SearchBox("String", " ?=[any char] ");
    // Editing works on a copy, so Esc leaves the previous search text as it was.
    char buffer[kFieldWidth + 1];
    std::memcpy(buffer, searchText, sizeof buffer);
    // Any result but 0 is the Esc key that ended the editing.
    if (EditLine(buffer, 28, 7, 0x700A, kFieldWidth, 0) != 0) return 1;
    // Enter hands back all 20 cells, padding included. Trimming first makes the length that of the
    // text: PRINTF and 14 blanks give 6.
    TrimSearch(buffer);
    UpperLatin(buffer);
    std::memcpy(searchText, buffer, sizeof searchText);
    searchLength = static_cast<uint16_t>(std::strlen(searchText));
    if (searchLength == 0) {
        BadSearchBox();
        return 1;
    }
    return 0;
}

// The buffer needs width + 1 bytes. It receives the edited text only on Enter; Esc returns the key
// code, which is not 0. The high byte of attributes colours the cursor cell, the low byte the
// rest.
uint16_t EditLine(char* buffer, uint8_t col, uint8_t row, uint16_t attributes, uint8_t width,
                  uint8_t startBlank) {
    const auto fieldAttr = static_cast<uint8_t>(attributes & 0xFF);
    const auto cursorAttr = static_cast<uint8_t>(attributes >> 8);
    PutField(col, row, fieldAttr, width, startBlank != 0 ? " " : buffer);
    buffer[width] = 0;
    // The text lives in the field's cells: character, attribute, character, ...
    uint8_t* cells = VideoMemory(videoSeg) + row * kRowBytes + col * kCellBytes;
    const int last = width - 1;
    int cursor = 0;
    for (;;) {
        if (cursor > last) cursor = last;
        if (cursor < 0) cursor = 0;
        cells[cursor * 2 + 1] = cursorAttr;
        const KeyCode key = BiosReadKey();
        // The field colour is restored before any edit, since the moves below carry attributes
        // along with characters and would otherwise spread the cursor's colour.
        cells[cursor * 2 + 1] = fieldAttr;
        const auto code = static_cast<uint8_t>(key & 0xFF);
        const auto scan = static_cast<uint8_t>(key >> 8);
        if (code == 27) return key;
        if (code == 13) {
            for (int i = 0; i < width; ++i) buffer[i] = static_cast<char>(cells[i * 2]);
            return 0;
        }
        if (code == 8) {
            if (cursor == 0) continue;
            std::memmove(cells + (cursor - 1) * 2, cells + cursor * 2, (width - cursor) * 2);
            cells[last * 2] = ' ';
            --cursor;
        } else if (code >= 32) {
            // Typing inserts: the cells from the cursor on move right and the last character drops
            // out. With the cursor on the last cell it is simply overwritten.
            if (cursor < last)
                std::memmove(cells + (cursor + 1) * 2, cells + cursor * 2, (last - cursor) * 2);
            cells[cursor * 2] = code;
            ++cursor;  // held on the last cell at the top of the loop
        } else if (code == 0 && scan == kRightScan) {
            ++cursor;
        } else if (code == 0 && scan == kLeftScan) {
            --cursor;
        } else if (code == 0 && scan == kDelScan) {
            if (cursor < last)
                std::memmove(cells + cursor * 2, cells + (cursor + 1) * 2, (last - cursor) * 2);
            cells[last * 2] = ' ';
        }
    }
}

void TrimSearch(char* text) {
    // Without the cast, a signed char above 0x7F would be negative and get trimmed as if it were a
    // blank.
    for (int i = kFieldWidth - 1; i >= 0 && static_cast<uint8_t>(text[i]) <= 32; --i) text[i] = 0;
}

// Expects text already in upper case, like searchText.
bool MatchLine(const char* text) {
    const unsigned length = searchLength;
    if (length == 0) return false;
    const std::size_t textLength = std::strlen(text);
    // The whole match must lie inside the window and the text: for 5 characters the last start is
    // 58, covering 58 to 62. A "?" therefore needs a real character and cannot match past the end.
    for (unsigned s = 0; s + length <= kMatchWindow && s + length <= textLength; ++s) {
        unsigned i = 0;
        while (i < length && (searchText[i] == '?' || searchText[i] == text[s + i])) ++i;
        if (i == length) return true;
    }
    return false;
}

void SearchLines(uint32_t start) {
    const uint32_t saved = topLine;
    for (uint32_t n = start; n <= lineCount; ++n) {
        FormatLine(n);
        // This spoils textBuf for display, so the list has to be formatted again before it is
        // painted.
        UpperLatin(textBuf);
        if (MatchLine(textBuf)) {
            topLine = n;
            cursorRow = 2;
            return;
        }
        // Any key cancels a long search. It is read here so that the viewer does not act on it
        // afterwards.
        if (BiosKeyReady()) {
            topLine = saved;
            BiosReadKey();
            return;
        }
    }
    DialogBox(30, 8, AttrError, kNoTitle, "Not found", "");
    topLine = saved;
    BiosReadKey();
}
