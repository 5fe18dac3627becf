// Writes the seed corpora of the fuzz targets: make_seeds <dir> [library...]
// <dir>/library: libraries from the OMF writer (well formed and damaged) and
// the libraries named on the command line, each behind the control bytes that
// fuzz_library reads first; <dir>/decoder: terminal input scripts in the form
// fuzz_decoder reads; <dir>/linuxconsolekeys: reads of the Linux console's key
// codes for fuzz_linuxconsolekeys; <dir>/winconsolekeys: Windows console records for
// fuzz_winconsolekeys.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/omf/omf_writer.h"
#include "tools/omf/recipe.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The control bytes of fuzz_library: options, answer, fold operations and
// a search text, then the library.
std::string LibrarySeed(uint8_t options, const std::string& ops, const std::string& search,
                        const std::string& library) {
    std::string seed;
    seed += static_cast<char>(options);
    seed += '\0';  // answer I
    seed += static_cast<char>(ops.size());
    seed += ops;
    seed += static_cast<char>(search.size());
    seed += search;
    return seed + library;
}

std::vector<std::string> Libraries() {
    using omf::Module;
    std::vector<std::string> libs;
    const std::vector<Module> modules = {
        {"printf.c", {"_printf", "@Obj@run", "_vprintf"}, {"_putc", "_write"}},
        {"C:\\SRC\\PUTC.C", {}, {"_flush"}},
        {"strlen", {"_strlen"}, {}, true},                        // 32-bit MODEND
        {"memcpy386", {"_memcpy", "_memmove"}, {}, false, true},  // 32-bit PUBDEF
        {"ALONGMODULENAME_" + std::string(60, 'X'), {std::string(70, 'P')}, {}},
        {"both32", {"_both"}, {"_strlen"}, true, true},
    };
    libs.push_back(omf::BuildLibrary(modules, 16).bytes);
    libs.push_back(omf::BuildLibrary(modules, 512).bytes);
    libs.push_back(omf::ModuleBytes(modules[0]));  // a plain object module
    // Damaged forms: cut short, lengths past the end, odd records.
    const std::string good = omf::BuildLibrary(modules, 16).bytes;
    libs.push_back(good.substr(0, good.size() / 2));
    libs.push_back(omf::RawRecord(omf::kTheadr, 0xFFFF, omf::Name("X")));
    libs.push_back(omf::Theadr("A") +
                   omf::RawRecord(omf::kPubdef, 6, std::string("\x00\x01\x40N", 4)));
    libs.push_back(omf::Theadr("A") + omf::Theadr("B") + omf::Modend() + omf::Modend32());
    libs.push_back(omf::Theadr("A") +
                   omf::RawRecord(omf::kPubdef32, 8, std::string("\x00\x01\x01N\x00\x00", 6)));
    // Every kind of definition the batch forms read, and both kinds of
    // external name, as an object file and inside a library.
    const std::string kinds =
        omf::Theadr("KINDS") + omf::Lnames({"", "_TEXT", "?c@@"}) + omf::Pubdef({{"_p"}}) +
        omf::Comdef({{"_near", 4}, {"_far", 3, true, 70000}}) + omf::Alias({{"_a", "_b"}}) +
        omf::Comdat(3, "\xC3") + omf::Comdat(3, "\xC3", 0, 0x00, true) +
        omf::ImportByName("_Beep@8", "KERNEL32.dll", "Beep") +
        omf::ImportByOrdinal("_Ord", "WSOCK32.dll", 23) + omf::Extdef({"_e"}) + omf::Cextdef({3}) +
        omf::Modend();
    libs.push_back(kinds);
    std::string inLibrary = omf::LibHeader(16, 0, 1) + kinds;
    omf::PadTo(inLibrary, 16);
    libs.push_back(inLibrary + omf::LibEnd(static_cast<uint32_t>(inLibrary.size())));
    // Not OMF at all: refused before the scan.
    libs.push_back("This is a text file and no library.\n");
    return libs;
}

std::vector<std::string> DecoderSeeds() {
    // c & 3 == 0 feeds (c >> 2) + 1 bytes, then a time step; 1 expires;
    // 2 polls the mouse; 3 takes keys.
    auto feed = [](const std::string& bytes) {
        std::string step;
        for (size_t at = 0; at < bytes.size(); at += 64) {
            const std::string part = bytes.substr(at, 64);
            step += static_cast<char>((part.size() - 1) << 2);
            step += part;
            step += '\x05';
        }
        return step;
    };
    const std::string expire = "\x01", poll = "\x06", take = "\xFF";
    return {
        feed("abc\r\x7f\t") + take,
        feed("\x1b") + expire + take,
        feed("\x1b[A\x1b[1;5B\x1bOP\x1b[15~\x1b[24;2~") + take,
        feed("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<35;12;6M") + poll + poll,
        feed("\x1b[M #!") + poll,
        feed("\x1b[97;5u\x1b[57441;2u\x1b[57441;1:3u\x1b[?1u") + take,
        feed("\x1b[65;30;97;1;0;1_\x1b[16;42;0;1;16;1_") + take,
        feed("\x1b[200~pasted\x1b[20") + expire + feed("1~") + take,
        feed("\xd0\x90\xe2\x94\x80\xf0\x9f\x98\x80") + take,
        feed("\x1b[?62;22c\x1b[0n\x1b[5;1R") + take,
    };
}

