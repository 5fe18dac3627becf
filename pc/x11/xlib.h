// The X client library, loaded at run time: no build or package needs it,
// and without it (or without a display) the caller goes on without X.
#pragma once

#include <memory>

#include "pc/x11/modifiers.h"

inline constexpr const char* kXLibraryName = "libX11.so.6";
// Set to anything but the empty string, it keeps the program off X.
inline constexpr const char* kNoX11Variable = "QUOREL_NO_X11";

// Whether `library` loads and has every call used here.
bool XLibraryUsable(const char* library);

// A connection to the display named by DISPLAY through the library
// `library`; nullptr when DISPLAY is unset or empty, the library or one of its
// calls is missing, or the server refuses. Nothing is printed, and a
// connection lost later never ends the program. The calling thread is given
// a file descriptor table of its own (on Linux): make the connection on the
// thread that will use it.
std::unique_ptr<XServer> ConnectXServer(const char* library);

// Whether X is to be asked at all: DISPLAY names a display and
// QUOREL_NO_X11 does not say no. Nothing is started otherwise.
bool XWanted();

// Starts `source` on the display of DISPLAY with the terminal's window from
// WINDOWID (decimal or 0x hex; anything else counts as not given), unless
// QUOREL_NO_X11 says no. False when the source stays off.
bool StartXModifiers(XModifiers& source, const char* library = kXLibraryName);
