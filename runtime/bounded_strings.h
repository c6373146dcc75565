#pragma once
// NUL-terminated text in 8-bit (char) and 16-bit (char16_t) characters with
// operations that never run past a caller-given bound. Bounds count
// characters: bytes for 8-bit text, 16-bit units for 16-bit text.

#include <cstdint>

std::uint64_t v3StrLength(const char* text);
std::uint64_t v3StrLengthW(const char16_t* text);
int v3StrCopy(char* destination, const char* source, std::uint64_t size);
int v3StrCopyW(char16_t* destination, const char16_t* source, std::uint64_t size);
int v3StrCopyToW(char16_t* destination, const char* source, std::uint64_t size);
int v3StrCompare(const char* a, const char* b, std::uint64_t maximum);
int v3StrCompareW(const char16_t* a, const char16_t* b, std::uint64_t maximum);
const char* v3StrChar(const char* text, char character, std::uint64_t maximum);
const char16_t* v3StrCharW(const char16_t* text, char16_t character, std::uint64_t maximum);
const char* v3StrStr(const char* text, const char* part, std::uint64_t maximum);
const char16_t* v3StrStrW(const char16_t* text, const char16_t* part, std::uint64_t maximum);
