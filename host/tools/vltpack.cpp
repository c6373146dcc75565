// vltpack: packs a molecular system and its run settings into a signed work unit.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/host_callbacks.h"
#include "host/payload_coding.h"
#include "host/progress_file.h"
#include "host/tools/tool_support.h"
#include "host/work_unit_header.h"
#include "host/work_unit_signature.h"

namespace {

using namespace vlt;
using namespace vlt::tools;

constexpr char kUsage[] =
    "usage: vltpack --key KEYFILE --xyz F --keys F --prm F --steps N --dt FS\n"
    "               --frame-interval PS --temperature K --id W1,W2,W3,W4\n"
    "               [--compress] [--compress-results] --out WORKUNIT\n"
    "  --xyz, --keys, --prm  the coordinate, key and parameter texts\n"
    "  --steps N             steps of the whole unit\n"
    "  --dt FS               time step in femtoseconds\n"
    "  --frame-interval PS   picoseconds between frames\n"
    "  --temperature K       kelvin\n"
    "  --id W1,W2,W3,W4      the four identifier words, hexadecimal\n"
    "  --compress            store the texts as one bzip2 stream\n"
    "  --compress-results    ask the core to compress its results\n";

// The block size handed to CompressBuffer; 9 is bzip2's largest, blocks of 900 kB.
constexpr int kWorkUnitBlockSize = 9;
constexpr std::size_t kKeyLineWidth = 80;
constexpr std::size_t kKeywordWidth = 20;

// Steps times time step over frame interval, from the numbers as given, lies
// within this much (relative) of a whole count when that count is meant: the
// decimals' binary values are off by far less.
constexpr double kWholeFrames = 1e-9;

// The numbers as given stay in double beside the floats that go into the header, because
// checkFrames compares the frame count each of the two makes.
struct RunSettings {
  std::uint32_t steps = 0;
  double given_time_step = 0;       // fs, as given
  double given_frame_interval = 0;  // ps, as given
  float time_step = 0;              // fs
  float frame_interval = 0;         // units of 0.1 ps, as stored
  float temperature = 0;
  std::array<std::uint32_t, 4> identifier{};
};

// The three texts as readText returns them, each with its closing NUL, so a size taken here is
// already the section length for the header.
struct Texts {
  std::vector<std::uint8_t> coordinates;
  std::vector<std::uint8_t> keys;
  std::vector<std::uint8_t> parameters;
};

std::array<std::uint32_t, 4> parseIdentifier(const std::string& text) {
  std::array<std::uint32_t, 4> words{};
  std::stringstream parts(text);
  std::string part;
  std::size_t count = 0;
  while (std::getline(parts, part, ',')) {
    // Checked before the store, so a fifth word is refused rather than written past the end of the
    // array.
    if (count == words.size()) throw UsageError("--id takes exactly four words, not \"" + text + "\"");
    words[count] = ParseHexWord(part, "each --id word");
    ++count;
  }
  // std::getline gives no empty part after a final comma, so "1,2,3,4," also arrives here with a
  // count of 4; the ends_with test is what refuses it.
  if (count != words.size() || text.ends_with(",")) {
    throw UsageError("--id takes exactly four words, not \"" + text + "\"");
  }
  return words;
}

// Reads an option for which zero makes no sense: the time step or the frame interval, which
// meantFrames divides by.
double positive(const CommandLine& line, const std::string& option) {
  const double value = ParseNumber(line.value(option), option);
  if (value <= 0) throw UsageError(option + " must be greater than 0");
  return value;
}

RunSettings parseSettings(const CommandLine& line) {
  RunSettings settings;
  settings.steps = ParseCount(line.value("--steps"), "--steps");
  if (settings.steps > kMostSteps) {
    throw UsageError("--steps must be at most " + std::to_string(kMostSteps) +
                     ": the engine counts the steps of a run in a signed 32-bit integer");
  }
  settings.given_time_step = positive(line, "--dt");
  settings.given_frame_interval = positive(line, "--frame-interval");
  settings.time_step = static_cast<float>(settings.given_time_step);
  // Picoseconds become units of 0.1 ps, so 1.5 ps is stored as 15. The product is made in double
  // and narrowed to float last.
  settings.frame_interval = static_cast<float>(settings.given_frame_interval * 10.0);
  // Zero kelvin is accepted, so this value does not go through positive().
  settings.temperature = static_cast<float>(ParseNumber(line.value("--temperature"), "--temperature"));
  if (settings.temperature < 0) throw UsageError("--temperature must not be negative");
  settings.identifier = parseIdentifier(line.value("--id"));
  return settings;
}

// The text as the core takes it: the file's bytes and the NUL its length counts.
std::vector<std::uint8_t> readText(const std::string& path) {
  std::vector<std::uint8_t> text = ReadInputFile(path);
  if (std::find(text.begin(), text.end(), std::uint8_t{0}) != text.end()) {
    throw ToolError(path + " holds a NUL byte; the core would read the text only up to it");
  }
  // Tested before the NUL is added: the longest text let through has UINT32_MAX - 1 bytes, and
  // with its NUL the length still fits the header's 32-bit field.
  if (text.size() >= UINT32_MAX) throw ToolError(path + " is too large for a work unit");
  text.push_back(0);
  return text;
}

std::string upper(std::string_view word) {
  std::string text(word);
  // std::toupper is undefined for negative values other than EOF, so a plain char above 127 has to
  // pass through unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// As the engine scans its key lines: the first word of each 80-column line,
// at most 20 characters, upper-cased; any code of 32 or less separates words.
bool hasKeyword(const std::vector<std::uint8_t>& keys, std::string_view keyword) {
  // Leaves out the closing NUL. The vector must come from readText, which makes it at least one
  // byte long; on an empty one the subtraction would wrap around.
  const std::string_view text(reinterpret_cast<const char*>(keys.data()), keys.size() - 1);
  auto separates = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t start = 0;
  while (start <= text.size()) {
    // On a last line without a newline, find gives npos and min turns it into the text's end.
    // start then becomes size + 1, which ends the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    // Columns past the 80th are dropped, so a keyword that starts beyond them is not found.
    const std::string_view line = text.substr(start, std::min(end - start, kKeyLineWidth));
    const auto first = std::find_if_not(line.begin(), line.end(), separates);
    // On a blank line both iterators stand at the line's end; the word is empty and matches no
    // keyword.
    const auto last = std::find_if(first, line.end(), separates);
    const std::string_view word(first, static_cast<std::size_t>(last - first));
    // The whole first word must match: "  archive 5" gives ARCHIVE and is found, while "archives"
    // is not. The keyword has to be passed in upper case.
    if (upper(word.substr(0, kKeywordWidth)) == keyword) return true;
    start = end + 1;
  }
  return false;
}

// The frames the given numbers make: steps times the time step over the
// frame interval, whole when within rounding of a whole count, else cut.
struct MeantFrames {
  // The uncut value, kept for the warning that shows how far the run is from a whole number of
  // frames.
  double quotient = 0;
  double count = 0;
  bool whole = false;
};

MeantFrames meantFrames(const RunSettings& settings) {
  // The factor 1000 turns the interval into femtoseconds: 500000 steps of 2 fs at 10 ps are
  // 1000000 / 10000 = 100 frames. The steps are converted to double before the product, so it
  // cannot overflow as an integer.
  const double frames = settings.steps * settings.given_time_step / (settings.given_frame_interval * 1000.0);
  const double nearest = std::round(frames);
  // The tolerance grows with the count but is never below 1e-9. At 100 frames it is 1e-7, so
  // 99.99999999 counts as a whole 100, while 99.5 is cut to 99.
  if (std::fabs(frames - nearest) <= kWholeFrames * std::max(1.0, frames)) return {frames, nearest, true};
  return {frames, std::floor(frames), false};
}

std::string frameCountMismatch(const RunSettings& settings, double meant, int steps_per_frame,
                               std::uint32_t written) {
  char text[512];
  // Without steps per frame there is no interval in steps to report, so this case has its own
  // message.
  if (steps_per_frame == 0) {
    std::snprintf(text, sizeof text,
                  "%u steps of %g fs with a frame every %g ps make %.0f frames, but the core writes none: the "
                  "frame interval is less than half a time step",
                  settings.steps, settings.given_time_step, settings.given_frame_interval, meant);
  } else {
    std::snprintf(text, sizeof text,
                  "%u steps of %g fs with a frame every %g ps make %.0f frames, but the core writes %u: it takes "
                  "the frame interval as %d steps; give a frame interval that is a whole number of time steps",
                  settings.steps, settings.given_time_step, settings.given_frame_interval, meant, written,
                  steps_per_frame);
  }
  return text;
}

// Refuses settings whose frames the core would count otherwise than the
// numbers given make; warns of frames that are not whole or not there.
void checkFrames(const RunSettings& settings) {
  // These fields hold the rounded floats that buildHeader stores too, so the count below comes
  // from the values the work unit will carry, not from the given ones.
  WorkUnitFields fields;
  fields.step_count = settings.steps;
  fields.time_step = settings.time_step;
  fields.frame_interval = settings.frame_interval;
  const int steps_per_frame = UnitStepsPerFrame(fields);
  const std::uint32_t written = UnitFrameCount(fields);
  const MeantFrames meant = meantFrames(settings);
  // The count is a whole number held in a double, which represents every 32-bit integer exactly,
  // so a plain comparison is enough.
  if (meant.count != written) throw ToolError(frameCountMismatch(settings, meant.count, steps_per_frame, written));
  // The counts agree from here on, so zero means the given numbers make no whole frame either.
  // That earns a warning and the unit is still packed.
  if (written == 0) {
    std::fprintf(stderr,
                 "vltpack: warning: %u steps of %g fs do not fill one frame interval of %g ps; "
                 "the core refuses a unit without frames\n",
                 settings.steps, settings.given_time_step, settings.given_frame_interval);
  } else if (!meant.whole) {
    std::fprintf(stderr,
                 "vltpack: warning: %u steps of %g fs are %.4f frames of %g ps, not a whole number; "
                 "the core counts %u frames\n",
                 settings.steps, settings.given_time_step, meant.quotient, settings.given_frame_interval, written);
  }
}

void storeIdentifier(WorkUnitHeader& header, const std::array<std::uint32_t, 4>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t byte = 0; byte < 4; ++byte) {
      // Each word is stored with its lowest byte first, whatever the machine's byte order:
      // 12345678 goes in as 78 56 34 12, and word i starts 4 * i bytes into the identifier.
      header.bytes[header_offset::identifier + 4 * i + byte] = static_cast<std::uint8_t>(words[i] >> (8 * byte));
    }
  }
}

