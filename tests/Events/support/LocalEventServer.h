#pragma once
// A limited-event game server for the tests, on 127.0.0.1 at a free port (cpp-httplib). It serves
// every event request of the client (current event, points, own rank, ranking pages, the event's
// reward record, the paid-play property, the result), signs its replies the way the real server
// does (SHA-256 of the named fields followed by the shared constant), and checks the client hash
// of every result. Any path can be told to misbehave: garbage, a wrong hash, an empty body, a huge
// body, no answer within the client's time-out, or a record where a list belongs. It also serves
// the event's rule page of the static-content host (its requests counted as "/notice/rule").

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace eventtest {

struct RankRow {
  int rank = 0;
  std::string code;
  std::string name;
  int icon = 0;
  int point = 0;
};

struct CurrentEvent {
  int currentId = 1, currentTeamType = 0, currentMinigameType = 1, currentStatus = 1;
  int lastId = 0, lastTeamType = 0, lastMinigameType = 0, lastStatus = 0;
  int nextId = 2;
};

struct SubmittedResult {
  std::map<std::string, std::string> query;
  bool hashOk = false;
};

enum class Fault { None, Garbage, WrongHash, Empty, Huge, NoAnswer, NotList };

class LocalEventServer {
 public:
  explicit LocalEventServer(std::string constant);
  ~LocalEventServer();
  LocalEventServer(const LocalEventServer&) = delete;
  LocalEventServer& operator=(const LocalEventServer&) = delete;

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  static std::string hash(const std::string& text);

  // --- what it serves ---
  void setCurrentEvent(CurrentEvent e);
  // The ranking of every event (rows in rank order); rank_all serves ranks from..to (both
  // included), rank_my the player's row with up to four rows either side.
  void setRanking(std::vector<RankRow> rows);
  // The reward tiers of an event: "reward_rank_i", "reward_jewel_i", "reward_deko_i".
  void setEventRecord(std::map<std::string, int> record);
  // The paid-play window: price, hours, and its start as "yyyy/MM/dd HH:mm".
  void setProperty(int jewel, int saleHours, std::string updatedAt);
  // Whether a result is accepted ("SUCCESS") or refused ("not match").
  void setAcceptResults(bool accept);
  void setFault(const std::string& path, Fault fault);
  // The replies of a path wait until release(path) (or the server stops): a test looks at what the
  // client shows while its request is on its way, however fast the machine answers.
  void hold(const std::string& path);
  void release(const std::string& path);

  // --- what it saw ---
  int requests(const std::string& path) const;
  std::vector<std::map<std::string, std::string>> queries(const std::string& path) const;
  std::vector<SubmittedResult> results() const;

 private:
  void route(const std::string& path, std::string (LocalEventServer::*body)(const httplib::Request&));
  std::string currentEventBody(const httplib::Request& r);
  std::string pointBody(const httplib::Request& r);
  std::string rankMyBody(const httplib::Request& r);
  std::string rankAllBody(const httplib::Request& r);
  std::string eventBody(const httplib::Request& r);
  std::string propertyBody(const httplib::Request& r);
  std::string resultBody(const httplib::Request& r);
  std::string row(const RankRow& r, bool signedRow) const;

  std::string constant_;
  mutable std::mutex mutex_;
  CurrentEvent current_;
  std::vector<RankRow> ranking_;
  std::map<std::string, int> record_;
  int jewel_ = 0, saleHours_ = 0;
  std::string updatedAt_;
  bool accept_ = true;
  std::map<std::string, Fault> faults_;
  std::set<std::string> held_;
  std::condition_variable released_;
  std::map<std::string, std::vector<std::map<std::string, std::string>>> seen_;
  std::vector<SubmittedResult> results_;
  int salt_ = 0;
  std::atomic<bool> stopping_{false};
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace eventtest
