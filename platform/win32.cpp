// Win32 form of the platform services.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

namespace {

HANDLE Handle(PlatformFile* file) {
  return reinterpret_cast<HANDLE>(file);
}

CRITICAL_SECTION* Section(PlatformLock* lock) {
  return reinterpret_cast<CRITICAL_SECTION*>(lock->Storage);
}
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(PlatformLock::Storage));

bool Readable(DWORD protect) {
  if ((protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
  const DWORD access = protect & 0xFF;
  return access == PAGE_READONLY || access == PAGE_READWRITE || access == PAGE_WRITECOPY ||
         access == PAGE_EXECUTE_READ || access == PAGE_EXECUTE_READWRITE ||
         access == PAGE_EXECUTE_WRITECOPY;
}

}  // namespace

// A bare-name load would search the current folder and PATH, where anyone could
// plant a C2032ORG.DLL. The installation puts it beside this module.
PlatformModule* PlatformLoadTarget() {
  HMODULE self = nullptr;
  char path[MAX_PATH * 4];
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&PlatformLoadTarget), &self)) {
    const DWORD length = GetModuleFileNameA(self, path, sizeof path);
    static const char kName[] = "C2032ORG.DLL";
    if (length > 0 && length < sizeof path) {
      DWORD slash = length;
      while (slash > 0 && path[slash - 1] != '\\' && path[slash - 1] != '/') --slash;
      if (slash > 0 && slash + sizeof kName <= sizeof path) {
        std::memcpy(path + slash, kName, sizeof kName);
        HMODULE target = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (target != nullptr) return reinterpret_cast<PlatformModule*>(target);
      }
    }
  }
  return reinterpret_cast<PlatformModule*>(
      LoadLibraryExA("C2032ORG.DLL", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
}

void* PlatformResolve(PlatformModule* module, const char* name) {
  FARPROC function = GetProcAddress(reinterpret_cast<HMODULE>(module), name);
  void* address;
  static_assert(sizeof address == sizeof function);
  std::memcpy(&address, &function, sizeof address);
  return address;
}

void PlatformReleaseTarget(PlatformModule* module) {
  FreeLibrary(reinterpret_cast<HMODULE>(module));
}

void* PlatformAllocate(std::size_t size) {
  return HeapAlloc(GetProcessHeap(), 0, size);
}
void PlatformFree(void* block) {
  HeapFree(GetProcessHeap(), 0, block);
}

uint32_t PlatformTickCount() {
  return GetTickCount();
}

const char* PlatformProtocolPath() {
  return "c:\\capi2032.prt";
}

// Append-only access: the system puts every write at the current end of the file,
// whoever else appends to it.
PlatformFile* PlatformOpenAppend(const char* path) {
  HANDLE file =
      CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<PlatformFile*>(file);
}

bool PlatformWrite(PlatformFile* file, const char* data, std::size_t length) {
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(Handle(file), data, static_cast<DWORD>(length), &written, nullptr) ||
        written == 0) {
      return false;
    }
    data += written;
    length -= written;
  }
  return true;
}

void PlatformClose(PlatformFile* file) {
  CloseHandle(Handle(file));
}

PlatformFile* PlatformStandardOutput() {
  return reinterpret_cast<PlatformFile*>(GetStdHandle(STD_OUTPUT_HANDLE));
}

// A record is written in microseconds: a short spin beats going to sleep at once.
void PlatformLockInit(PlatformLock* lock) {
  InitializeCriticalSectionAndSpinCount(Section(lock), 4000);
}
void PlatformLockDestroy(PlatformLock* lock) {
  DeleteCriticalSection(Section(lock));
}
void PlatformLockEnter(PlatformLock* lock) {
  EnterCriticalSection(Section(lock));
}
void PlatformLockLeave(PlatformLock* lock) {
  LeaveCriticalSection(Section(lock));
}
bool PlatformLockEnterWithin(PlatformLock* lock, uint32_t milliseconds) {
  const DWORD start = GetTickCount();
  while (!TryEnterCriticalSection(Section(lock))) {
    if (GetTickCount() - start >= milliseconds) return false;
    Sleep(1);
  }
  return true;
}

bool PlatformReadable(const void* address, std::size_t length) {
  if (length == 0) return true;
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  if (start == 0 || start + length < start) return false;
  const uintptr_t end = start + length;
  for (uintptr_t at = start; at < end;) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<LPCVOID>(at), &region, sizeof region) != sizeof region) {
      return false;
    }
    if (region.State != MEM_COMMIT || !Readable(region.Protect)) return false;
    const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (regionEnd <= at) return false;
    at = regionEnd;
  }
  return true;
}
