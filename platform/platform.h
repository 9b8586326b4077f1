// The few services of the operating system that the module uses. Win32 and POSIX
// forms live beside this header; the native tests replace the library and heap
// services with the fakes of testing/.
#pragma once

#include <cstddef>
#include <cstdint>

// Calling convention of the CAPI 2.0 entry points: the callee removes its arguments.
#if defined(_WIN32) && !defined(_WIN64)
#define CAPI_CALL __stdcall
#else
#define CAPI_CALL
#endif

struct PlatformModule;  // a loaded underlying library
struct PlatformFile;    // an open protocol file

// Underlying library. Loads "C2032ORG.DLL" from the folder of this module, else by
// the system's safe search (never the current folder or PATH). Null on failure.
PlatformModule* PlatformLoadTarget();
void* PlatformResolve(PlatformModule* module, const char* name);
void PlatformReleaseTarget(PlatformModule* module);

// Heap block of the tracer.
void* PlatformAllocate(std::size_t size);
void PlatformFree(void* block);

// Milliseconds since system start, wrapping at 2^32.
uint32_t PlatformTickCount();

// Protocol file: opened for appending only (every write lands at the current end,
// also after another process wrote), shared for reading and writing, created if
// missing, never truncated. Null when it cannot be opened.
const char* PlatformProtocolPath();
PlatformFile* PlatformOpenAppend(const char* path);
// One write of the whole range; false when not all of it was written.
bool PlatformWrite(PlatformFile* file, const char* data, std::size_t length);
void PlatformClose(PlatformFile* file);
// Standard output as a protocol file, for the offline tools.
PlatformFile* PlatformStandardOutput();

// A recursive lock, kept inside the tracer so that the tracer stays one heap block.
struct PlatformLock {
  alignas(16) unsigned char Storage[64];
};
void PlatformLockInit(PlatformLock* lock);
void PlatformLockDestroy(PlatformLock* lock);
void PlatformLockEnter(PlatformLock* lock);
void PlatformLockLeave(PlatformLock* lock);
// Enters the lock if it comes free within the time; false otherwise.
bool PlatformLockEnterWithin(PlatformLock* lock, uint32_t milliseconds);

// True when every byte of [address, address + length) can be read without a fault.
bool PlatformReadable(const void* address, std::size_t length);