WorkUnitHeader buildHeader(const RunSettings& settings, const Texts& texts, bool compress, bool compress_results) {
  WorkUnitHeader header;
  WorkUnitFields& fields = header.fields;
  fields.kind = kKindWorkUnit;
  fields.format_version = kFormatVersion;
  fields.min_core_version = kCoreVersion;
  fields.compressed = compress ? 1 : 0;
  fields.step_count = settings.steps;
  fields.time_step = settings.time_step;
  fields.frame_interval = settings.frame_interval;
  fields.temperature = settings.temperature;
  // The lengths are those of the raw texts with their NULs, also when the payload is going to be
  // compressed.
  fields.section_length[kSectionCoordinates] = static_cast<std::uint32_t>(texts.coordinates.size());
  fields.section_length[kSectionKeys] = static_cast<std::uint32_t>(texts.keys.size());
  fields.section_length[kSectionParameters] = static_cast<std::uint32_t>(texts.parameters.size());
  fields.compression_request = compress_results ? 1 : 0;
  EncodeHeaderFields(header);
  // The identifier is not among the fields set above. It goes straight into the encoded bytes.
  storeIdentifier(header, settings.identifier);
  return header;
}

// Computes the signature over the finished header and the raw payload and puts it into the
// header's bytes. The header must therefore be complete, identifier included, before this is
// called.
void sign(WorkUnitHeader& header, std::span<const std::uint8_t> payload, const SigningKey& key) {
  HashDigest digest{};
  const std::span<const std::uint8_t> sections[] = {payload};
  if (ComputeSignature(digest, header, sections, key) != SignatureStatus::ok) throw ToolError("signing failed");
  std::copy(std::begin(digest.bytes), std::end(digest.bytes), header.bytes.begin() + header_offset::signature);
}

