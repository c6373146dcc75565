#pragma once
// A toolkit object owned for one evaluation: made on construction, deleted
// with all its arrays when the owner goes, also on a failure path.

#include <utility>

namespace vlt::engine {

class ToolkitObject {
 public:
  using Make = int (*)();
  using Delete = int (*)(int);

  ToolkitObject(Make make, Delete erase) : handle_(make()), erase_(erase) {}
  ~ToolkitObject() { erase_(handle_); }
  ToolkitObject(const ToolkitObject&) = delete;
  ToolkitObject& operator=(const ToolkitObject&) = delete;

  int handle() const { return handle_; }

 private:
  int handle_;
  Delete erase_;
};

}  // namespace vlt::engine
