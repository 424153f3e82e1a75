#include "LocalEventServer.h"

#include <chrono>

#include "crypto/Digest.h"

namespace eventtest {

namespace {
// Quotes and backslashes get a backslash in front, so a name such as a"b becomes "a\"b" and cannot
// end the string early.
std::string plistText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
}  // namespace

std::string LocalEventServer::hash(const std::string& text) { return cry::sha256HexOfText(text); }

// The routes are registered before listening starts, so no request can meet a server that lacks
// them.
LocalEventServer::LocalEventServer(std::string constant) : constant_(std::move(constant)) {
  route("/event2/getCurrentEvent", &LocalEventServer::currentEventBody);
  route("/event2/point", &LocalEventServer::pointBody);
  route("/event2/rank_my", &LocalEventServer::rankMyBody);
  route("/event2/rank_all", &LocalEventServer::rankAllBody);
  route("/event2/event", &LocalEventServer::eventBody);
  route("/event2/getProperty", &LocalEventServer::propertyBody);
  route("/event2/result", &LocalEventServer::resultBody);
  // The event's rule page of the static-content host.
  server_.Get(R"(/notice/mirel/(release|debug)/web_([A-Za-z-]+)/limited_event/index\.html)",
              [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(mutex_);
                seen_["/notice/rule"].push_back({{"path", req.path}});
                res.set_content("<html><body><p>Rules of the festival</p></body></html>", "text/html");
              });
  // Binding happens here and not in the thread, so the port is known, and origin() can be used, as
  // soon as the constructor returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // Waits for the listening thread, but for no more than about a second (500 times 2 ms), so a
  // server that fails to start does not hang the test.
  for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The order matters: a handler waiting on a held path is woken first through stopping_, then the
// server is stopped, and only then is the thread joined. Joining with a handler still held would
// wait for ever.
LocalEventServer::~LocalEventServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void LocalEventServer::route(const std::string& path, std::string (LocalEventServer::*body)(const httplib::Request&)) {
  server_.Get(path, [this, path, body](const httplib::Request& req, httplib::Response& res) {
    Fault fault;
    {
      std::unique_lock lock(mutex_);
      std::map<std::string, std::string> q;
      for (const auto& [k, v] : req.params) q[k] = v;
      // Recorded before the wait, so a test can see through requests() that a held request has
      // arrived.
      seen_[path].push_back(q);
      // The wait gives up the mutex, so setters and other requests go on meanwhile. The fault is
      // looked up only afterwards, so one set during the hold still applies.
      released_.wait(lock, [&] { return stopping_ || !held_.count(path); });
      auto it = faults_.find(path);
      fault = it == faults_.end() ? Fault::None : it->second;
    }
    // Called with the mutex free, because each body method locks it itself and a second lock on
    // the same thread would deadlock.
    std::string text = (this->*body)(req);
    switch (fault) {
      case Fault::None: break;
      case Fault::Garbage: text = "{ this is ( not \" a plist"; break;
      case Fault::WrongHash: {
        // Every signature changes by one digit.
        for (size_t p = text.find("hash = \""); p != std::string::npos; p = text.find("hash = \"", p + 1))
          text[p + 8] = text[p + 8] == '0' ? '1' : '0';
        break;
      }
      case Fault::Empty: text.clear(); break;
      // The body's own opening parenthesis is dropped and written again before 8 MiB of spaces. A
      // list therefore stays a valid list and only its size is unusual.
      case Fault::Huge: text = "( " + std::string(8 * 1024 * 1024, ' ') + text.substr(1); break;
      case Fault::NotList: {
        // Cuts from the first opening brace to the last closing one, which leaves a single record
        // without its list. An empty list has no braces and becomes an empty record.
        const size_t open = text.find('{'), close = text.rfind('}');
        if (open != std::string::npos && close != std::string::npos) text = text.substr(open, close - open + 1);
        else text = "{ }";
        break;
      }
      case Fault::NoAnswer:
        // Held past the client's 5 s time-out (let go when the server stops).
        for (int i = 0; i < 70 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        break;
    }
    res.set_content(text, "text/plain");
  });
}

void LocalEventServer::setCurrentEvent(CurrentEvent e) {
  std::lock_guard lock(mutex_);
  current_ = e;
}
void LocalEventServer::setRanking(std::vector<RankRow> rows) {
  std::lock_guard lock(mutex_);
  ranking_ = std::move(rows);
}
void LocalEventServer::setEventRecord(std::map<std::string, int> record) {
  std::lock_guard lock(mutex_);
  record_ = std::move(record);
}
void LocalEventServer::setProperty(int jewel, int saleHours, std::string updatedAt) {
  std::lock_guard lock(mutex_);
  jewel_ = jewel, saleHours_ = saleHours, updatedAt_ = std::move(updatedAt);
}
void LocalEventServer::setAcceptResults(bool accept) {
  std::lock_guard lock(mutex_);
  accept_ = accept;
}
void LocalEventServer::setFault(const std::string& path, Fault fault) {
  std::lock_guard lock(mutex_);
  // The fault stays on the path for all later requests until another one, or Fault::None, is set.
  faults_[path] = fault;
}
void LocalEventServer::hold(const std::string& path) {
  std::lock_guard lock(mutex_);
  held_.insert(path);
}
void LocalEventServer::release(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    held_.erase(path);
  }
  // Wakes all waiting handlers, since several paths may be held; those whose path is still held go
  // back to waiting.
  released_.notify_all();
}

int LocalEventServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = seen_.find(path);
  return it == seen_.end() ? 0 : int(it->second.size());
}
std::vector<std::map<std::string, std::string>> LocalEventServer::queries(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = seen_.find(path);
  return it == seen_.end() ? std::vector<std::map<std::string, std::string>>{} : it->second;
}
std::vector<SubmittedResult> LocalEventServer::results() const {
  std::lock_guard lock(mutex_);
  // Hands out a copy made under the lock, so a test can go through it while new results come in.
  return results_;
}

// An empty name is left out altogether, so a client also meets rows without one. A signed row
// takes its random text from the rank, "r7" for rank 7, and hashes code, random and constant in
// that order.
std::string LocalEventServer::row(const RankRow& r, bool signedRow) const {
  std::string s = "{ rank = " + std::to_string(r.rank) + "; code = " + plistText(r.code) + "; ";
  if (!r.name.empty()) s += "name = " + plistText(r.name) + "; ";
  s += "icon = " + std::to_string(r.icon) + "; point = " + std::to_string(r.point) + "; ";
  if (signedRow) {
    const std::string random = "r" + std::to_string(r.rank);
    s += "random = " + random + "; hash = \"" + hash(r.code + random + constant_) + "\"; ";
  }
  return s + "}";
}

std::string LocalEventServer::currentEventBody(const httplib::Request&) {
  std::lock_guard lock(mutex_);
  const CurrentEvent& e = current_;
  const std::string random = "x7Yz";
  const std::string h =
      hash(std::to_string(e.currentId) + std::to_string(e.lastId) + std::to_string(e.nextId) + random + constant_);
  return "( { current_event_id = " + std::to_string(e.currentId) + "; current_team_type = " +
         std::to_string(e.currentTeamType) + "; current_minigame_type = " + std::to_string(e.currentMinigameType) +
         "; current_event_status = " + std::to_string(e.currentStatus) + "; last_event_id = " + std::to_string(e.lastId) +
         "; last_team_type = " + std::to_string(e.lastTeamType) + "; last_minigame_type = " +
         std::to_string(e.lastMinigameType) + "; last_event_status = " + std::to_string(e.lastStatus) +
         "; next_event_id = " + std::to_string(e.nextId) + "; random = " + random + "; hash = \"" + h + "\"; } )";
}

std::string LocalEventServer::pointBody(const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  const std::string code = req.get_param_value("code");
  // A code that is not in the ranking gets 0 points in a signed reply, not an error.
  int point = 0;
  for (const RankRow& r : ranking_)
    if (r.code == code) point = r.point;
  const std::string random = "p1";
  return "( { code = " + plistText(code) + "; point = " + std::to_string(point) + "; random = " + random +
         "; hash = \"" + hash(code + random + constant_) + "\"; } )";
}

std::string LocalEventServer::rankMyBody(const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  const std::string code = req.get_param_value("code");
  // The size of the list stands for "not found"; the reply is then an empty list.
  size_t own = ranking_.size();
  for (size_t i = 0; i < ranking_.size(); ++i)
    if (ranking_[i].code == code) own = i;
  std::string s = "( ";
  if (own < ranking_.size()) {
    // Up to four rows on either side of the player's own. At index 6 of 20 that is 2 to 10; at
    // index 2 it starts at 0, because 2 - 4 in an unsigned type would wrap to a huge number.
    const size_t from = own >= 4 ? own - 4 : 0, to = std::min(ranking_.size(), own + 5);
    for (size_t i = from; i < to; ++i) s += row(ranking_[i], true) + (i + 1 < to ? ", " : " ");
  }
  return s + ")";
}

std::string LocalEventServer::rankAllBody(const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  const int from = std::atoi(req.get_param_value("from").c_str());
  const int to = std::atoi(req.get_param_value("to").c_str());
  // Matching rows are collected first, so the loop below knows which is the last and puts commas
  // only between rows. These rows carry no signature.
  std::vector<std::string> rows;
  for (const RankRow& r : ranking_)
    if (r.rank >= from && r.rank <= to) rows.push_back(row(r, false));
  std::string s = "( ";
  for (size_t i = 0; i < rows.size(); ++i) s += rows[i] + (i + 1 < rows.size() ? ", " : " ");
  return s + ")";
}

std::string LocalEventServer::eventBody(const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  std::string s = "( { event_id = " + req.get_param_value("event_id") + "; ";
  for (const auto& [k, v] : record_) s += k + " = " + std::to_string(v) + "; ";
  return s + "} )";
}

std::string LocalEventServer::propertyBody(const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  const std::string id = req.get_param_value("event_id");
  // The random text is fixed, so the same settings give the same reply each time.
  const std::string random = "q9";
  return "( { event_id = " + id + "; updated_at = " + plistText(updatedAt_) + "; sale_hour = " + std::to_string(saleHours_) +
         "; jewel = " + std::to_string(jewel_) + "; random = " + random + "; hash = \"" + hash(id + random + constant_) +
         "\"; } )";
}

std::string LocalEventServer::resultBody(const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  SubmittedResult r;
  for (const auto& [k, v] : req.params) r.query[k] = v;
  // A parameter the client did not send counts as empty text here, and the [] access also adds it
  // to the stored query as an empty entry.
  const std::string expected = hash(r.query["code"] + r.query["event_id"] + r.query["point"] + r.query["random_salt"] + constant_);
  r.hashOk = r.query["client_hash"] == expected;
  // Stored before the decision, so a test can read refused results and those with a wrong hash as
  // well.
  results_.push_back(r);
  // Either a server told to refuse or a hash that does not match leads here, and the client cannot
  // tell the two apart.
  if (!accept_ || !r.hashOk) return "not match";
  return "( { result = SUCCESS; } )";
}

}  // namespace eventtest
