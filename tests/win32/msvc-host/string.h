/* See stdio.h beside this file. */
#ifndef TAV_MSVC_HOST_STRING_H
#define TAV_MSVC_HOST_STRING_H
#include <stddef.h>
/* Declares, without defining them, the memory and string functions a host takes from msvcrt.dll. */
void *memset(void *to, int value, size_t size);
size_t strlen(const char *text);
char *strcpy(char *to, const char *from);
int strcmp(const char *a, const char *b);
#endif
