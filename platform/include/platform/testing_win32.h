// testing_win32.h - test hooks of the Win32 stand-in (see testing.h).
#ifndef PLATFORM_TESTING_WIN32_H
#define PLATFORM_TESTING_WIN32_H

#endif
