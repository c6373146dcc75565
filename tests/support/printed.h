#pragma once
// What a call prints on standard output, for the toolkit's fixed messages.

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vlt_test {

inline std::string printed(const std::function<void()>& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

}  // namespace vlt_test
