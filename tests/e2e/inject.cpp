// A Windows program for the end-to-end tests that puts input records into its console
// as a console makes them from keys, a paste, the mouse, focus and menus, and ends:
// a program started after it on the same console finds them waiting. One record per
// argument, numbers in hexadecimal:
//   +VK[=CHAR][@STATE]   a key pressed: its virtual-key code, the character it
//                        yields (none when left out) and the control-key state
//   -VK[=CHAR][@STATE]   a key released
//   mouse, focus, menu   the mouse moved, the console focused, a menu command
// Given "--left" instead, it takes the records still waiting and writes on the console
// the characters of the key presses among them: "left [...]".
// Windows-only code.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {
void Show(const std::wstring& Text) {
  DWORD Written = 0;
  WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr);
}

// A hexadecimal number after the mark Mark in Token, or Default without one.
bool Field(const wchar_t* Token, wchar_t Mark, unsigned long Default, unsigned long& Value) {
  Value = Default;
  const wchar_t* At = std::wcschr(Token, Mark);
  if (At == nullptr) return true;
  wchar_t* End = nullptr;
  Value = std::wcstoul(At + 1, &End, 16);
  return End != At + 1 && (*End == L'\0' || *End == L'=' || *End == L'@');
}

bool Parse(const wchar_t* Token, INPUT_RECORD& Record) {
  Record = INPUT_RECORD{};
  const std::wstring Word(Token);
  if (Word == L"mouse") {
    Record.EventType = MOUSE_EVENT;
    Record.Event.MouseEvent.dwMousePosition = {3, 2};
    Record.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
    return true;
  }
  if (Word == L"focus") {
    Record.EventType = FOCUS_EVENT;
    Record.Event.FocusEvent.bSetFocus = TRUE;
    return true;
  }
  if (Word == L"menu") {
    Record.EventType = MENU_EVENT;
    Record.Event.MenuEvent.dwCommandId = 0x100;
    return true;
  }
  if (Token[0] != L'+' && Token[0] != L'-') return false;
  wchar_t* End = nullptr;
  const unsigned long Key = std::wcstoul(Token + 1, &End, 16);
  unsigned long Char = 0;
  unsigned long State = 0;
  if (End == Token + 1 || (*End != L'\0' && *End != L'=' && *End != L'@') || !Field(Token, L'=', 0, Char) ||
      !Field(Token, L'@', 0, State)) {
    return false;
  }
  KEY_EVENT_RECORD& Event = Record.Event.KeyEvent;
  Record.EventType = KEY_EVENT;
  Event.bKeyDown = Token[0] == L'+';
  Event.wRepeatCount = 1;
  Event.wVirtualKeyCode = static_cast<WORD>(Key);
  Event.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(static_cast<UINT>(Key), MAPVK_VK_TO_VSC));
  Event.uChar.UnicodeChar = static_cast<WCHAR>(Char);
  Event.dwControlKeyState = State;
  return true;
}

int ShowWhatIsLeft(HANDLE Input) {
  std::wstring Left;
  DWORD Count = 0;
  while (GetNumberOfConsoleInputEvents(Input, &Count) && Count > 0) {
    INPUT_RECORD Record;
    DWORD Read = 0;
    if (!ReadConsoleInputW(Input, &Record, 1, &Read) || Read == 0) break;
    if (Record.EventType == KEY_EVENT && Record.Event.KeyEvent.bKeyDown && Record.Event.KeyEvent.uChar.UnicodeChar != 0) {
      Left += Record.Event.KeyEvent.uChar.UnicodeChar;
    }
  }
  Show(L"left [" + Left + L"]\r\n");
  return 0;
}
}  // namespace

int wmain(int ArgC, wchar_t** ArgV) {
  const HANDLE Input = GetStdHandle(STD_INPUT_HANDLE);
  if (ArgC == 2 && std::wstring(ArgV[1]) == L"--left") return ShowWhatIsLeft(Input);
  std::vector<INPUT_RECORD> Records(static_cast<std::size_t>(ArgC > 1 ? ArgC - 1 : 0));
  for (int i = 1; i < ArgC; ++i) {
    if (!Parse(ArgV[i], Records[static_cast<std::size_t>(i - 1)])) {
      Show(L"inject: not a record: " + std::wstring(ArgV[i]) + L"\r\n");
      return 2;
    }
  }
  DWORD Written = 0;
  if (!WriteConsoleInputW(Input, Records.data(), static_cast<DWORD>(Records.size()), &Written) ||
      Written != Records.size()) {
    Show(L"inject: WriteConsoleInputW failed\r\n");
    return 1;
  }
  return 0;
}