// The core reads no more stream than the texts' length, so a stream that
// came out longer could never be read back.
std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& payload) {
  // The buffer is as large as the payload, and its size is also passed as the limit, so a stream
  // that would outgrow it is reported as a failure.
  std::vector<std::uint8_t> stream(payload.size());
  std::uint64_t length = 0;
  if (CompressBuffer(payload.data(), payload.size(), stream.data(), &length, kWorkUnitBlockSize, stream.size()) !=
      0) {
    throw ToolError("the compressed texts would be longer than the texts themselves (" +
                    std::to_string(payload.size()) + " bytes); pack them without --compress");
  }
  // Cuts the buffer down to the bytes the stream really takes, as run() writes the whole vector to
  // the file.
  stream.resize(length);
  return stream;
}

void run(int count, char** arguments) {
  const CommandLine line(count, arguments,
                         {"--key", "--xyz", "--keys", "--prm", "--steps", "--dt", "--frame-interval", "--temperature",
                          "--id", "--out"},
                         {"--compress", "--compress-results"});
  if (!line.positional().empty()) throw UsageError("unexpected argument " + line.positional().front());
  // Settings, key and texts are all read and checked before the output is opened, so a bad
  // argument leaves an existing work unit alone.
  const RunSettings settings = parseSettings(line);
  const std::string& out = line.value("--out");
  WipedKey key;
  LoadSigningKey(line.value("--key"), key);
  Texts texts{readText(line.value("--xyz")), readText(line.value("--keys")), readText(line.value("--prm"))};

  // Only a warning, as packing itself does not need the line.
  if (!hasKeyword(texts.keys, "ARCHIVE")) {
    std::fprintf(stderr, "vltpack: warning: the key text has no ARCHIVE line; the core cannot archive its frames\n");
  }
  checkFrames(settings);

  const bool compress = line.flag("--compress");
  WorkUnitHeader header = buildHeader(settings, texts, compress, line.flag("--compress-results"));
  std::vector<std::uint8_t> payload;
  // The order is coordinates, keys, parameters. Nothing is written between the texts except the
  // NUL each one ends with, so the order and the header's section lengths have to stay in step.
  for (const auto* text : {&texts.coordinates, &texts.keys, &texts.parameters}) {
    payload.insert(payload.end(), text->begin(), text->end());
  }
  // Signing comes before compression, so the signature is made over the raw texts whether or not
  // --compress is given.
  sign(header, payload, key.key);
  const std::vector<std::uint8_t> stored = compress ? compressed(payload) : payload;

  // An existing work unit is replaced, unlike a key file, since it can be packed again from its
  // inputs.
  OutputFile output(out, 0644, OutputFile::Existing::replace);
  output.write(header.bytes);
  output.write(stored);
  output.finish();
  // Reached only once finish() has returned. The first size is the whole file, header included;
  // the second is the raw payload.
  std::printf("Wrote %s: %zu bytes (%s texts of %zu bytes)\n", out.c_str(), kHeaderSize + stored.size(),
              compress ? "compressed" : "raw", payload.size());
}

}  // namespace

int main(int count, char** arguments) {
  return RunTool("vltpack", kUsage, [&] { run(count, arguments); });
}
