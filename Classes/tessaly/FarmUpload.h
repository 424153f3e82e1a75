#pragma once
// The farm snapshot upload: the own farm's tiles, flying decorations and version, archived and
// sent as the "/farm2/up" POST. A visited farm is never uploaded.

class NetworkClass;

namespace tessaly {

class RunningPlayer;

// Sends the snapshot of the user's own farm; false (nothing sent) while a friend's farm is shown
// or there is no record. The reply changes nothing; a failed upload waits for the next due time.
bool sendFarmData(RunningPlayer& user, NetworkClass& network);

}  // namespace tessaly
