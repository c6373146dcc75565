#pragma once
// One frame out of a text trajectory: the frames one after another, each a
// frame line, a count record and as many atom records as the count says.

namespace vlt {

// Copies the frame whose number (counting from 1) is the frames-completed
// count of the progress record into destination, which is replaced whole
// or, after a logged error, left as it was. 0, or -1.
int CopyCompletedFrame(const char* trajectory, const char* destination);

}  // namespace vlt
