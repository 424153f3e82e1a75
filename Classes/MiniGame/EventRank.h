#pragma once
// The player's own row in a limited event's rank or point reply: the row whose "code" is the
// player's. The rounds' result popups and the event pages read it alike.

#include <optional>

#include "foundation/Value.h"

class UserData;

// Sets UserData.limitedEventRanking from the player's row of a rank reply (no row: unchanged) and,
// with `renewDate`, the ranking's download date. False for a reply that is not a list, and for one
// whose row for the player holds a rank or points beyond their bounds (logged; nothing changes).
bool takeOwnEventRank(UserData* status, const std::optional<fnd::Value>& reply, bool renewDate = true);
// The "point" of the player's row of a point reply (else of its first row); nothing for a reply
// that is not a list with rows, or whose points are beyond their bounds (logged).
std::optional<int> ownEventPoint(const UserData* status, const std::optional<fnd::Value>& reply);
// The index of the player's row (the row whose "code" is the player's) in a ranking list, or nothing.
std::optional<size_t> ownEventRowIndex(const UserData* status, const fnd::Array& rows);
