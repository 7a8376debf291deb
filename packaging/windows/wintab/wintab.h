// The tablet interface of Windows, as Wine's headers describe it; Debian's Qt
// source leaves out the copy Qt brings. Wine's headers use three macros of
// Wine's own, given here for a Unicode build.
#pragma once
#include <windows.h>
#ifndef WINELIB_NAME_AW
#  define WINELIB_NAME_AW(func) func##W
#endif
#ifndef DECL_WINELIB_TYPE_AW
#  define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
#  define API WINAPI
#endif
#include "/usr/include/wine/wine/windows/wintab.h"
