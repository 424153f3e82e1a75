/*
 * Runs the built game as a child process in a scratch folder and reads back what it left: its log,
 * its save, its scene dumps and the requests its servers received. Settings, environment files and
 * scripts are written to disk first, then one shell line is composed from them and handed to the
 * shell in the foreground, in the background or under a file-size limit. The recording servers
 * answer on their own threads, so their replies and log are shared with the test under a mutex.
 * Saves are made and dumped through mirelctl, or decoded, changed and encoded again in this
 * process. The functions at the end search a parsed scene dump and turn a node into a tap point
 * for the next script.
 */
#include "GameRun.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Data/SaveFile.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Mirelctl.h"
#include "User.h"
#include "TestSupport.h"

// The game-server stand-in of the client's own tests, compiled into this program here.
#include "../tessaly/support/TestGameServer.cpp"

namespace e2e {

namespace fs = std::filesystem;

// Handlers and logger are set before the port is bound and the listening thread starts, so no
// request meets a half-configured server. The port is known once the constructor returns, which
// origin() depends on.
RecordingServer::RecordingServer() {
  // httplib calls this from its worker threads while a test may be reading the log, hence the
  // lock.
  server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
    std::string target = req.target.empty() ? req.path : req.target;
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(req.method + " " + target);
  });
  // The reply is copied under the lock and sent after it is released, so setReply may replace the
  // entry while an answer is being written.
  auto answer = [this](const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A POST gets the default 404 with no body even when its path has a reply set; the logger
      // still records it.
      if (auto it = replies_.find(req.path); it != replies_.end() && req.method != "POST") reply = it->second;
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    // The first character picks the content type: a body starting with '<' goes out as HTML, other
    // text as plain. The empty check must come first, as front() needs at least one character.
    if (!reply.body.empty())
      res.set_content(reply.body, reply.body.front() == '<' ? "text/html; charset=utf-8" : "text/plain; charset=utf-8");
  };
  server_.Get(".*", answer);
  server_.Post(".*", answer);
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // Waits for the listening thread at most 500 x 2 ms, one second, and then goes on either way.
  for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// stop() makes the listening call return so that the join can end. The join has to happen here:
// the mutex and the log are declared after the server, so they are destroyed before it, and a
// handler still running would use them.
RecordingServer::~RecordingServer() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> RecordingServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

// Searches a copy of the log, so the lock is not held meanwhile. The prefix is compared as plain
// text: "/mirel/level2" would also match "/mirel/level20". substr(4) drops "GET ".
std::vector<std::string> RecordingServer::targets(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& r : requests())
    if (r.rfind("GET " + prefix, 0) == 0) out.push_back(r.substr(4));
  return out;
}

// Replaces the path's earlier reply whole, headers included. The path is matched exactly and
// without a query, since the lookup uses req.path.
void RecordingServer::setReply(const std::string& path, int status, std::string body,
                               std::vector<std::pair<std::string, std::string>> headers) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[path] = Reply{status, std::move(body), std::move(headers)};
}

