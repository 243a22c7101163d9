/*
 * Carries names between the program's bytes and the system's UTF-16, and paths between the "/C:/A"
 * form and the system's. Both path functions rest on the text pair: system_path() widens first and
 * then reshapes, host_path_of() reshapes and narrows last. Error texts leave through narrow() too,
 * so what comes back from the system is UTF-8.
 */
#include "host/names_win32.h"

#include <windows.h>

#include <cstdint>

#include "host/host_path.h"
#include "host/utf8.h"

namespace kestrel::win32 {

namespace {

// Code page 437 from 80h to FFh; below 80h it is ASCII.
constexpr char16_t kHigh437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Decodes UTF-8 into UTF-16. Surrogates written as UTF-8 (which narrow()
// gives for a name the system holds unpaired) are taken back as they were.
// False for anything else that is not UTF-8.
bool from_utf8(std::string_view text, std::wstring* out) {
  // On false the output holds what was decoded before the bad byte, so a caller has to clear it.
  out->clear();
  for (size_t i = 0; i < text.size();) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b = byte(i);
    // The lead byte's high bits give the length; 0 marks a byte that cannot start a character,
    // such as 80h to BFh.
    size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The shift leaves the lead byte's own bits: 1Fh for two bytes, 0Fh for three, 07h for four.
    char32_t cp = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The least value each length may hold, by length. C0h AFh decodes to 2Fh, below 80h, and is
    // refused, so a slash has no second spelling.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[length] || cp > 0x10FFFF) return false;
    // Past FFFFh a character takes two units: 1F600h less 10000h is F600h, whose top bits give
    // D83Dh and whose low ten give DE00h.
    if (cp >= 0x10000) {
      out->push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out->push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out->push_back(static_cast<wchar_t>(cp));
    }
    i += length;
  }
  return true;
}

bool is_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

// The choice is made for the whole text: one byte that breaks UTF-8 makes all of it code page 437.
// A lone 81h becomes 00FCh, while bytes that happen to form valid UTF-8 are read as such.
std::wstring wide(std::string_view text) {
  std::wstring out;
  if (from_utf8(text, &out)) return out;
  out.clear();
  for (unsigned char c : text) out.push_back(c < 0x80 ? static_cast<wchar_t>(c) : static_cast<wchar_t>(kHigh437[c - 0x80]));
  return out;
}

std::string narrow(std::wstring_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = static_cast<uint16_t>(text[i]);
    // Joins a high and a low half into one character, undoing the split in from_utf8(). A half
    // without its partner goes on alone, so that wide() can give the same name back.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) {
      char32_t low = static_cast<uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    out += utf8(cp);
  }
  return out;
}

std::wstring system_path(const std::string& host_path) {
  if (host_path == kNullDevice) return L"NUL";
  std::wstring path = wide(host_path);
  // Only "/X:" at the start counts as a drive; other paths just have their slashes turned.
  bool absolute = path.size() >= 3 && path[0] == L'/' && is_letter(path[1]) && path[2] == L':';
  if (absolute) path.erase(0, 1);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (absolute && path.size() == 2) path += L'\\';  // "C:" alone is the drive's current folder
  // Past MAX_PATH only the "\\?\" form reaches; it takes the path as it is,
  // so it is made whole first, as the system would make a shorter one.
  if (path.size() >= MAX_PATH - 12) {
    // Asked with no buffer, the call gives the size with the closing null; the second call gives
    // the length without it. So got < need means success, and otherwise the path goes back as it
    // was.
    DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(need, L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
    if (got > 0 && got < need) {
      full.resize(got);
      if (full.size() >= 2 && full[1] == L':') return L"\\\\?\\" + full;
      // A share's two leading backslashes give way to the prefix: \\server\share becomes
      // \\?\UNC\server\share. A path that already has the "\\?\" form is returned as it is.
      if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\?\\")) return L"\\\\?\\UNC\\" + full.substr(2);
      return full;
    }
  }
  return path;
}

std::string host_path_of(std::wstring_view system) {
  if (system.starts_with(L"\\\\?\\") || system.starts_with(L"\\??\\")) system.remove_prefix(4);
  std::wstring path(system);
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == L':') {
    // Host paths are compared as text, so a drive must have one spelling: "c:\a\" becomes "/C:/a",
    // with the rest of its case kept.
    path[0] = static_cast<wchar_t>(towupper(path[0]));
    while (path.size() > 3 && path.back() == L'/') path.pop_back();
    if (path.size() == 3) path.pop_back();  // "C:/" is the drive "/C:"
    // Put in last, since the tests above count positions from the drive letter.
    path.insert(0, 1, L'/');
  }
  return narrow(path);
}

std::string system_message(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system writes a pointer into `text`, hence the cast and the
  // LocalFree. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed for them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n && text ? std::wstring(text, n) : L"";
  if (text) LocalFree(text);
  // The final period goes with the line end, so the words can stand inside a longer message.
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  // Reached for a code the system has no text for.
  if (words.empty()) return "system error " + std::to_string(code);
  return narrow(words);
}

}  // namespace kestrel::win32
