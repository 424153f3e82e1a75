#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"

using namespace fnd;
using testsupport::ScratchDir;
using testsupport::writeFile;

namespace {

class SysSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"MIREL_SETTINGS", "XDG_CONFIG_HOME", "MIREL_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
      unsetenv(name);
    }
    setenv("HOME", (dir_.path() / "home").c_str(), 1);
    oldSink_ = setLogSink([this](LogLevel level, std::string_view tag, std::string_view msg) {
      if (level >= LogLevel::Warning) lines_.push_back(std::string(tag) + ": " + std::string(msg));
    });
  }
  void TearDown() override {
    setLogSink(oldSink_);
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  std::string allLines() const {
    std::string s;
    for (const auto& l : lines_) s += l + "\n";
    return s;
  }
  std::filesystem::path write(const std::string& rel, const std::string& text) {
    auto p = dir_.path() / rel;
    std::filesystem::create_directories(p.parent_path());
    writeFile(p, text);
    // Private, as a settings file with secrets should be.
    std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return p;
  }

  ScratchDir dir_;
  std::vector<std::string> lines_;
  LogSink oldSink_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST_F(SysSettings, ShippedDefaultsAreCompleteOfflineTestValues) {
  auto shipped = Settings::shippedDefaultsPath();
  ASSERT_TRUE(shipped.has_value());
  Settings s;
  EXPECT_TRUE(lines_.empty()) << allLines();
  EXPECT_EQ(s.sourcePath(), *shipped);
  EXPECT_EQ(s.serverDomain(), "");
  for (const char* host : {"game_server", "test_game_server", "log_server", "debug_log_server", "static_host",
                           "contact_host", "push_service", "store_page", "help_host", "contact_api_host"}) {
    EXPECT_FALSE(s.string(host).empty()) << host;
    EXPECT_EQ(s.host(host), "") << host;  // offline until a domain is set
  }
  struct Length {
    const char* key;
    size_t size;
  } secrets[] = {{"cipher_key", 24}, {"checksum_secret", 46}, {"hardware_hash_salt", 7},
                 {"event_hash_constant", 12}, {"contact_constant", 7}, {"offer_wall_secret", 20},
                 {"interstitial_signature", 40}};
  for (const auto& sec : secrets) EXPECT_EQ(s.secret(sec.key).size(), sec.size) << sec.key;
  for (const char* plain : {"analytics_key", "offer_wall_app_id", "interstitial_app_id", "bundle_version",
                            "bundle_identifier", "hardware_interface", "review_page", "maker_apps_page",
                            "store_identifier", "social_network_domain", "microblog_domain", "bulletin_board_host",
                            "messenger_host", "social_app_address", "microblog_app_address",
                            "login_notification_suffix"})
    EXPECT_FALSE(s.string(plain).empty()) << plain;
}

TEST_F(SysSettings, LookupOrder) {
  auto chosen = write("chosen.json", R"({"server_domain": "chosen.example"})");
  auto xdg = write("xdg/mirel/settings.json", R"({"server_domain": "xdg.example"})");
  auto home = write("home/.config/mirel/settings.json", R"({"server_domain": "home.example"})");
  auto sandbox = write("sandbox/settings.json", R"({"server_domain": "sandbox.example"})");
  const std::string xdgHome = (dir_.path() / "xdg").string();
  const std::string sandboxHome = (dir_.path() / "sandbox").string();
  struct Case {
    std::string settings;  // "" leaves the variable unset
    std::string mirelHome;
    std::string xdgHome;
    std::string domain;
    std::filesystem::path source;
  } cases[] = {
      {chosen.string(), sandboxHome, xdgHome, "chosen.example", chosen},
      {"", sandboxHome, xdgHome, "sandbox.example", sandbox},
      {"", "", xdgHome, "xdg.example", xdg},
      {"", "", "", "home.example", home},
  };
  for (const auto& c : cases) {
    auto setOrClear = [](const char* name, const std::string& value) {
      if (!value.empty()) setenv(name, value.c_str(), 1);
      else unsetenv(name);
    };
    setOrClear("MIREL_SETTINGS", c.settings);
    setOrClear("MIREL_HOME", c.mirelHome);
    setOrClear("XDG_CONFIG_HOME", c.xdgHome);
    Settings s;
    EXPECT_TRUE(s.reload());
    EXPECT_EQ(s.serverDomain(), c.domain);
    EXPECT_EQ(s.sourcePath(), c.source);
    // Keys the user file leaves out come from the shipped defaults.
    EXPECT_EQ(s.secret("cipher_key").size(), 24u);
  }
  // No user file at all: the shipped defaults.
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", (dir_.path() / "nobody").c_str(), 1);
  Settings s;
  EXPECT_TRUE(s.reload());
  EXPECT_EQ(s.sourcePath(), *Settings::shippedDefaultsPath());
  EXPECT_TRUE(lines_.empty()) << allLines();
}

TEST_F(SysSettings, MalformedFileIsLoggedAndDefaultsStandIn) {
  for (const char* text : {"{ \"server_domain\": ", "[1, 2]", "", "\"just text\""}) {
    lines_.clear();
    auto bad = write("bad.json", text);
    setenv("MIREL_SETTINGS", bad.c_str(), 1);
    Settings s;
    EXPECT_FALSE(s.reload()) << text;
    EXPECT_EQ(s.sourcePath(), *Settings::shippedDefaultsPath());
    EXPECT_EQ(s.serverDomain(), "");
    ASSERT_EQ(lines_.size(), 1u) << allLines();
    EXPECT_NE(lines_[0].find("bad.json"), std::string::npos) << lines_[0];
  }
  lines_.clear();
  setenv("MIREL_SETTINGS", (dir_.path() / "missing.json").c_str(), 1);
  Settings s;
  EXPECT_FALSE(s.reload());
  EXPECT_EQ(lines_.size(), 1u);
}

TEST_F(SysSettings, ValuesOfTheWrongFormKeepTheirDefaultsAndSecretsStayOutOfTheLog) {
  auto file = write("odd.json", R"({
    "server_domain": "evil.example/path@x",
    "cipher_key": "short-but-secret-XYZZY",
    "checksum_secret": "UPPERCASEUPPERCASEUPPERCASEUPPERCASEUPPERCASE1",
    "hardware_hash_salt": "abcdefg",
    "bundle_version": 15,
    "analytics_key": "anothervalue00000020"
  })");
  setenv("MIREL_SETTINGS", file.c_str(), 1);
  Settings s;
  EXPECT_FALSE(s.reload());
  EXPECT_EQ(s.sourcePath(), file);
  EXPECT_EQ(s.serverDomain(), "");
  EXPECT_EQ(s.secret("cipher_key").size(), 24u);
  EXPECT_EQ(s.secret("checksum_secret").size(), 46u);
  EXPECT_EQ(s.secret("hardware_hash_salt").reveal(), "abcdefg");
  EXPECT_EQ(s.string("bundle_version"), Settings().string("bundle_version"));
  EXPECT_EQ(s.string("analytics_key"), "anothervalue00000020");
  // Which settings were refused, for a caller to whom the default is no safe stand-in.
  for (const char* key : {"server_domain", "cipher_key", "checksum_secret", "bundle_version"})
    EXPECT_TRUE(s.isRefused(key)) << key;
  EXPECT_FALSE(s.isRefused("hardware_hash_salt"));
  EXPECT_FALSE(Settings().isRefused("cipher_key"));
  EXPECT_EQ(lines_.size(), 4u) << allLines();
  std::string log = allLines();
  for (const char* secret : {"short-but-secret-XYZZY", "UPPERCASEUPPERCASE", "abcdefg"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  // Secrets are not handed out as plain settings.
  EXPECT_EQ(s.string("hardware_hash_salt"), "");
  EXPECT_EQ(allLines().find("abcdefg"), std::string::npos);
}

// A FIFO named as the settings file is refused at once, never waited on; the defaults stand in.
TEST_F(SysSettings, AFifoAsTheSettingsFileIsNotWaitedOn) {
  const auto fifo = dir_.path() / "settings.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  setenv("MIREL_SETTINGS", fifo.c_str(), 1);
  Settings s;
  auto loaded = std::async(std::launch::async, [&] { return s.reload(); });
  if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the reader go before failing
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << "reading the settings waited on the FIFO";
  }
  EXPECT_FALSE(loaded.get());
  EXPECT_EQ(s.secret("cipher_key").reveal(), Settings().secret("cipher_key").reveal());
}

TEST_F(SysSettings, SecretsInAFileOthersCanReadAreWarnedAbout) {
  auto file = write("shared.json", R"({"checksum_secret": "abcdefghijklmnopqrstuvwxyz0123456789abcdefghij"})");
  setenv("MIREL_SETTINGS", file.c_str(), 1);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::others_read);
  Settings s;
  EXPECT_TRUE(s.reload());
  ASSERT_EQ(lines_.size(), 1u) << allLines();
  EXPECT_NE(lines_[0].find("chmod 600"), std::string::npos);
  EXPECT_EQ(lines_[0].find("abcdefghijklmnop"), std::string::npos);
  lines_.clear();
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(s.reload());
  EXPECT_TRUE(lines_.empty()) << allLines();
  EXPECT_EQ(s.secret("checksum_secret").reveal(), "abcdefghijklmnopqrstuvwxyz0123456789abcdefghij");
}

TEST_F(SysSettings, HostsAreFormedFromTheServerDomain) {
  Settings s;
  EXPECT_TRUE(s.set("server_domain", "mirel.example.org"));
  EXPECT_EQ(s.host("game_server"), "https://game.mirel.example.org");
  EXPECT_EQ(s.host("log_server"), "http://log.mirel.example.org");
  EXPECT_TRUE(s.set("static_host", "https://cdn.{domain}/"));
  EXPECT_EQ(s.host("static_host"), "https://cdn.mirel.example.org");
  // A local test server.
  EXPECT_TRUE(s.set("server_domain", "127.0.0.1:8080"));
  EXPECT_TRUE(s.set("game_server", "http://{domain}"));
  EXPECT_EQ(s.host("game_server"), "http://127.0.0.1:8080");
  // A domain that would move the request elsewhere is refused.
  EXPECT_FALSE(s.set("server_domain", "a.example/@b.example"));
  EXPECT_FALSE(s.set("game_server", "ftp://{domain}"));
  EXPECT_FALSE(s.set("cipher_key", "too short"));
  EXPECT_EQ(s.host("game_server"), "http://127.0.0.1:8080");
  EXPECT_EQ(s.host("no_such_host"), "");
}
