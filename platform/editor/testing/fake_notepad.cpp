// A stand-in for notepad.exe in the launcher's tests: it waits until the
// test lets it go (or 20 s pass), then writes its command line, and whether
// it was let go, to "notepad-args.txt" in its current folder.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"SembrixFakeNotepadGo");
  const bool let_go = go && WaitForSingleObject(go, 20000) == WAIT_OBJECT_0;
  const std::wstring line = std::wstring(let_go ? L"let go\n" : L"not let go\n") + GetCommandLineW();
  FILE* file = _wfopen(L"notepad-args.tmp", L"wb");
  if (!file) return 1;
  std::fwrite(line.data(), sizeof(wchar_t), line.size(), file);
  std::fclose(file);
  // Whole, or not there at all.
  MoveFileW(L"notepad-args.tmp", L"notepad-args.txt");
  return 0;
}
