#pragma once
// The built game run as a player's machine would run it, headless, against servers on 127.0.0.1:
// a game server that checks every signature (TestGameServer), a log server and a static-content
// host that record every request. Each run gets a home folder and a settings file naming the
// three servers; what the servers received, the save (through mirelctl) and the pictures are
// there to look at afterwards.
#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Ref.h"

#include "../tessaly/support/TestGameServer.h"

class UserData;

namespace e2e {

// The shipped test settings' request-checksum secret and bundle version.
inline constexpr const char* kChecksumSecret = "testonlychecksumsecret0notforrelease0000000046";
inline constexpr const char* kBundleVersion = "1.5";

// An HTTP server on 127.0.0.1 at a free port that answers 404 to everything it was given no reply
// for, and keeps each request's method and target (path and query, as sent).
class RecordingServer {
 public:
  RecordingServer();
  ~RecordingServer();
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // "GET /mirel/levellog?i=..." for each request so far.
  std::vector<std::string> requests() const;
  // The targets of the GET requests whose path starts with `prefix`.
  std::vector<std::string> targets(const std::string& prefix) const;
  // What GET and HEAD of a path answer from now on.
  void setReply(const std::string& path, int status, std::string body,
                std::vector<std::pair<std::string, std::string>> headers = {});

 private:
  struct Reply {
    int status = 404;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  std::map<std::string, Reply> replies_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

// The "!"-separated fields of a log-server line ("/mirel/levellog?i=!A!B" gives {"A", "B"}).
std::vector<std::string> lineFields(const std::string& target);

struct RunResult {
  int status = -1;
  std::string log;  // the game's standard output and error
};

class GameRun {
 public:
  // Servers and a home folder under `folder`.
  explicit GameRun(const std::filesystem::path& folder);
  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path savePath() const { return home_ / "Documents" / "settings.dat"; }
  testsupport::TestGameServer& gameServer() { return game_; }
  RecordingServer& logServer() { return log_; }
  RecordingServer& staticHost() { return static_; }
  // The static host's clock gives the headless clock's start, so Play passes the clock check.
  void agreeOnTheClock() { static_.setReply("/tm.dat", 200, "", {{"Date", "Sat, 01 Jun 2013 09:05:00 GMT"}}); }

  // The device profile the following runs start as ("phone-retina", "phone-568" ...); "" for the
  // game's default.
  void setDevice(std::string name) { device_ = std::move(name); }
  // The language the following runs show ("en", "ja", "zh", "ko"); English unless set.
  void setLanguage(std::string code) { language_ = std::move(code); }
  // A variable of the following runs' environment (in place of the run's own TZ, LANG ... when it
  // names one); passed through a file of the run's folder, so it may be of any length.
  void setEnvironment(const std::string& name, const std::string& value);
  // The following runs are killed after this many seconds (their status then 137); 0 for no limit.
  void setTimeLimit(int seconds) { timeLimit_ = seconds; }
  // Runs build/mirel --settings S --home H plus `arguments` (shell words), in UTC and the set
  // language.
  RunResult run(const std::string& arguments);
  // The same with every file the game writes limited to `bytes` (the process's file-size limit);
  // its output comes through a pipe, which the limit does not cut.
  RunResult runWithFileSizeLimit(const std::string& arguments, uint64_t bytes);
  // The same started in the background, with `environment` (env(1)'s words: "-u NAME", "NAME=value")
  // changed for it; its output
  // goes to the run's game.log (gameLogPath). The process is the game's own (-1 when none started).
  pid_t start(const std::string& arguments, const std::string& environment);
  std::filesystem::path gameLogPath() const { return folder_ / "game.log"; }
  // Runs the game with a script written to a file of the run's folder, started past the title on
  // the farm (`--farm`).
  RunResult runScript(const std::string& script);
  // The same with more arguments before the script's (such as "--clock TIME").
  RunResult runScript(const std::string& script, const std::string& arguments);
  // The same, started on the title as a player's game starts.
  RunResult runTitleScript(const std::string& script);
  // "mirelctl save new" of this run's save with the given "--set" words.
  void makeSave(const std::string& sets);
  // One setting of the next runs changed (a text, or another JSON value as a broken file would
  // hold); a null value drops it, so that its default applies.
  void setSetting(const std::string& key, const nlohmann::json& value);
  // The save as "mirelctl save dump" gives it.
  nlohmann::json saveDump();
  // Tiles put into the save as the farm would place them (the save must exist).
  struct Tile {
    int id, gid, x, y, level = 0;
    int secondsToGo = -1;  // a decoration's timer: due this many seconds after the game's start; -1 none
  };
  void addTiles(const std::vector<Tile>& tiles);
  // The save read, changed by `change` and written back (for what "--set" cannot say, such as
  // dates inside a list).
  void editSave(const std::function<void(UserData&)>& change);

 private:
  // The shell line of a run; `prefix` goes before the environment's assignments.
  std::string command(const std::string& arguments, const std::string& prefix = "") const;
  std::filesystem::path folder_, home_, settings_;
  testsupport::TestGameServer game_{kChecksumSecret, kBundleVersion};
  RecordingServer log_, static_;
  std::string device_;
  std::string language_ = "en";
  std::map<std::string, std::string> environment_;
  int timeLimit_ = 0;
};

// The full farm's save (every cell of the land used, as bench/full_farm_save writes it under
// scratch/full), with the plain save's player name, level, jewels and seen offers, so that the same
// taps reach the same screens; null when it could not be made.
fnd::RefPtr<UserData> fullFarmFor(const UserData& plain, const std::filesystem::path& scratch);
// Both binaries (the game and mirelctl) are built: the tests that run them skip otherwise.
bool haveBinaries();
// Where a picture worth keeping goes: build/screenshots/NAME (the folder made when missing).
std::filesystem::path keptPicture(const std::string& name);

// The node of that kind and tag in a scene dump (depth first), or null.
const nlohmann::json* findNode(const nlohmann::json& node, const std::string& kind, int tag);
// The first node of that kind in a scene dump (depth first), whatever its tag, or null.
const nlohmann::json* findKind(const nlohmann::json& node, const std::string& kind);
// The text of a figure of the farm's status window in a scene dump (tag 4 coins, 5 level, 6
// jewels), "" when the window or the figure is missing.
std::string statusFigure(const nlohmann::json& dump, int tag);
// The first label of a scene dump (depth first) showing exactly this text, or null.
const nlohmann::json* labelWithText(const nlohmann::json& node, const std::string& text);
std::string fileText(const std::filesystem::path& path);
// A dump file read back (a discarded value when it is not JSON).
nlohmann::json dumpOf(const std::filesystem::path& file);
// The middle of a dumped node's screen box as "X Y", for a script's tap.
std::string middleOf(const nlohmann::json& node);
// The game server of a player with no friends yet: the world map's lists are empty.
void serveNoFarms(GameRun& game);
// The `--set` words of a save past the tutorial at a level, with the player's code and UUID and
// the first-purchase offer already seen, followed by `more`.
std::string farmSave(int level = 2, const std::string& more = "");

}  // namespace e2e
