#pragma once
// The engine log's listings: a heading block before the first row, and a
// refusal that marks the run for the stop at the end of set-up.

#include <string>
#include <string_view>
#include <utility>

namespace vlt::engine {

struct Engine;

// An empty record, the title, an empty record, the column header and an
// empty record.
void writeHeading(Engine& e, std::string_view title, std::string_view columns);

// A heading written before the first row only.
class Heading {
 public:
  Heading(std::string_view title, std::string columns) : title_(title), columns_(std::move(columns)) {}
  void writeOnce(Engine& e) {
    if (written_) return;
    written_ = true;
    writeHeading(e, title_, columns_);
  }

 private:
  std::string_view title_;
  std::string columns_;
  bool written_ = false;
};

// An empty record and the message on the log; the abort flag set.
void reportAndAbort(Engine& e, std::string_view message);

}  // namespace vlt::engine
