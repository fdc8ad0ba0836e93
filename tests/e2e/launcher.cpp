// A Windows program that starts another one on its own console, for the
// end-to-end tests: it shows that it ran and under which name (Wine has its own
// explorer.exe, which a test names it after), starts the program named by its
// arguments and ends with the program's exit code. Given "--vt-input" first, it
// switches the console's virtual-terminal input on before, outlives Ctrl+C, and
// shows afterwards every input mode the console had while the program ran.
// Windows-only code.
#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

namespace {
void Show(const std::wstring& Text) {
  DWORD Written = 0;
  WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr);
}

// The command line after this program's own name, as CreateProcessW takes it.
std::wstring ArgumentsAfterName() {
  const wchar_t* Line = GetCommandLineW();
  if (*Line == L'"') {
    ++Line;
    while (*Line != L'\0' && *Line != L'"') ++Line;
    if (*Line == L'"') ++Line;
  } else {
    while (*Line != L'\0' && *Line != L' ' && *Line != L'\t') ++Line;
  }
  while (*Line == L' ' || *Line == L'\t') ++Line;
  return Line;
}

BOOL WINAPI Outlive(DWORD) { return TRUE; }

std::wstring Hex(DWORD Value) {
  wchar_t Text[16];
  std::swprintf(Text, 16, L" %lx", static_cast<unsigned long>(Value));
  return Text;
}
}  // namespace

int main() {
  wchar_t Path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, Path, MAX_PATH);
  const std::wstring Name(Path);
  Show(L"Starter " + Name.substr(Name.find_last_of(L'\\') + 1) + L"\r\n");

  std::wstring Command = ArgumentsAfterName();
  constexpr std::wstring_view kVtInput = L"--vt-input ";
  const bool VtInput = Command.compare(0, kVtInput.size(), kVtInput) == 0;
  const HANDLE Input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD Mode = 0;
  if (VtInput) {
    Command.erase(0, kVtInput.size());
    GetConsoleMode(Input, &Mode);
    SetConsoleMode(Input, Mode | ENABLE_VIRTUAL_TERMINAL_INPUT);
    SetConsoleCtrlHandler(Outlive, TRUE);
  }

  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(nullptr, Command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup, &Process)) {
    Show(L"Starter: CreateProcessW failed\r\n");
    return 255;
  }
  std::wstring Modes;
  DWORD Last = 0;
  for (bool Running = true; Running;) {
    Running = WaitForSingleObject(Process.hProcess, 5) == WAIT_TIMEOUT;
    if (GetConsoleMode(Input, &Mode) && (Modes.empty() || Mode != Last)) Modes += Hex(Last = Mode);
  }
  if (VtInput) Show(L"input modes" + Modes + L"\r\n");
  DWORD Code = 255;
  GetExitCodeProcess(Process.hProcess, &Code);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  return static_cast<int>(Code);
}
