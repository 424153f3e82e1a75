#pragma once
// FarmWork: the rabbit's work queue and cultivation on the farm. Pays for plantings and big
// mushrooms, keeps the queue (UserData.plowCue, one job [field point, action mode, due date] per
// reserved field, first in first out), sends the rabbit to each job and to a tapped spot, plants
// with the crop's timers, catches up jobs that fell due while the farm was not shown, and keeps the
// rabbit in depth order. The farm scene owns it and forwards its operations of the same names.
//
// Main thread only.

#include "engine/Geometry.h"
#include "foundation/Date.h"
#include "foundation/Ref.h"

struct FarmContext;
namespace eng {
class Action;
class Node;
}  // namespace eng

class FarmWork {
 public:
  explicit FarmWork(FarmContext& ctx);
  FarmWork(const FarmWork&) = delete;
  FarmWork& operator=(const FarmWork&) = delete;

  void plantTry(eng::Vec2 point);
  void diaTry(eng::Vec2 point);
  bool plowCheck(eng::Vec2 tilePoint, int sdType);
  void plowed();
  void fufuMove(eng::Vec2 point);
  void updatePlant();
  void repositionSprite(float dt);
  void plowStock(eng::Vec2 point);
  void diaStock(eng::Vec2 point);
  void constructionStock(eng::Vec2 point);
  void plowMove(eng::Vec2 point);
  void plowAction();
  void constructAction();
  void waterAction(eng::Node* sender);
  void fufuMoved();

 private:
  // Due date of a new job appended to the queue (the last job's due + 6.5 s, or now + 6.5 s).
  fnd::Date nextPlowDue() const;
  // The rabbit's arrival step at a job: planting animation or the job's end.
  fnd::RefPtr<eng::Action> plowArrival(bool turnAbout);
  // A walk of the rabbit to s (route on the "hatake" layer, else straight at 150 points a second),
  // then `then`; the route's last tile is moved by `offset`.
  fnd::RefPtr<eng::Action> rabbitWalk(eng::Vec2 s, fnd::RefPtr<eng::Action> then, eng::Vec2 offset, bool withOffset);
  // Appends the job and reserves the field; the id it shows is `id`.
  void stockJob(eng::Vec2 point, int id);
  void resumeInterruptedJob();

  FarmContext& ctx_;
  // Raised whenever the rabbit is sent to a job or the queue is caught up: a walk or planting
  // animation of an earlier send that still ends calls back nothing.
  int plowSendId_ = 0;
  // What the rabbit does for the head job (walking there or planting it) and the action doing it
  // (an eng::Action). When something else stops that action (a walk or turn of the rabbit for
  // another reason) the job would never end: the depth check sends the rabbit back to it.
  enum class PlowPhase { None, Walk, Plant };
  PlowPhase plowPhase_ = PlowPhase::None;
  fnd::RefPtr<fnd::Ref> plowJobAction_;
};
