#pragma once
// Frame-checksum digests and the checks of an earlier start's files.

#include <cstdint>

#include "runtime/hashing.h"

namespace vlt {

// Digest of opening constant + the byte range + closing constant. A length
// of 0 (with offset 0) means the whole file; its size is stored back.
int ChecksumFile(HashDigest* digest, const char* path, std::uint64_t offset, std::uint64_t* length);

// The frame number in characters 61-64 of the restart file's frame line; 0
// when it cannot be read.
int ReadFrameCount(const char* base_name);

int CheckCheckpoint();
int VerifyARCFile();

// The frame header: the identifier words as "%X-%X-%X-%X:", blank-padded to
// 64 characters, NUL-terminated.
void FormatFrameHeader(char (&header)[65]);

}  // namespace vlt
