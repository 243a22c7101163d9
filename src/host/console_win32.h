// The Windows console as the screen needs it: escape sequences understood
// (virtual-terminal mode) and UTF-8 taken, both put back as they were when
// the program ends, however it ends.
#pragma once


namespace kestrel::win32 {

// Whether `h` is a console this process can draw on with escape sequences;
// it is switched to them, and to UTF-8 output, at the first call. False for
// anything but a console, and for a console too old for escape sequences.
bool prepare_console(void* h);  // a HANDLE

}  // namespace kestrel::win32
