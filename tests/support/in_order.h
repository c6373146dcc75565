#pragma once
// Logs are checked for lines in their order, not for their whole text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt_test {

// Each text must appear in the log, each after the end of the one before.
inline ::testing::AssertionResult appearInOrder(const std::string& log, const std::vector<std::string>& texts) {
  std::size_t from = 0;
  for (const std::string& text : texts) {
    const std::size_t at = log.find(text, from);
    if (at == std::string::npos) {
      return ::testing::AssertionFailure() << "missing (in order): \"" << text << "\"\nin log:\n" << log;
    }
    from = at + text.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vlt_test