// Reads of the Linux console in medium-raw mode: key codes (0x80 set on a
// release), the console's answers among them.
std::vector<std::string> LinuxConsoleKeySeeds() {
    // Each read behind its control byte: (length - 1) << 1, the shift flags asked.
    auto read = [](const std::string& bytes) {
        return static_cast<char>(((bytes.size() - 1) << 1) | 1) + bytes;
    };
    constexpr char kA = 30, kLeftShift = 42, kLeftAlt = 56, kLeftCtrl = 29, kF2 = 60,
                   kRightAlt = 100, kKeypad7 = 71, kNumLock = 69, kBracket = 27;
    constexpr char kUp = static_cast<char>(0x80);
    auto up = [](char code) { return static_cast<char>(code | kUp); };
    return {
        read({kA, up(kA)}),
        read({kLeftShift, kA, up(kA), up(kLeftShift)}),
        read({kLeftAlt, kF2, up(kF2), up(kLeftAlt)}),
        read({kRightAlt}) + read({kF2, up(kF2)}) + read({up(kRightAlt)}),
        read({kLeftCtrl, kLeftAlt, kF2, up(kF2), up(kLeftAlt), up(kLeftCtrl)}),
        read({kNumLock, up(kNumLock), kKeypad7, up(kKeypad7)}),
        // A key code of 128 or more: a byte with only the release bit, then
        // its high and low seven bits.
        read({0, static_cast<char>(0x81), static_cast<char>(0x80)}),
        // The ']' key is the byte ESC; an answer is ESC [ in the same read.
        read({kBracket, up(kBracket)}) + read("\x1b[?6c") + read("\x1b[0n"),
        read("\x1b[M #!") + read({kA}),
    };
}

// Windows console records in fuzz_winconsolekeys' form.
std::vector<std::string> WinConsoleKeySeeds() {
    auto word = [](uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    auto key = [&](uint16_t vk, uint16_t scan, uint16_t unit, bool down, uint16_t state) {
        return '\0' + word(vk) + word(scan) + word(unit) + static_cast<char>(down) + word(state) +
               '\x01' + '\0';
    };
    auto mouse = [&](uint16_t col, uint16_t row, uint32_t buttons, uint8_t flags) {
        return '\x05' + word(col) + word(row) + word(static_cast<uint16_t>(buttons)) +
               word(static_cast<uint16_t>(buttons >> 16)) + word(0) + static_cast<char>(flags);
    };
    const std::string focusLost = "\x02", poll = "\x03", forget = "\x07";
    constexpr uint16_t kRightAlt = 0x01, kLeftAlt = 0x02, kLeftCtrl = 0x08, kShift = 0x10,
                       kEnhanced = 0x100;
    return {
        key(0x41, 0x1E, 'a', true, 0) + key(0x41, 0x1E, 'a', false, 0),
        key(0x10, 0x2A, 0, true, kShift) + key(0x41, 0x1E, 'A', true, kShift) +
            key(0x10, 0x2A, 0, false, 0),
        key(0x12, 0x38, 0, true, kRightAlt | kEnhanced) + key(0x58, 0x2D, 'x', true, kRightAlt) +
            key(0x12, 0x38, 0, false, kEnhanced),
        key(0x51, 0x10, '@', true, kRightAlt | kLeftCtrl) + key(0x71, 0x3C, 0, true, kLeftAlt),
        key(0x1B, 0x01, 0, true, 0) + key(0, 0, 0xD83D, true, 0) + key(0, 0, 0xDE00, true, 0),
        key(0x12, 0x38, 0, true, kLeftAlt) + focusLost + key(0x28, 0x50, 0, true, 0),
        mouse(10, 5, 1, 0) + poll + mouse(10, 5, 0, 0) + poll + poll,
        mouse(10, 5, 0x00780000, 4) + poll + mouse(90, 30, 1, 0) + forget + poll,
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds <dir> [library...]\n");
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir / "library");
    fs::create_directories(dir / "decoder");
    fs::create_directories(dir / "linuxconsolekeys");
    fs::create_directories(dir / "winconsolekeys");
    int n = 0;
    auto addLibrary = [&](const std::string& lib) {
        // Each library twice: folded and plain, and with the option E, detail,
        // all publics, a module unfolded and a search.
        Write(dir / "library" / ("seed" + std::to_string(n++)), LibrarySeed(0, "", "", lib));
        Write(dir / "library" / ("seed" + std::to_string(n++)),
              LibrarySeed(0x0D, std::string("\x00\x02\x01\x06\x07", 5), "PR?NT", lib));
    };
    for (const std::string& lib : Libraries()) addLibrary(lib);
    // More external lines than the line table holds: the option E with all
    // externals unfolded, then a module folded and unfolded again.
    Write(dir / "library" / ("seed" + std::to_string(n++)),
          LibrarySeed(0x01, std::string("\x01\x06\x02\x02\x02\x06", 6), "GEN",
                      omf::BuildLibrary(omf::GeneratedModules(13, 1, 1000), 16).bytes));
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "make_seeds: cannot read %s\n", argv[i]);
            return 1;
        }
        addLibrary(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    n = 0;
    for (const std::string& seed : DecoderSeeds())
        Write(dir / "decoder" / ("seed" + std::to_string(n++)), seed);
    n = 0;
    for (const std::string& seed : LinuxConsoleKeySeeds())
        Write(dir / "linuxconsolekeys" / ("seed" + std::to_string(n++)), seed);
    n = 0;
    for (const std::string& seed : WinConsoleKeySeeds())
        Write(dir / "winconsolekeys" / ("seed" + std::to_string(n++)), seed);
    return 0;
}
