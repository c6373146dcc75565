#pragma once
// Fixed capacities of the engine's global areas, sized at build time.

namespace vlt::engine {

inline constexpr int kMaxAtoms = 30000;           // MAXATM
inline constexpr int kMaxTypes = 1000;            // MAXTYP
inline constexpr int kMaxClasses = 250;           // MAXCLASS
inline constexpr int kMaxKeyLines = 4000;         // MAXKEY
inline constexpr int kMaxNeighbours = 5;          // MAXVAL: bonded neighbours per atom
inline constexpr int kMaxInvert = 100;            // MAXINV: order of invert
inline constexpr int kMaxArguments = 20;          // command_args entries beyond entry 0
inline constexpr int kStatisticCount = 14;        // thermodynamic statistics kept per run
inline constexpr int kShuffleTableSize = 32;      // random_state shuffle table
inline constexpr int kCorrelationSeries = 5;      // correlated quantities
inline constexpr int kMaxCorrelationSamples = 10000;
inline constexpr int kMaxCorrelationLags = 5000;
inline constexpr int kResidueAminoCount = 31;
inline constexpr int kResidueNucleoCount = 11;

// Text widths.
// Key lines hold the longest line the host writes into the key file (the
// parameters line with a base name of full length) whole.
inline constexpr int kKeyLineLength = 120;
inline constexpr int kParameterLineLength = 80;  // parameter-file records are cut here
inline constexpr int kFileNameLength = 120;       // file names derived from the project name
inline constexpr int kTitleLength = 60;
inline constexpr int kArgumentLength = 60;
inline constexpr int kFrameLineLength = 64;
inline constexpr int kStatisticLabelLength = 20;

// Unit numbers of the record files.
inline constexpr int kFirstUnit = 1;
inline constexpr int kLastUnit = 99;
inline constexpr int kInputUnit = 5;

}  // namespace vlt::engine
