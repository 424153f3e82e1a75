#pragma once
// A static server on 127.0.0.1 serving one folder (plus routes a test adds), and table files
// written the way the package and the static-content host hold them.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "LoopbackServer.h"
#include "crypto/Cipher.h"
#include "foundation/Files.h"
#include "foundation/Plist.h"
#include "foundation/RunLoop.h"
#include "foundation/Transport.h"
#include "foundation/Value.h"

namespace coretest {

inline const char* kKey = "TEST-ONLY-cipher-key-24c";

// Rows with the given ids, each with a name and some padding, as real rows carry.
inline fnd::Array rows(std::initializer_list<int> ids, const std::string& mark = "") {
  fnd::Array out;
  for (int id : ids)
    out.push_back(fnd::Value::dict({{"id", id}, {"name_en", "row " + std::to_string(id) + mark},
                                    {"padding", std::string(40, 'x')}}));
  return out;
}

inline std::vector<uint8_t> enciphered(const fnd::Array& table) {
  auto plain = fnd::plist::writeBinary(fnd::Value(table));
  return *cry::AES128EncryptWithKey(plain, kKey);
}
inline std::vector<uint8_t> plainXml(const fnd::Array& table) { return fnd::plist::writeXML(fnd::Value(table)); }

inline void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(fnd::files::writeAtomically(path, bytes));
}

class StaticServer {
 public:
  explicit StaticServer(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    server_.set_mount_point("/", folder.string());
  }
  httplib::Server& server() { return server_; }
  void start() { ASSERT_TRUE(loopback_.start()); }
  void stop() { loopback_.stop(); }
  std::string origin() const { return loopback_.origin(); }

 private:
  httplib::Server server_;
  testsupport::LoopbackServer loopback_{server_};
};

}  // namespace coretest
