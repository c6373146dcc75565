#pragma once
// The keyed SHA-1 signature of work-unit and results files: key bytes 0-7,
// the 512 header bytes with 0x010-0x033 taken as 0xFF, the payload sections
// that are not empty, in order, and key bytes 8-15.

#include <span>

#include "host/signing_key.h"
#include "host/work_unit_header.h"
#include "runtime/hashing.h"

namespace vlt {

enum class SignatureStatus { ok, begin_failed, key_failed, update_failed };

// sections: the uncompressed payload sections in file order (empty ones may be left out).
SignatureStatus ComputeSignature(HashDigest& digest, const WorkUnitHeader& header,
                                 std::span<const std::span<const std::uint8_t>> sections,
                                 const SigningKey& key);

}  // namespace vlt
