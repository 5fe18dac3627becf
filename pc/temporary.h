// The name of the new file being written beside its target (see outfile.h),
// kept where the handler of a signal that ends the program can find it and
// remove the file before the program goes.
#pragma once

// Keeps a copy of `name` until ForgetTemporaryName; a name too long for the
// copy is not kept at all.
void KeepTemporaryName(const char* name);
void ForgetTemporaryName();
// The name kept, or nullptr; safe to call in a signal handler.
const char* TemporaryName();
