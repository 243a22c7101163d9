// Children are started with CreateProcessW. Every child has its standard
// output (unless redirected) and its standard error on one pipe, read to its
// end onto the screen. Windows has no exec: the interpreter's own process
// starts a program, waits for it and ends with its exit status.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "host/descriptor.h"
#include "host/names_win32.h"
#include "host/spawn.h"

namespace kestrel {

namespace {

using win32::narrow;
using win32::system_path;
using win32::wide;

Status last_error() { return Status::from_host(static_cast<int>(GetLastError())); }

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// One word of a command line as the C runtime splits it again: in quotes
// when it holds a blank or a quote, backslashes doubled before a quote.
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring command_line(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const auto& word : argv) {
    if (!line.empty()) line += L' ';
    line += quoted(wide(word));
  }
  return line;
}

// The block CreateProcessW takes: "NAME=value" strings, each ended by a
// NUL, sorted by name as the system keeps them, one more NUL at the end.
std::wstring environment_block(const std::vector<std::string>& env) {
  std::vector<std::wstring> entries;
  for (const auto& e : env) entries.push_back(wide(e));
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  std::wstring block;
  for (const auto& e : entries) block += e + L'\0';
  if (block.empty()) block += L'\0';
  return block + L'\0';
}

// A handle the child inherits, for one of its standard streams.
HANDLE inheritable(HANDLE h) {
  HANDLE copy = nullptr;
  if (h == nullptr || h == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// Starts argv[0] with the given standard streams; the handles are the
// caller's to close.
HANDLE start(const std::vector<std::string>& argv, HANDLE in, HANDLE out, HANDLE err, const std::wstring* env) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE streams[3] = {inheritable(in), inheritable(out), inheritable(err)};
  startup.hStdInput = streams[0];
  startup.hStdOutput = streams[1];
  startup.hStdError = streams[2];
  std::wstring program = system_path(argv[0]);
  std::wstring line = command_line(argv);
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                env ? CREATE_UNICODE_ENVIRONMENT : 0,
                                env ? const_cast<wchar_t*>(env->c_str()) : nullptr, nullptr, &startup, &process);
  DWORD code = GetLastError();
  for (HANDLE h : streams)
    if (h) CloseHandle(h);
  if (!started) fail("start", argv[0], Status::from_host(static_cast<int>(code)));
  CloseHandle(process.hThread);
  return process.hProcess;
}

int wait_for(HANDLE process, const std::string& name) {
  DWORD status = 0;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &status)) {
    Status why = last_error();
    CloseHandle(process);
    fail("wait for", name, why);
  }
  CloseHandle(process);
  return static_cast<int>(status);
}

}  // namespace

std::string path_beside_this_program(std::string_view name) {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return std::string(name);
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  std::string host = win32::host_path_of(self);
  std::string program(name);
  if (program.find('.') == std::string::npos) program += ".exe";
  return host.substr(0, host.rfind('/') + 1) + program;
}

Status check_runnable(const std::string& path) {
  DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Status::from_host(ERROR_ACCESS_DENIED);
  HANDLE h = CreateFileW(system_path(path).c_str(), FILE_EXECUTE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  CloseHandle(h);
  return {};
}

bool is_system_interpreter(std::string_view comspec) {
  wchar_t folder[MAX_PATH];
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  std::wstring system = system_path(win32::host_path_of(std::wstring(folder, n)) + "/cmd.exe");
  std::wstring given(MAX_PATH, L'\0');
  DWORD full = GetFullPathNameW(wide(comspec).c_str(), MAX_PATH, given.data(), nullptr);
  if (full == 0 || full >= MAX_PATH) return false;
  given.resize(full);
  if (_wcsicmp(given.c_str(), system.c_str()) == 0) return true;
  // The same file under another name (a short name, another case, a link).
  auto id = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(h, info);
    CloseHandle(h);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION a, b;
  return id(given, &a) && id(system, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

namespace {

// The open files as the host's numbers (-1 for none).
int handle_or_none(const OpenFile* file) { return file ? file->handle() : -1; }

}  // namespace

int spawn_onto_screen(std::vector<std::string> argv, const OpenFile* input_file, const OpenFile* output_file,
                      std::vector<std::string> env, const std::function<void(std::string_view)>& shown) {
  int input = handle_or_none(input_file), output = handle_or_none(output_file);
  HANDLE read_end, write_end;
  SECURITY_ATTRIBUTES plain{sizeof plain, nullptr, FALSE};
  if (!CreatePipe(&read_end, &write_end, &plain, 0)) fail("pipe", "", last_error());
  std::wstring block = environment_block(env);
  HANDLE process;
  try {
    HANDLE in = input >= 0 ? handle_of(input) : GetStdHandle(STD_INPUT_HANDLE);
    process = start(argv, in, output >= 0 ? handle_of(output) : write_end, write_end, &block);
  } catch (...) {
    CloseHandle(read_end);
    CloseHandle(write_end);
    throw;
  }
  CloseHandle(write_end);  // the child's copy is the pipe's last writer
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(read_end, buf, sizeof buf, &n, nullptr) && n > 0) shown(std::string_view(buf, n));
  CloseHandle(read_end);
  return wait_for(process, argv[0]);
}

void replace_this_process(const std::vector<std::string>& argv, const OpenFile* input_file,
                          const OpenFile* output_file) {
  int input = handle_or_none(input_file), output = handle_or_none(output_file);
  HANDLE in = input >= 0 ? handle_of(input) : GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = output >= 0 ? handle_of(output) : GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE process = start(argv, in, out, GetStdHandle(STD_ERROR_HANDLE), nullptr);
  ExitProcess(static_cast<UINT>(wait_for(process, argv[0])));
}

}  // namespace kestrel