// Fields come back as sent, percent escapes included. Empty fields keep their place, so "?i=!A!!B"
// gives "A", "" and "B", and "?i=!" gives one empty field. A target without "?i=" or without the
// leading "!" gives an empty list.
std::vector<std::string> lineFields(const std::string& target) {
  std::vector<std::string> out;
  const size_t q = target.find("?i=");
  if (q == std::string::npos) return out;
  std::string rest = target.substr(q + 3);
  if (rest.empty() || rest[0] != '!') return out;
  size_t i = 1;
  while (true) {
    const size_t j = rest.find('!', i);
    out.push_back(rest.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return out;
}

// The three servers are members and already constructed when this body runs, so their origins can
// go straight into the settings file.
GameRun::GameRun(const fs::path& folder) : folder_(folder), home_(folder / "home"), settings_(folder / "settings.json") {
  fs::create_directories(home_ / "Documents");
  nlohmann::json s;
  s["server_domain"] = "127.0.0.1";
  s["game_server"] = game_.origin();
  s["test_game_server"] = game_.origin();
  s["log_server"] = log_.origin();
  s["debug_log_server"] = log_.origin();
  s["static_host"] = static_.origin();
  s["push_service"] = static_.origin();
  // The help pages and the contact hosts answer from the static host's server too.
  for (const char* host : {"help_host", "contact_host", "contact_api_host"}) s[host] = static_.origin();
  testsupport::writeFile(settings_, s.dump(2));
}

// The command line reads the value from the file through cat, so the line stays short however long
// the value is. The shell's $(...) drops trailing newlines from it. The map supplies the names.
void GameRun::setEnvironment(const std::string& name, const std::string& value) {
  testsupport::writeFile(folder_ / ("env-" + name + ".txt"), value);
  environment_[name] = value;
}

// The order of the assignments matters: the later of two for one name wins, so a test's own TZ or
// LANG replaces the defaults before it. Paths stand in single quotes and must not contain one
// themselves, while the arguments go in unquoted so that the shell splits them.
std::string GameRun::command(const std::string& arguments, const std::string& prefix) const {
  std::string environment;
  for (const auto& [name, value] : environment_)
    environment += name + "=\"$(cat '" + (folder_ / ("env-" + name + ".txt")).string() + "')\" ";
  return "cd '" + folder_.string() + "' && " + prefix +
         "TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 MIREL_LANGUAGES='" + language_ + "' SDL_AUDIODRIVER=dummy " + environment +
         (device_.empty() ? "" : "MIREL_DEVICE='" + device_ + "' ") +
         (timeLimit_ > 0 ? "timeout -s KILL " + std::to_string(timeLimit_) + " " : "") + "'" + std::string(MIREL_BINARY_DIR) +
         "/mirel' --settings '" + settings_.string() + "' --home '" + home_.string() + "' " + arguments;
}

RunResult GameRun::run(const std::string& arguments) {
  const fs::path out = folder_ / "game.log";
  RunResult r;
  // The log is overwritten by each run, so a test that needs an earlier one must keep the returned
  // copy.
  const int raw = std::system((command(arguments) + " >'" + out.string() + "' 2>&1").c_str());
  r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.log = fileText(out);
  return r;
}

// The prefix turns the assignments that follow into arguments of env, and exec replaces the shell,
// so no shell stays between the returned pid and what it runs. The caller has to wait for that
// process.
pid_t GameRun::start(const std::string& arguments, const std::string& environment) {
  const std::string line = command(arguments, "exec env " + environment + " ") + " >'" + gameLogPath().string() + "' 2>&1";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    // Reached when the exec failed. _exit leaves the test program's copied buffers and exit
    // handlers alone; 127 is the shell's own status for a command it cannot run.
    _exit(127);
  }
  return pid;
}

RunResult GameRun::runWithFileSizeLimit(const std::string& arguments, uint64_t bytes) {
  RunResult r;
  int out[2];
  if (::pipe(out) != 0) return r;
  const std::string line = command(arguments);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Soft and hard limit are set alike in the child, and exec keeps them, so the shell and the
    // game inherit them while the test process stays unlimited.
    rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(out[1]);
  char buf[4096];
  ssize_t n;
  // Ends when the last write end is closed, which is why the parent closed its own first. An
  // interrupted read is tried again. The pipe is drained before waitpid, because a game blocked on
  // a full pipe would never exit.
  while ((n = ::read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) r.log.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

RunResult GameRun::runScript(const std::string& script) { return runScript(script, ""); }

RunResult GameRun::runScript(const std::string& script, const std::string& arguments) {
  const fs::path file = folder_ / "play.txt";
  testsupport::writeFile(file, script);
  return run("--farm " + arguments + " --script '" + file.string() + "'");
}

// A separate file name, so a farm script in the same folder is not overwritten.
RunResult GameRun::runTitleScript(const std::string& script) {
  const fs::path file = folder_ / "title-play.txt";
  testsupport::writeFile(file, script);
  return run("--script '" + file.string() + "'");
}

void GameRun::setSetting(const std::string& key, const nlohmann::json& value) {
  nlohmann::json s = dumpOf(settings_);
  if (value.is_null()) s.erase(key);
  else s[key] = value;
  testsupport::writeFile(settings_, s.dump(2));
}

void GameRun::makeSave(const std::string& sets) {
  auto made = testsupport::runMirelctl("save new '" + savePath().string() + "' --force " + sets, true);
  // ASSERT leaves this function, not the calling test, which goes on with the failure recorded.
  ASSERT_EQ(made.status, 0) << made.out;
}

nlohmann::json GameRun::saveDump() {
  auto dump = testsupport::runMirelctl("save dump '" + savePath().string() + "'", true);
  EXPECT_EQ(dump.status, 0) << dump.out;
  return dump.status == 0 ? nlohmann::json::parse(dump.out, nullptr, false) : nlohmann::json();
}

// The record is changed in place. When decoding fails, the function returns before the write and
// the file stays as it was.
void GameRun::editSave(const std::function<void(UserData&)>& change) {
  const std::string bytes = fileText(savePath());
  SaveFile::ReadResult read =
      SaveFile::decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, User::cipherKey().reveal());
  ASSERT_TRUE(read.record) << read.error;
  change(*read.record);
  ASSERT_TRUE(SaveFile::write(savePath(), *read.record, User::cipherKey().reveal()));
}

void GameRun::addTiles(const std::vector<Tile>& tiles) {
  // The headless game's clock starts here.
  const fnd::Date start = fnd::Date::fromUnix(1370077500);
  editSave([&](UserData& record) {
    // Tiles go in one after another, so a later one removes an earlier one of the same list that
    // it overlaps.
    for (const Tile& tile : tiles) {
      // What stood on the tile's 2 x 2 place goes, as the farm never holds two things on one cell.
      std::vector<fnd::Value> covered;
      for (const auto& [key, value] : record.Tiles()) {
        const TileData* old = value.objectAs<TileData>();
        if (!old) continue;
        // A size 22 tile covers its own cell and the one before it on both axes; other sizes count
        // as one cell. A new tile at x 10 covers 9 and 10: an old 22 at x 11 covers 10 and 11 and
        // overlaps, one at 12 does not. Both axes must overlap.
        const int span = old->size() == 22 ? 1 : 0;
        if (old->x() - span <= tile.x && tile.x - 1 <= old->x() && old->y() - span <= tile.y && tile.y - 1 <= old->y())
          covered.push_back(key);
      }
      // Erased after the search, since erasing inside the loop would disturb the iteration.
      for (const fnd::Value& key : covered) record.Tiles().erase(key);
      auto t = fnd::makeRef<TileData>();
      t->setID(tile.id);
      t->setGID(tile.gid);
      t->setSize(22);
      t->setX(tile.x);
      t->setY(tile.y);
      t->setLevel(tile.level);
      // Zero means due at the very start; a negative value leaves the new tile's time fields
      // untouched.
      if (tile.secondsToGo >= 0) {
        t->setTime(start + tile.secondsToGo);
        t->setTimeLeft(tile.secondsToGo);
      }
      record.Tiles().set(fnd::Value(TileData::tileKey(tile.x, tile.y)), fnd::Value(t));
    }
  });
}

fnd::RefPtr<UserData> fullFarmFor(const UserData& plain, const fs::path& scratch) {
  const fs::path home = scratch / "full";
  const fs::path tool = fs::path(MIREL_BINARY_DIR) / "bench" / "full_farm_save";
  EXPECT_TRUE(fs::exists(tool)) << tool;
  if (std::system(("'" + tool.string() + "' '" + home.string() + "' > /dev/null").c_str()) != 0) return nullptr;
  const std::string bytes = fileText(home / "Documents" / "settings.dat");
  SaveFile::ReadResult read =
      SaveFile::decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, User::cipherKey().reveal());
  EXPECT_TRUE(read.record) << read.error;
  fnd::RefPtr<UserData> full = read.record;
  if (!full) return nullptr;
  full->setLv(plain.Lv());
  full->setJewel(plain.Jewel());
  full->setUserCode(plain.userCode());
  full->setUUID(plain.UUID());
  full->setLastFirstPaidSaleDate(plain.lastFirstPaidSaleDate());
  full->setAlreadyHybrid(plain.alreadyHybrid());
  full->setVersionUpBonusFlags(plain.versionUpBonusFlags());
  return full;
}

bool haveBinaries() {
  return fs::exists(fs::path(MIREL_BINARY_DIR) / "mirel") && fs::exists(fs::path(MIREL_BINARY_DIR) / "mirelctl");
}

fs::path keptPicture(const std::string& name) {
  const fs::path folder = fs::path(MIREL_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  return folder / name;
}

// The result points into the given dump, which must outlive it; with a temporary dump it is good
// for a null check within the same expression. A node without a tag counts as tag 0.
const nlohmann::json* findNode(const nlohmann::json& node, const std::string& kind, int tag) {
  if (!node.is_object()) return nullptr;
  if (node.value("kind", "") == kind && node.value("tag", 0) == tag) return &node;
  if (node.contains("children"))
    for (const auto& c : node["children"])
      if (const nlohmann::json* hit = findNode(c, kind, tag)) return hit;
  return nullptr;
}

const nlohmann::json* findKind(const nlohmann::json& node, const std::string& kind) {
  if (!node.is_object()) return nullptr;
  if (node.value("kind", "") == kind) return &node;
  if (auto it = node.find("children"); it != node.end())
    for (const auto& c : *it)
      if (const nlohmann::json* found = findKind(c, kind)) return found;
  return nullptr;
}

std::string statusFigure(const nlohmann::json& dump, int tag) {
  // The status layer (scene child 80) holds the window (20), which holds the figures.
  auto child = [](const nlohmann::json* node, int t) -> const nlohmann::json* {
    if (!node || !node->contains("children")) return nullptr;
    for (const auto& c : (*node)["children"])
      if (c.value("tag", 0) == t) return &c;
    return nullptr;
  };
  const nlohmann::json* figure = child(child(child(findKind(dump, "VLTileBaseClass"), 80), 20), tag);
  return figure ? figure->value("text", "") : "";
}

// Descends into every array and object value, not just "children", testing an object before what
// it holds.
const nlohmann::json* labelWithText(const nlohmann::json& node, const std::string& text) {
  if (node.is_object()) {
    auto t = node.find("text");
    if (t != node.end() && t->is_string() && t->get<std::string>() == text) return &node;
  }
  if (node.is_structured())
    for (const auto& c : node)
      if (const nlohmann::json* found = labelWithText(c, text)) return found;
  return nullptr;
}

// A missing file reads as "", which dumpOf turns into a discarded value and the node searches into
// null. Binary mode keeps the bytes exact for comparing saves and pictures.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

nlohmann::json dumpOf(const fs::path& file) { return nlohmann::json::parse(fileText(file), nullptr, false); }

void serveNoFarms(GameRun& game) {
  game.gameServer().setReply("/list2/random", testsupport::xmlPlist("<array/>"));
  game.gameServer().setReply("/list2/featured", testsupport::xmlPlist("<array/>"));
  game.gameServer().setReply("/list2/friendlist", "error:no_friend");
}

// The box is x, y, width, height: 100, 50, 40, 20 gives "120.000000 60.000000". A node without a
// box throws.
std::string middleOf(const nlohmann::json& node) {
  const auto& b = node.at("box");
  return std::to_string(b[0].get<double>() + b[2].get<double>() / 2) + " " +
         std::to_string(b[1].get<double>() + b[3].get<double>() / 2);
}

// The extra words are appended directly, so they must begin with a space.
std::string farmSave(int level, const std::string& more) {
  return "--set tutorialFinished=1 --set Lv=" + std::to_string(level) +
         " --set userCode=ABCDEF --set UUID=E2E-UUID --set lastFirstPaidSaleDate=2013-06-01T08:00:00Z" + more;
}

}  // namespace e2e
