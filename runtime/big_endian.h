#pragma once
// Big-endian loads and stores: every multi-byte number the program keeps in a
// file or hashes is stored most significant byte first. The bytes need no
// alignment; a null pointer on either side makes the call do nothing.

#include <cstdint>

#include "runtime/int128.h"

void v3LoadBE16(std::uint16_t* value, const void* bytes);
void v3SaveBE16(void* bytes, const std::uint16_t* value);
void v3LoadBE32(std::uint32_t* value, const void* bytes);
void v3SaveBE32(void* bytes, const std::uint32_t* value);
void v3LoadBE64(std::uint64_t* value, const void* bytes);
void v3SaveBE64(void* bytes, const std::uint64_t* value);
void v3LoadBE128(v3U128* value, const void* bytes);
void v3SaveBE128(void* bytes, const v3U128* value);
