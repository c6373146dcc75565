// Molecule object files: thin wrappers that open the file and hand the
// stream to the molecule object's own stream operations, which check every
// byte they read.

#include "toolkit/molecules/binary_files/molecule_object_file.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/file_io/binary_file_io.h"
#include "toolkit/molecules/file_io/little_endian_bytes.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

// The molecule's object stream, made in a scratch file.
std::optional<std::vector<unsigned char>> stream_bytes(int molecule) {
  // The stream operation writes only to a FILE, so a scratch file is what turns its output into
  // bytes in memory.
  const OwnedFile scratch(std::tmpfile());
  if (!scratch) {
    push_error("no scratch file for the molecule object stream\n");
    return std::nullopt;
  }
  // The flush is part of the test because buffered output may fail only when it is pushed out, for
  // example on a full disk.
  if (vq_write_molecule(scratch.get(), molecule) != 1 || std::fflush(scratch.get()) != 0) {
    push_error("the molecule object stream could not be made\n");
    return std::nullopt;
  }
  // Without the return to the start, reading would begin where writing stopped and find nothing.
  std::rewind(scratch.get());
  return read_to_end(scratch.get());
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int write_molecule_object_file(const char* path, int molecule) {
  if (tk::checked_molecule(molecule) == nullptr) return -1;
  const std::optional<std::vector<unsigned char>> bytes = tk::stream_bytes(molecule);
  if (!bytes) return 0;
  // Only a failed open prints a message here; a write that fails after opening returns 0 without
  // one.
  const tk::WriteOutcome outcome = tk::write_binary_file(path, *bytes);
  if (outcome == tk::WriteOutcome::not_opened) std::printf("Cannot open file %s\n", path != nullptr ? path : "");
  return outcome == tk::WriteOutcome::written ? 1 : 0;
}

int read_molecule_object_file(const char* path, int* molecule) {
  if (molecule == nullptr) return 0;
  *molecule = 0;
  tk::RegisteredFile file(path, "rb");
  if (!file) {
    vq_printf(0, "Cannot open file %s\n", path != nullptr ? path : "");
    return 0;
  }
  unsigned char tag_bytes[4] = {};
  if (std::fread(tag_bytes, 1, sizeof tag_bytes, file.get()) != sizeof tag_bytes) {
    error_printf("molecule object file %s refused: it ends before its tag\n", path);
    return 0;
  }
  std::int32_t tag = 0;
  // Four bytes were just read, so the cursor cannot run short and its result is not tested.
  tk::ByteCursor(tag_bytes).take_i32(tag);
  if (tag != tk::kMoleculeTag) {
    warning_printf("not a molecule object number: %d\n", tag);
    return 0;
  }
  // The tag has been consumed and the file is not rewound, so this call goes on from the fifth
  // byte.
  const int read = vq_read_molecule(file.get());
  // Handle 0 means no molecule was made; *molecule still holds the 0 set at the start.
  if (read == 0) return 0;
  *molecule = read;
  return 1;
}
