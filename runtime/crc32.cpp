/*
 * Computes the CRC-32 of data fed in any number of pieces, one table lookup per byte. Init creates
 * a state holding the running value, Update folds bytes into it, and End writes its complement to
 * the digest, most significant byte first.
 */
#include <array>

#include "runtime/big_endian.h"
#include "runtime/digest_engines.h"
#include "runtime/hashing.h"

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320;

using CrcTable = std::array<std::uint32_t, 256>;

// Entry n is byte n after eight single-bit steps: 128 shifts down to 1 in seven, and the eighth
// yields the polynomial itself.
CrcTable buildTable() {
  CrcTable table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t value = n;
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1) != 0 ? (value >> 1) ^ kReflectedPolynomial : value >> 1;
    table[n] = value;
  }
  return table;
}

// Built on first use and kept for the life of the process.
const CrcTable& crcTable() {
  static const CrcTable table = buildTable();
  return table;
}

struct CrcState {
  std::uint32_t value;
};

void startCrc(CrcState& state) {
  // Builds the table now rather than during the first update.
  crcTable();
  state.value = 0xFFFFFFFF;
}

}  // namespace

int v3CRC32Init(void** state) { return vlt::digest::createState<CrcState>(state, startCrc); }

int v3CRC32Update(void* state, const void* data, std::uint64_t length) {
  if (state == nullptr || (data == nullptr && length != 0)) return -4;
  auto& crc = *static_cast<CrcState*>(state);
  const CrcTable& table = crcTable();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::uint64_t i = 0; i < length; ++i)
    crc.value = table[(crc.value ^ bytes[i]) & 0xFF] ^ (crc.value >> 8);
  return 0;
}

int v3CRC32End(HashDigest* digest, void* state) {
  if (digest != nullptr) *digest = HashDigest{};
  if (digest == nullptr || state == nullptr) return -4;
  // No input at all gives 0, the complement of the starting value; "123456789" gives 0xCBF43926.
  const std::uint32_t complemented = ~static_cast<CrcState*>(state)->value;
  v3SaveBE32(digest->bytes, &complemented);
  return 0;
}
