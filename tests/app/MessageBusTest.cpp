/*
 * Checks the message bus, which delivers an event at once to the listeners of its type and keeps
 * nothing for later ones. Subscribing gives a handle, and that handle is what ends or replaces the
 * subscription. Delivery works from the list as it stood when publishing began.
 */
#include "AppFixture.h"
#include "app/MessageManager.h"
#include "support/Singletons.h"

using namespace ZarnGame;
using namespace ZarnGame::Message;

namespace {

struct Amount {
  float value = 0;
};
struct Ping {};

using MessageBusTest = AppFixture;

TEST_F(MessageBusTest, AnEventBeforeItsListenerIsLostAndTheListenerGetsTheEventsValues) {
  auto* bus = MessageManager::Inst();
  std::vector<float> amounts;
  // False tells that nobody heard it; the 30 never turns up in the list below.
  EXPECT_FALSE(bus->Publish(Amount{30}));
  bus->Subscribe<Amount>([&](const Amount& a) { amounts.push_back(a.value); });
  EXPECT_TRUE(bus->Publish(Amount{35}));
  EXPECT_EQ(amounts, std::vector<float>{35});
}

TEST_F(MessageBusTest, ListenersHearInSubscriptionOrderAndEventTypesAreSeparate) {
  auto* bus = MessageManager::Inst();
  std::string order;
  Subscription a = bus->Subscribe<Ping>([&](const Ping&) { order += "a"; });
  bus->Subscribe<Ping>([&](const Ping&) { order += "b"; });
  bus->Subscribe<Amount>([&](const Amount&) { order += "x"; });
  bus->Publish(Ping{});
  EXPECT_EQ(order, "ab");
  // Takes the handle by reference and empties it, which makes the second call harmless.
  bus->Unsubscribe(a);
  EXPECT_FALSE(a);
  bus->Unsubscribe(a);  // an emptied handle removes nothing more
  bus->Publish(Ping{});
  bus->Publish(Amount{});
  EXPECT_EQ(order, "abbx");
}

TEST_F(MessageBusTest, AListenerInstalledTwiceHearsOnceAfterTheOthers) {
  auto* bus = MessageManager::Inst();
  std::string order;
  Subscription installed;
  bus->Resubscribe<Ping>(installed, [&](const Ping&) { order += "i"; });
  bus->Subscribe<Ping>([&](const Ping&) { order += "o"; });
  // Replacing drops the first subscription and joins at the end, hence "oi" and not "io" or "ioi".
  bus->Resubscribe<Ping>(installed, [&](const Ping&) { order += "i"; });
  bus->Publish(Ping{});
  EXPECT_EQ(order, "oi");
}

TEST_F(MessageBusTest, SubscribingOrUnsubscribingDuringDeliveryChangesTheNextDeliveryOnly) {
  auto* bus = MessageManager::Inst();
  int selfCalls = 0, lateCalls = 0, laterCalls = 0;
  // Declared ahead because the first listener reads both handles when it runs, by which time both
  // are filled.
  Subscription self, later;
  self = bus->Subscribe<Ping>([&](const Ping&) {
    ++selfCalls;
    bus->Unsubscribe(self);
    bus->Unsubscribe(later);  // already on this delivery's list: it still hears this one
    bus->Subscribe<Ping>([&](const Ping&) { ++lateCalls; });
  });
  later = bus->Subscribe<Ping>([&](const Ping&) { ++laterCalls; });
  bus->Publish(Ping{});
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(laterCalls, 1);
  EXPECT_EQ(lateCalls, 0);
  // Only the listener added during the first delivery is left.
  bus->Publish(Ping{});
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(laterCalls, 1);
  EXPECT_EQ(lateCalls, 1);
}

TEST_F(MessageBusTest, AHandleFromABusResetSinceRemovesNothingFromTheNewOne) {
  Subscription old = MessageManager::Inst()->Subscribe<Ping>([](const Ping&) {});
  ResetProcessState();
  // The reset took the bus away, so the managers must be made again before anyone subscribes.
  Managers::MakeApp();
  int calls = 0;
  MessageManager::Inst()->Subscribe<Ping>([&](const Ping&) { ++calls; });
  // The new listener has the same event type and the same first place as the old one, so a handle
  // matched by those alone would remove it.
  MessageManager::Inst()->Unsubscribe(old);
  EXPECT_TRUE(MessageManager::Inst()->Publish(Ping{}));
  EXPECT_EQ(calls, 1);
}

}  // namespace
