// The search: the text to find is edited in a one-line field inside the
// search box, then matched line by line against the list as it is shown.
#include "viewer/search.h"

#include <cstdio>
#include <cstring>

#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/codepage.h"
#include "scan/scanner.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "viewer/viewer.h"

char searchText[21];
uint16_t searchLength;

void ResetSearch() {
    std::memset(searchText, 0, sizeof searchText);
    searchLength = 0;
}

namespace {

constexpr uint8_t kFieldWidth = 20;   // cells of the edit field, characters of searchText
constexpr uint8_t kMatchWindow = 63;  // leading characters of a line that are searched
constexpr KeyCode kRightScan = 0x4D, kLeftScan = 0x4B, kDelScan = 0x53;
constexpr Cp866 kNoTitle(u8"─");        // the edge character: the box shows no title
constexpr Cp866 kMarkBytes(u8" ├└─>");  // every byte of the lines' tree marks

// Turns the letters a to z of text into A to Z in place; returns its length.
std::size_t UpperLatin(char* text) {
    char* p = text;
    for (; *p != 0; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (static_cast<unsigned>(c - 'a') < 26u) *p = static_cast<char>(c - ('a' - 'A'));
    }
    return static_cast<std::size_t>(p - text);
}

// Whether the search text occurs at `at`: each of its characters is "?" or
// equal. The caller keeps the searchLength characters from `at` within the text.
bool MatchHere(const char* at) {
    unsigned i = 0;
    while (i < searchLength && (searchText[i] == '?' || searchText[i] == at[i])) ++i;
    return i == searchLength;
}

// The last start position in the first kMatchWindow characters of a text of
// textLength characters, plus one; 0 when the search text cannot fit.
std::size_t StartCount(std::size_t textLength) {
    const std::size_t end = textLength < kMatchWindow ? textLength : kMatchWindow;
    return searchLength != 0 && end >= searchLength ? end - searchLength + 1 : 0;
}

// MatchLine on text of textLength characters. A start position is first
// tested on the search text's first character that is not "?" (index
// `first`), and compared in full only when that one agrees.
bool MatchAt(const char* text, std::size_t textLength, unsigned first) {
    const std::size_t starts = StartCount(textLength);
    if (starts == 0) return false;
    if (first == searchLength) return true;  // all "?": the first start position matches
    const char key = searchText[first];
    for (std::size_t s = 0; s < starts; ++s)
        if (text[s + first] == key && MatchHere(text + s)) return true;
    return false;
}

// The index of the search text's first character that is not "?", or its
// length when it has none.
unsigned FirstKey() {
    unsigned i = 0;
    while (i < searchLength && searchText[i] == '?') ++i;
    return i;
}

}  // namespace

void SearchFirst() {
    if (SearchPrompt() != 0) return;
    WaitBox();
    char quoted[sizeof searchText + 2];
    std::snprintf(quoted, sizeof quoted, "'%s'", searchText);
    PutText(36, 9, AttrNormal, quoted);
    SearchLines(topLine);
}

void SearchNext() {
    SearchLines(topLine < lineCount ? topLine + 1 : topLine);
}

uint16_t SearchPrompt() {
    SearchBox("String", " ?=[any char] ");
    char buffer[kFieldWidth + 1];
    std::memcpy(buffer, searchText, sizeof buffer);
    // Any result but 0 is the Esc key that ended the editing.
    if (EditLine(buffer, 28, 7, 0x700A, kFieldWidth, 0) != 0) return 1;
    TrimSearch(buffer);
    searchLength = static_cast<uint16_t>(UpperLatin(buffer));
    std::memcpy(searchText, buffer, sizeof searchText);
    if (searchLength == 0) {
        BadSearchBox();
        return 1;
    }
    return 0;
}

uint16_t EditLine(char* buffer, uint8_t col, uint8_t row, uint16_t attributes, uint8_t width,
                  uint8_t startBlank) {
    const auto fieldAttr = static_cast<uint8_t>(attributes & 0xFF);
    const auto cursorAttr = static_cast<uint8_t>(attributes >> 8);
    PutField(col, row, fieldAttr, width, startBlank != 0 ? " " : buffer);
    buffer[width] = 0;
    // The text lives in the field's cells: character, attribute, character, ...
    uint8_t* cells = VideoMemory(videoSeg) + row * 160 + col * 2;
    const int last = width - 1;
    int cursor = 0;
    for (;;) {
        if (cursor > last) cursor = last;
        if (cursor < 0) cursor = 0;
        cells[cursor * 2 + 1] = cursorAttr;
        const KeyCode key = BiosReadKey();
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
    for (int i = kFieldWidth - 1; i >= 0 && static_cast<uint8_t>(text[i]) <= 32; --i) text[i] = 0;
}

bool MatchLine(const char* text) {
    return MatchAt(text, std::strlen(text), FirstKey());
}

void SearchLines(uint32_t start) {
    const uint32_t saved = topLine;
    const unsigned first = FirstKey();
    // A line can match only when it holds the search text's first character
    // that is not "?". When that character is none of the tree marks' bytes,
    // the formatting looks for it in the name as it copies, and the start
    // positions are walked only in a line that has it.
    const char key = first < searchLength ? searchText[first] : 0;
    const bool filter = key != 0 && std::strchr(kMarkBytes, key) == nullptr;
    if (filter) SetFindKey(key);
    for (uint32_t n = start; n <= lineCount; ++n) {
        // A line whose name cannot hold the key is not even formatted.
        if (!filter || LineMayHoldKey(n)) {
            bool found = !filter;
            // The line is formatted and upper-cased in one pass, which yields its length.
            const std::size_t length = filter ? FormatLineUpperFind(n, found) : FormatLineUpper(n);
            if (found && MatchAt(textBuf, length, first)) {
                topLine = n;
                cursorRow = 2;
                return;
            }
        }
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
