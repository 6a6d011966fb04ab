/* Waits for a shown top-level window whose title begins with the given
 * text and prints its title. With --rect it prints the window's place and
 * size on the next line ("X Y WIDTH HEIGHT", screen pixels); with --close
 * it then asks the window to close (WM_CLOSE), as a click on its close
 * button does. Exit code 0 when the window came within the time (default
 * 30 s), 1 when not, 2 for a usage error.
 * Usage: window_probe.exe [--close] [--rect] TITLE-START [SECONDS] */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static const wchar_t *titleStart;
static HWND found;

static BOOL CALLBACK checkWindow(HWND window, LPARAM unused)
{
    wchar_t title[512];
    (void)unused;
    if (!IsWindowVisible(window) || GetWindowTextW(window, title, 512) <= 0)
        return TRUE;
    if (wcsncmp(title, titleStart, wcslen(titleStart)) != 0)
        return TRUE;
    found = window;
    return FALSE;
}

int wmain(int argc, wchar_t **argv)
{
    int close = 0, rect = 0, i = 1;
    for (; i < argc && wcsncmp(argv[i], L"--", 2) == 0; ++i) {
        if (wcscmp(argv[i], L"--close") == 0)
            close = 1;
        else if (wcscmp(argv[i], L"--rect") == 0)
            rect = 1;
        else
            break;
    }
    if (argc - i < 1 || argc - i > 2) {
        fputs("usage: window_probe.exe [--close] [--rect] TITLE-START [SECONDS]\n", stderr);
        return 2;
    }
    titleStart = argv[i];
    const DWORD limit = GetTickCount() + 1000u * (argc - i == 2 ? (DWORD)_wtoi(argv[i + 1]) : 30u);
    for (;;) {
        EnumWindows(checkWindow, 0);
        if (found || (LONG)(GetTickCount() - limit) >= 0)
            break;
        Sleep(50);
    }
    if (!found) {
        fwprintf(stderr, L"window_probe: no window titled \"%ls...\"\n", titleStart);
        return 1;
    }
    wchar_t title[512];
    GetWindowTextW(found, title, 512);
    wprintf(L"%ls\n", title);
    if (rect) {
        RECT r;
        GetWindowRect(found, &r);
        wprintf(L"%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    fflush(stdout);
    if (close)
        PostMessageW(found, WM_CLOSE, 0, 0);
    return 0;
}
