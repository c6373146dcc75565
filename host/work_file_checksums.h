#pragma once
// Frame-checksum digests of a list of work files, kept in a digest file of
// one checksum record (length and digest) per file, in list order.

#include <span>
#include <string>

namespace vlt {

// Writes the digest file for the files; it is replaced whole, or after a
// logged error left as it was. 0, or -1.
int SaveWorkFileChecksums(std::span<const std::string> files, const char* digest_file);

// 0 when every file has the length and digest its record holds and the
// digest file holds no further record; -1 after a logged error.
int VerifyWorkFileChecksums(std::span<const std::string> files, const char* digest_file);

}  // namespace vlt
