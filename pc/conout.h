// Standard output for the texts printed before the viewer starts. The texts
// are CP866; when the locale's character set is UTF-8 they are written as
// UTF-8, otherwise as their CP866 bytes.
#pragma once

// Chooses the output form once: from the locale (LC_CTYPE from the
// environment) on POSIX, from the console output code page on Windows.
void ConsoleInit();
// Forces the output form, for tests: UTF-8 or the CP866 bytes.
void ConsoleSetUtf8(bool utf8);

// The program's own CP866 text; tab, line feed and carriage return stay.
void ConText(const char* text);
// printf into a CP866 text, then ConText.
void ConPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Bytes taken from a library: control bytes never reach the terminal raw; they
// become their PC glyphs in UTF-8, '?' otherwise.
void ConName(const char* name);
// Bytes written exactly as given (the path as typed on the command line).
void ConRaw(const char* bytes);
