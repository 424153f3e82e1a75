// The farm event queue: order, binding, immediate execution and pushes from another thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "VLEvent.h"
#include "VLEventManager.h"

namespace {

struct Call {
  std::string operation;
  int32_t value;  // -1 when performed without an event
};

class RecordingFarm : public VLEventReceiver {
 public:
  void performEventOperation(const std::string& operation, VLEvent* event) override {
    calls.push_back({operation, event ? event->eventValue : -1});
  }
  std::vector<Call> calls;
};

std::vector<std::string> drain(VLEventManager& queue) {
  std::vector<std::string> out;
  while (queue.eventCount() > 0) out.push_back(queue.popEvent()->eventCallback);
  return out;
}

TEST(QuestEventQueue, HighestPriorityFirstWhateverThePushOrder) {
  for (bool levelUpFirst : {true, false}) {
    VLEventManager queue;
    auto levelUp = VLEvent::eventWithValue(5, EventPriority::LevelUp, "levelUp");
    auto sale = VLEvent::eventWithValue(0, EventPriority::Normal, "saleEvent");
    if (levelUpFirst) {
      queue.pushEvent(levelUp);
      queue.pushEvent(sale);
    } else {
      queue.pushEvent(sale);
      queue.pushEvent(levelUp);
    }
    EXPECT_EQ(queue.topEventPriority(), 57);
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"saleEvent", "levelUp"}));
  }
}

TEST(QuestEventQueue, SecondaryKeyBreaksTiesThenArrivalOrder) {
  VLEventManager queue;
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (const char* n : names) queue.pushEvent(VLEvent::eventWithValue(0, 57, n));
  auto high = VLEvent::eventWithValue(0, 57, "secondary");
  high->secondaryKey = 3;
  queue.pushEvent(high);
  queue.pushEvent(VLEvent::eventWithValue(0, 58, "requeued"));
  EXPECT_EQ(drain(queue), (std::vector<std::string>{"requeued", "secondary", "a", "b", "c", "d", "e"}));
}

TEST(QuestEventQueue, EmptyQueueReadsZero) {
  VLEventManager queue;
  EXPECT_EQ(queue.eventCount(), 0);
  EXPECT_EQ(queue.topEventPriority(), 0);
  EXPECT_EQ(queue.topEventFilter(), 0);
  EXPECT_EQ(queue.popEvent(), nullptr);
  EXPECT_FALSE(queue.didEventAdd());
}

TEST(QuestEventQueue, DefaultEventAndConstructor) {
  VLEvent plain;
  EXPECT_EQ(plain.priority, 59);
  EXPECT_EQ(plain.eventValue, 0);
  auto e = VLEvent::eventWithValue(12, EventPriority::Immediate, "questAdded");
  EXPECT_EQ(e->priority, 61);
  EXPECT_EQ(e->eventValue, 12);
  EXPECT_EQ(e->eventCallback, "questAdded");
  EXPECT_EQ(e->secondaryKey, 0);
  EXPECT_EQ(e->eventFilter, 0);
  EXPECT_FALSE(e->needSerialization);
}

TEST(QuestEventQueue, BoundPushStartsTheLoopOncePerPush) {
  VLEventManager queue;
  RecordingFarm farm;
  queue.setRecieverRef(&farm, "startEventRoop", "checkEvent", "handleEvent:");
  queue.pushEvent(VLEvent::eventWithValue(3, 52, "levelUp"));
  queue.pushEvent(VLEvent::eventWithValue(0, 57, "saleEvent"));
  ASSERT_EQ(farm.calls.size(), 2u);
  EXPECT_EQ(farm.calls[0].operation, "startEventRoop");
  EXPECT_EQ(farm.calls[0].value, -1);
  EXPECT_EQ(queue.eventCount(), 2);
  EXPECT_EQ(queue.eventHandler(), "checkEvent");
  EXPECT_TRUE(queue.didEventAdd());
  queue.resetEventAddFlag();
  EXPECT_FALSE(queue.didEventAdd());
}

