// The Win32 calls whose failures the device link must survive but a working
// drive does not produce on demand. They go through these pointers so that
// tests can put failing versions in their place (and the real ones back).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

struct WindowsCalls {
    BOOL(WINAPI *setFilePointerEx)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD) = SetFilePointerEx;
    BOOL(WINAPI *flushFileBuffers)(HANDLE) = FlushFileBuffers;
};

// The calls in use, process-wide.
WindowsCalls &windowsCalls();

} // namespace platform
