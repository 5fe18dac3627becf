// Standard output for the texts printed before the viewer starts, and the
// script forms' streams. The texts are CP866; when the locale's character set
// is UTF-8 they are written as UTF-8, otherwise as their CP866 bytes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Chooses the output form once. On POSIX from the locale (LC_CTYPE from the
// environment); a locale that is named but not installed still counts as
// UTF-8 when its name says so. On Windows from the console output code page.
// On POSIX it also makes standard output buffered whole, on a terminal too:
// whoever hands the terminal over, asks on standard input or ends flushes it.
void MessagesInit();
// Forces the output form, for tests: UTF-8 or the CP866 bytes.
void MessagesSetUtf8(bool utf8);
// Where the texts go: standard output, as the program always had them, or
// (for the forms whose standard output is their result) standard error,
// every line begun by `prefix`.
void MessagesToStream(FILE* stream, const char* prefix);
// Standard output taken as bytes, with no line-end translation: a no-op on
// POSIX, binary mode on Windows. For output that scripts read.
void MessagesRawBytes();
// The output form of the script forms, chosen once before them: a no-op on
// POSIX. On Windows UTF-8 whatever the console's code page, the command
// line's arguments read as UTF-8 too (TakeScriptCommandLine, pc/cmdline.h);
// standard output and standard error alike written through the console in
// UTF-16 where they are a console, otherwise as UTF-8 bytes with LF line
// ends; and no wait for a key at the end.
void MessagesForScripts();
// Whether standard output and standard error are terminals: in the CP866
// byte form, bytes 0x80 to 0x9F, which an 8-bit terminal takes as C1
// controls, are shown as '?' there, as the C0 controls and DEL always are.
// Output to a file or a pipe keeps them.
void MessagesSetTerminals(bool stdoutTerminal, bool stderrTerminal);
// Paths are CP866 bytes too (Windows, pc/cmdline.h), shown as MessageName shows names.
void MessagesSetPathsInCp866(bool cp866);
// Where the UTF-8 form written to standard output or standard error goes
// instead of the stream (a Windows console, written in UTF-16); a call may
// end inside a character, whose rest the next call brings. True when it took
// all. nullptr: the stream itself.
using MessageSink = bool (*)(const char* utf8, std::size_t length);
void MessagesSetSink(FILE* stream, MessageSink utf8Sink);
// A script form's result on standard output: to its sink where one takes
// it, otherwise as the bytes are. False when not all were taken.
bool MessagesWriteOut(const char* bytes, std::size_t count);

// The program's own CP866 text; tab, line feed and carriage return stay.
void MessageText(const char* text);
// Plain text of the program's own, printable ASCII and line ends only (the
// caller knows it is), held back and written with the next text, once 4 KiB
// are held, or by MessagesFlushHeld: the trace of the records is thousands of
// short lines, and one write for each would be most of its cost. The text is
// formatted in place: up to kHeldPiece bytes at MessageHeldRoom(), then
// MessageHeldTake holds the `length` written there.
inline constexpr std::size_t kHeldPiece = 64;
char* MessageHeldRoom();
void MessageHeldTake(std::size_t length);
void MessagesFlushHeld();
// printf into a CP866 text, then MessageText.
void MessagePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Bytes taken from a library: control bytes never reach the terminal raw; they
// become their PC glyphs in UTF-8, '?' otherwise (see MessagesSetTerminals).
void MessageName(const char* name);
// Appends `name` to `out` in the form MessageName writes it to standard output.
void AppendShown(std::string& out, const char* name);
// The same into a buffer with room for kShownMax bytes a byte of `name`;
// returns the end of what it wrote.
inline constexpr std::size_t kShownMax = 4;
char* ShownInto(char* out, const char* name);
char* ShownInto(char* out, const char* name, std::size_t length);
// The CP866 bytes of a text typed on the command line: UTF-8 read back
// through the PC glyphs, or the bytes as they are (the CP866 form, and on
// Windows, where the command line is made CP866 already). False when a
// character has no byte in the code page (or the UTF-8 is broken).
bool TypedToCp866(const char* typed, std::string& out);
// A path as typed on the command line: its bytes as given, in the user's
// own character set, but for the control bytes (and, in UTF-8, the C1
// control characters), which are shown as MessageName shows them.
void MessagePath(const char* path);
