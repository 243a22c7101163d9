// How the Windows host files turn the program's names into the system's and
// back. The program's text is bytes: text that is valid UTF-8 names a file
// by those characters, other text by code page 437, the PC's own, so a tray
// written on the PC finds its slides. The system's names are UTF-16 and come
// back as UTF-8.
//
// Host paths keep the form the portable code joins and splits, parts after
// "/": "/C:/SHOWS/A.GIF" is C:\SHOWS\A.GIF, "/" holds the drives, and
// kNullDevice is the system's null device.
#pragma once

#include <string>
#include <string_view>

namespace kestrel::win32 {

std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);

// The system's path for a host path; long paths get the "\\?\" form.
std::wstring system_path(const std::string& host_path);
// The host path of a system path ("C:\A", "\\?\C:\A", "c:/a" give "/C:/A").
std::string host_path_of(std::wstring_view system);

// The host's text for the error GetLastError gave, without its line end.
std::string system_message(unsigned long code);  // a DWORD

}  // namespace kestrel::win32
