#pragma once
// A system library opened when the program first needs it rather than when it starts: a run that
// never sends a request or plays a sound does not pay for loading the library and the dozens it
// brings along. A library opened stays open until the program ends (its threads and callbacks may
// still run at exit).

#include <string>

namespace fnd {

class SharedLibrary {
 public:
  // `file` is the library's file name as the system's loader finds it ("libcurl.so.4").
  explicit SharedLibrary(const char* file);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool isOpen() const { return handle_ != nullptr; }
  // Why the library or a symbol could not be had (the loader's own words); empty while all is well.
  const std::string& error() const { return error_; }

  // Sets `slot` to the library's function `name`; false (the reason in error()) when it has none.
  template <class Function>
  bool resolve(Function*& slot, const char* name) {
    void* address = find(name);
    if (!address) return false;
    slot = reinterpret_cast<Function*>(address);
    return true;
  }

 private:
  void* find(const char* name);
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace fnd
