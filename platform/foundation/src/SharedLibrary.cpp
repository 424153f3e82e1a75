#include "foundation/SharedLibrary.h"

#include <dlfcn.h>

namespace fnd {

SharedLibrary::SharedLibrary(const char* file) {
  // Every symbol is bound now, so a missing one is known here rather than in the middle of a call;
  // local, so the library's names do not stand in for another's.
  handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : std::string("cannot open ") + file;
  }
}

void* SharedLibrary::find(const char* name) {
  if (!handle_) return nullptr;
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) {
    const char* why = dlerror();
    error_ = why ? why : std::string("no symbol ") + name;
  }
  return address;
}

}  // namespace fnd
