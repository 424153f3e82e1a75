#pragma once
// What the snack-toss round and its practice round build alike: the plate places, the exit button
// in the top right corner, the clock with its two hands, and a food's throw from its plate or its
// way back onto it.

#include <functional>
#include <memory>

#include "MiniGame/MyCharacter.h"
#include "MiniGame/MyFood.h"
#include "MiniGame/MyTable.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace tossround {

// The six plate places of a table for one, two and three plates, in a window of that size.
std::array<eng::Vec2, 6> platePositions(eng::Size win);
// "exit_button_sm.png" anchored at its top-right corner 2 points in from the window's corner, its
// pressed picture grown 1.1 and moved (-1, -1), alone in a menu added to `layer` at z and tag.
fnd::RefPtr<eng::Menu> addExitButton(eng::Node& layer, eng::Size win, int z, int tag, std::function<void()> tap);

struct Clock {
  fnd::RefPtr<eng::Sprite> clock, pointer1, pointer2;
};
// "clock.png" at the window's top-left corner (z -180) with its two hands, not running.
Clock addClock(eng::Node& layer, eng::Size win);
// Hand 1 turns to 90 degrees over the round, hand 2 a quarter turn every 0.25 s, and the clock
// pulses five times over the last five seconds.
void startClock(const Clock& clock, float seconds);
void stopClock(const Clock& clock);

// A guest of the player's list made ready for a new round of a type: off its old layer, its
// children and animation made anew (the list keeps the same objects from round to round).
void freshGuest(MyCharacter& guest, int gameType);
// The guest of that id among `loaded`, made fresh for the round; null (logged: its seat stays
// empty) when there is none.
fnd::RefPtr<MyCharacter> takeGuest(const std::vector<fnd::RefPtr<MyCharacter>>& loaded, int id, int gameType);

// The food under a finger above the release line is thrown: a copy takes its place on the table
// (with `stockLeft` as its stock when given), the thrown one spins, and a slow one is tested at
// once against the guests and fades when it misses.
void throwFood(eng::Node& layer, MyTable& table, MyFood& food, size_t index, const std::shared_ptr<EatenList>& eatenList,
               const std::function<void(MyFood& copy)>& stockLeft);
// The foods `touch` held when it lifts: each is thrown by `throwOne` (with its plate index) when
// the finger is at or above the release line, else put back; then no food is held any more.
void releaseFoods(MyTable& table, eng::Touch* touch, bool aboveLine, const std::function<void(MyFood&, size_t)>& throwOne);
// Cancelled touches: their foods put back, no food held any more.
void cancelFoods(MyTable& table, const eng::TouchSet& touches);
// A food let go below the line: back to size, every motion stopped, off screen until the table
// lays it out again.
void putBack(MyFood& food);

}  // namespace tossround
