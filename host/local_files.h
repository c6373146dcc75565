#pragma once
// The engine's input files and the display file.

#include <cstdint>
#include <string_view>

namespace vlt {

inline constexpr int kWriteNew = 0;
inline constexpr int kWriteOverwrite = 1;
inline constexpr int kWriteAppend = 2;

// Writes text up to its first NUL (and never past its length). 0, -1 on
// failure or an unknown mode, -2 when the file exists in mode kWriteNew.
int WriteLocalFile(const char* path, std::string_view text, int mode);

// Copies source and fills with blanks to width characters, then a NUL at
// position width; -1 (nothing written) when source is longer than width.
// Source and destination may be the same text.
int PadString(const char* source, char* destination, int width);

// The display file from the work unit's coordinate text, cut to the key
// text's DRAW-ATOM / FAST-WATER line limit.
void WriteDisplayFromCoordinates(std::string_view coordinates, std::string_view keys);

}  // namespace vlt
