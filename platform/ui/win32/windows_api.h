// The Win32 headers of the window layer's Win32 backend, in the order they
// need: <windows.h> first (wide calls, no min/max macros), then the common
// controls. Only this backend includes them.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#include <commctrl.h>
