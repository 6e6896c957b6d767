# Cross-building the 32-bit Windows program with MinGW-w64
# (Debian package g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The 32-bit Windows heap (msvcrt's malloc, under operator new) gives 8-byte
# alignment, while the compiler assumes 16 by default: a 16-byte aligned type
# made by new (a loaded MouseLog) would then be misaligned for SSE loads.
# Said so, the compiler uses the aligned operator new for such types.
set(CMAKE_CXX_FLAGS_INIT "-faligned-new=8")
