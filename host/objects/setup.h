#pragma once
// Setup strings: "KEY=value;KEY2=value;". Keywords are compared without regard to case. A value
// runs to the next unescaped ';' (or the end of the string). '^' escapes the character after it:
// "^;" is a literal ';' and "^^" a literal '^'; a lone '^' at the very end is dropped. Blanks are
// part of keys and values as written. The first occurrence of a keyword wins.
#include "host/types.h"

// Finds key's value and copies it, unescaped, into value (size bytes with the terminating zero;
// a longer value is cut). TRUE when the keyword is present, also with an empty value. value may
// be NULL (size 0) to test for the keyword alone.
BOOL VellScanSetupString(const char* setupString, const char* key, char* value, ULONG size);
// The unescaped length of key's value (without the zero), or -1 when the keyword is absent.
LONG VellSetupValueLength(const char* setupString, const char* key);
// Escapes text for use as a value ("a;b" -> "a^;b"); out receives at most size bytes with zero.
// Returns the length of the whole escaped text.
ULONG VellEscapeSetupValue(const char* text, char* out, ULONG size);

// Calls visit with each keyword of the string that carries a value, in order, as written.
typedef void (*VellSetupKeywordVisitor)(void* context, const char* keyword);
void VellForEachSetupKeyword(const char* setupString, VellSetupKeywordVisitor visit, void* context);