TEST(QuestEventQueue, ImmediateEventRunsAtOnceWhenBoundAndWaitsWhenNot) {
  VLEventManager queue;
  RecordingFarm farm;
  // Unbound: queued, nothing performed.
  queue.pushEventAndExecute(VLEvent::eventWithValue(7, 61, "handleQuestCompleteEvent"));
  EXPECT_EQ(queue.eventCount(), 1);
  queue.setRecieverRef(&farm, "startEventRoop", "checkEvent", "handleEvent:");
  EXPECT_TRUE(farm.calls.empty());
  // Bound: handed to the direct handler with the event, not queued.
  queue.pushEventAndExecute(VLEvent::eventWithValue(9, 61, "handleQuestCompleteEvent"));
  ASSERT_EQ(farm.calls.size(), 1u);
  EXPECT_EQ(farm.calls[0].operation, "handleEvent:");
  EXPECT_EQ(farm.calls[0].value, 9);
  EXPECT_EQ(queue.eventCount(), 1);
  // The waiting one runs when the farm polls, before ordinary events.
  queue.pushEvent(VLEvent::eventWithValue(0, 57, "saleEvent"));
  EXPECT_EQ(queue.popEvent()->eventValue, 7);
}

TEST(QuestEventQueue, UnbindingClearsTheHandlers) {
  VLEventManager queue;
  RecordingFarm farm;
  queue.setRecieverRef(&farm, "startEventRoop", "checkEvent", "handleEvent:");
  queue.setEventReciever(nullptr);
  EXPECT_EQ(queue.eventReciever(), nullptr);
  EXPECT_EQ(queue.eventHandler(), "");
  queue.setEventReciever(&farm);  // receiver back, but without handlers nothing is performed
  queue.pushEvent(VLEvent::eventWithValue(0, 57, "saleEvent"));
  queue.pushEventAndExecute(VLEvent::eventWithValue(0, 61, "questAdded"));
  EXPECT_TRUE(farm.calls.empty());
  EXPECT_EQ(queue.eventCount(), 2);
}

TEST(QuestEventQueue, ExistCheckLeavesTheQueueAsItWas) {
  VLEventManager queue;
  queue.pushEvent(VLEvent::eventWithValue(1, 57, "saleEvent"));
  queue.pushEvent(VLEvent::eventWithValue(2, 52, "levelUp"));
  EXPECT_TRUE(queue.existCheck("levelUp"));
  EXPECT_FALSE(queue.existCheck("webNotificationEvent"));
  EXPECT_EQ(queue.eventCount(), 2);
  EXPECT_EQ(drain(queue), (std::vector<std::string>{"saleEvent", "levelUp"}));
}

TEST(QuestEventQueue, SingletonsAreDistinctAndDestroyEmpties) {
  VLEventManager& farm = VLEventManager::farmEventManager();
  EXPECT_EQ(&farm, &VLEventManager::farmEventManager());
  EXPECT_NE(&farm, &VLEventManager::worldMapEventManager());
  farm.pushEvent(VLEvent::eventWithValue(0, 57, "x"));
  VLEventManager::destroyFarmEventManager();
  EXPECT_EQ(farm.eventCount(), 0);
}

TEST(QuestEventQueue, PushesFromAnotherThreadAreNotLost) {
  VLEventManager queue;
  constexpr int kEach = 2000;
  std::thread background([&] {
    for (int i = 0; i < kEach; ++i) queue.pushEvent(VLEvent::eventWithValue(i, 57, "updateNewActivityCount"));
  });
  int popped = 0;
  for (int i = 0; i < kEach; ++i) {
    queue.pushEvent(VLEvent::eventWithValue(i, 52, "levelUp"));
    if (queue.eventCount() > 0 && queue.popEvent()) ++popped;
  }
  background.join();
  while (queue.popEvent()) ++popped;
  EXPECT_EQ(popped, 2 * kEach);
}

}  // namespace
