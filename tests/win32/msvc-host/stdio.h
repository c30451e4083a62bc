/* The few declarations of the C library that the test hosts use, for a build against
 * msvcrt.dll without any compiler vendor's headers or C run-time library. */
#ifndef TAV_MSVC_HOST_STDIO_H
#define TAV_MSVC_HOST_STDIO_H
#include <stddef.h>
int printf(const char *format, ...);
int puts(const char *text);
#endif
