#pragma once
// EventResultBooking: what an event round earned, kept in the player record from the moment the
// round ends until the game server has answered for it. The result request is made once (its
// salt and hash fixed), stored with what the round changes in the event record, and sent again as
// the very same request after a failure: on the result popup's retry, at the next launch and on
// the return to the foreground. A server that booked it before can tell the repeat by its salt;
// the game books it once, when the first answer comes, and then forgets it. A refusal is an
// answer too: the result is dropped unbooked.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Value.h"
#include "tessaly/NetworkClass.h"

class User;

class EventResultBooking {
 public:
  using Answer = NetworkClass::ResultAnswer;

  // What a round of an event changes once its result is accepted.
  struct Play {
    std::string request;   // the result request's path and query, salt and hash included
    int32_t eventId = 0;   // the event it was played in
    int32_t gameType = 0;  // the round's MiniGameType
    int32_t damage = 0;    // the points it earned
    bool won = false;      // it defeated the event's guest
    int32_t hpAfter = 0;   // the guest's HP the next round starts from
    int32_t jewelCost = 0;      // paid at acceptance (a paid-mode round)
    int32_t restartPrice = 0;   // the price a restarted event play reports
  };

  // The most results kept at once; the oldest goes when a newer one would pass it.
  static constexpr size_t kMostKept = 50;

  // Keeps `play` in the record's results to send and saves the record.
  static void keep(User& user, const Play& play);
  // Sends the kept result of this request; when the server answers, books it (accepted) or drops
  // it (refused), and saves. `done` gets the answer (Accepted also for a result booked meanwhile
  // by another sending of it).
  static void send(User& user, NetworkClass& net, const std::string& request, std::function<void(Answer)> done);
  // Sends every kept result not on its way already (the launch, the return to the foreground).
  static void sendKept(User& user, NetworkClass& net);
  // Whether this request is still kept (not yet answered).
  static bool isKept(const User& user, const std::string& request);
};
