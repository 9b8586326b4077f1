// Win32 form of the platform services.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "capi/module.h"
#include "platform/platform.h"

namespace platform {

namespace {

HANDLE Handle(File* file) {
  return reinterpret_cast<HANDLE>(file);
}

bool ReadableProtection(DWORD protect) {
  if ((protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
  const DWORD access = protect & 0xFF;
  return access == PAGE_READONLY || access == PAGE_READWRITE || access == PAGE_WRITECOPY ||
         access == PAGE_EXECUTE_READ || access == PAGE_EXECUTE_READWRITE ||
         access == PAGE_EXECUTE_WRITECOPY;
}

}  // namespace

uint32_t TickCount() {
  return GetTickCount();
}

uint64_t Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

// The counter's frequency is fixed at system start: asked once, without the lock of
// a guarded static (any thread that asks first stores the same value).
// A counter that reads lower after the call than before it (seen on systems whose
// processors' counters disagree) gives 0.
uint64_t Microseconds(uint64_t from, uint64_t to) {
  if (to <= from) return 0;
  static std::atomic<uint64_t> frequency{0};
  uint64_t perSecond = frequency.load(std::memory_order_relaxed);
  if (perSecond == 0) {
    LARGE_INTEGER asked;
    QueryPerformanceFrequency(&asked);
    perSecond = static_cast<uint64_t>(asked.QuadPart);
    frequency.store(perSecond, std::memory_order_relaxed);
  }
  const uint64_t ticks = to - from;
  // In two parts, so that a long call does not overflow.
  return ticks / perSecond * 1000000u + ticks % perSecond * 1000000u / perSecond;
}

namespace {

using SystemClock = void(WINAPI*)(FILETIME*);

// GetSystemTimeAsFileTime advances only every 1 to 16 ms: the precise clock where the
// system has one (from Windows 8 on). Looked up once, without the lock of a guarded
// static (any thread that looks first stores the same value).
SystemClock PreciseClock() {
  static std::atomic<SystemClock> found{nullptr};
  SystemClock clock = found.load(std::memory_order_relaxed);
  if (clock == nullptr) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC precise =
        kernel != nullptr ? GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
    clock = &GetSystemTimeAsFileTime;
    static_assert(sizeof clock == sizeof precise);
    if (precise != nullptr) std::memcpy(&clock, &precise, sizeof clock);
    found.store(clock, std::memory_order_relaxed);
  }
  return clock;
}

}  // namespace

// The system's clock is read once: cheaper than keeping a base of our own per thread. The
// counter is read again right after it, so that a thread stopped since `now` still gets
// the time of its reading.
LocalTime LocalTimeOf(uint64_t reading, uint64_t /*now*/) {
  FILETIME clock;
  PreciseClock()(&clock);
  const uint64_t clockReading = Counter();
  ULARGE_INTEGER at;
  at.LowPart = clock.dwLowDateTime;
  at.HighPart = clock.dwHighDateTime;
  at.QuadPart -= Microseconds(reading, clockReading) * 10u;  // FILETIME counts 100 ns
  const FILETIME began{at.LowPart, at.HighPart};
  FILETIME local;
  SYSTEMTIME shown{};
  FileTimeToLocalFileTime(&began, &local);
  FileTimeToSystemTime(&local, &shown);
  return {shown.wYear,
          static_cast<uint8_t>(shown.wMonth),
          static_cast<uint8_t>(shown.wDay),
          static_cast<uint8_t>(shown.wHour),
          static_cast<uint8_t>(shown.wMinute),
          static_cast<uint8_t>(shown.wSecond),
          shown.wMilliseconds};
}

uint32_t ProcessId() {
  return GetCurrentProcessId();
}

uint32_t ThreadId() {
  return GetCurrentThreadId();
}

const char* ProtocolPath() {
  return capi::kThisModule.ProtocolPath.data();
}

const char* RotatedProtocolPath() {
  return capi::kThisModule.RotatedPath.data();
}

namespace {

HANDLE OpenProtocolFile(const char* path, DWORD access, DWORD disposition) {
  return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

// Append-only access: the system puts every write at the current end of the file,
// whoever else appends to it. A reparse point at the path (a symbolic link, a junction,
// a mount point) is opened as itself, not followed, and refused: anyone who may create
// files in the folder could otherwise send the protocol of a more privileged process
// into a file of their choice.
// `renamable`: the right to rename (DELETE) is asked for first, and done without where
// the file's access list does not grant it to this account.
File* OpenAppend(const char* path, bool renamable) {
  constexpr DWORD kAppend = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
  HANDLE file =
      renamable ? OpenProtocolFile(path, kAppend | DELETE, OPEN_ALWAYS) : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) file = OpenProtocolFile(path, kAppend, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // The basic facts only: the attributes, as the file system keeps them.
  FILE_BASIC_INFO facts;
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &facts, sizeof facts) ||
      (facts.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    CloseHandle(file);
    return nullptr;
  }
  return reinterpret_cast<File*>(file);
}

bool Write(File* file, const char* data, std::size_t length) {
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

namespace {

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION one, other;
  return GetFileInformationByHandle(a, &one) && GetFileInformationByHandle(b, &other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace

bool IsFileAt(File* file, const char* path) {
  HANDLE named = OpenProtocolFile(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool same = SameFile(Handle(file), named);
  CloseHandle(named);
  return same;
}

// By the handle: only the open file is renamed, whatever another process renamed
// meanwhile. The new name in the system's own form ("\\??\\c:\\...").
bool RenameOpen(File* file, const char* path, const char* to) {
  if (!IsFileAt(file, path)) return false;
  constexpr int kMostName = MAX_PATH;
  constexpr wchar_t kPrefix[] = L"\\??\\";
  constexpr int kPrefixLength = 4;
  alignas(FILE_RENAME_INFO) unsigned char
      space[sizeof(FILE_RENAME_INFO) + (kPrefixLength + kMostName) * sizeof(wchar_t)] = {};
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(space);
  rename->ReplaceIfExists = TRUE;
  std::memcpy(rename->FileName, kPrefix, kPrefixLength * sizeof(wchar_t));
  const int length =
      MultiByteToWideChar(CP_ACP, 0, to, -1, rename->FileName + kPrefixLength, kMostName);
  if (length <= 1) return false;
  rename->FileNameLength = static_cast<DWORD>((kPrefixLength + length - 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(Handle(file), FileRenameInfo, rename, sizeof space) != 0;
}

uint64_t SizeOf(File* file) {
  LARGE_INTEGER size;
  return GetFileSizeEx(Handle(file), &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

void Close(File* file) {
  CloseHandle(Handle(file));
}

File* StandardOutput() {
  return reinterpret_cast<File*>(GetStdHandle(STD_OUTPUT_HANDLE));
}

Lock::Lock(uint32_t boundMs) : boundMs_(boundMs) {
  event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset: one sleeper a wake
}
Lock::~Lock() {
  if (event_ != nullptr) CloseHandle(event_);
}

bool Lock::Sleep(uint32_t /*seen*/, uint32_t milliseconds) {
  if (event_ == nullptr) {
    ::Sleep(1);
    return true;
  }
  return WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0;
}

void Lock::Wake() {
  if (event_ != nullptr) SetEvent(event_);
}

// A thread id stays taken while a handle to its thread is open, so the answer holds
// until the id is given to a new thread; a new holder of the same id only makes the
// waiter wait out the bound.
bool Lock::ThreadEnded(uint32_t thread) {
  HANDLE handle = OpenThread(SYNCHRONIZE, FALSE, thread);
  if (handle == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such thread
  const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
  CloseHandle(handle);
  return ended;
}

bool Readable(const void* address, std::size_t length) {
  if (length == 0) return true;
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  if (start == 0 || start + length < start) return false;
  const uintptr_t end = start + length;
  for (uintptr_t at = start; at < end;) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<LPCVOID>(at), &region, sizeof region) != sizeof region) {
      return false;
    }
    if (region.State != MEM_COMMIT || !ReadableProtection(region.Protect)) return false;
    const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (regionEnd <= at) return false;
    at = regionEnd;
  }
  return true;
}

// The check first: it leaves guard pages armed and pages without access unread, which
// ReadProcessMemory alone does not promise. The read itself then fails cleanly where
// another thread freed the memory in between.
bool ReadMemory(const void* address, std::size_t length, void* into) {
  if (length == 0) return true;
  if (!Readable(address, length)) return false;
  SIZE_T read = 0;
  return ReadProcessMemory(GetCurrentProcess(), address, into, length, &read) && read == length;
}

LastError::~LastError() {
  SetLastError(value_);
}

void LastError::Save() {
  value_ = GetLastError();
}

}  // namespace platform
