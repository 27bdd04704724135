/*
 * Listeners are added to the message bus under enum, int or text keys, and a dispatch calls those
 * registered under that exact key at that moment, in the order they were added. Nothing is queued
 * for later listeners. Removal works by the callback object, so a caller must keep the one it
 * registered.
 */
#include "AppFixture.h"
#include "app/MessageManager.h"

using namespace ZarnGame;
using namespace ZarnGame::Message;

namespace {

using MessageBusTest = AppFixture;

TEST_F(MessageBusTest, AMessageBeforeItsListenerIsLost) {
  auto* bus = MessageManager::Inst();
  std::vector<int> amounts;
  bus->DispatchMsg(EventMsgID::UPDATE_LOADING_SCENE, {30});
  // any_cast needs the exact type that was sent: 30 travels as an int and would throw if read as a
  // float.
  auto listener = MakeCallback([&](const MsgArgs& a) { amounts.push_back(std::any_cast<int>(a.at(0))); });
  bus->AddListener(EventMsgID::UPDATE_LOADING_SCENE, listener);
  bus->DispatchMsg(EventMsgID::UPDATE_LOADING_SCENE, {35});
  EXPECT_EQ(amounts, std::vector<int>{35});
}

TEST_F(MessageBusTest, ListenersRunOnceEachInOrderAndKeyKindsAreSeparate) {
  auto* bus = MessageManager::Inst();
  std::string order;
  auto a = MakeCallback([&](const MsgArgs&) { order += "a"; });
  auto b = MakeCallback([&](const MsgArgs&) { order += "b"; });
  bus->AddListener(EventMsgID::UPDATE_LOADING_SCENE, a);
  bus->AddListener(EventMsgID::UPDATE_LOADING_SCENE, b);
  bus->AddListener(EventMsgID::UPDATE_LOADING_SCENE, a);  // once only
  bus->AddListener(2, b);                                 // the int key 2 is another key
  bus->AddListener(std::string("2"), b);
  bus->DispatchMsg(EventMsgID::UPDATE_LOADING_SCENE);
  EXPECT_EQ(order, "ab");
  bus->RemoveListener(EventMsgID::UPDATE_LOADING_SCENE, a);
  // The first dispatch gave "ab". With a removed, the enum, int and text dispatches add one b
  // each, giving "abbbb".
  bus->DispatchMsg(EventMsgID::UPDATE_LOADING_SCENE);
  bus->DispatchMsg(2);
  bus->DispatchMsg(std::string("2"));
  EXPECT_EQ(order, "abbbb");
  bus->DispatchMsg(std::string("nobody"));  // dropped silently
}

TEST_F(MessageBusTest, AListenerMayUnsubscribeWhileTheMessageIsDelivered) {
  auto* bus = MessageManager::Inst();
  int calls = 0;
  // Declared before it is filled, because the lambda captures it by reference to remove itself.
  MsgCallback self;
  self = MakeCallback([&](const MsgArgs&) {
    ++calls;
    bus->RemoveListener(EventMsgID::EVENT_GAME_TIP, self);
  });
  bus->AddListener(EventMsgID::EVENT_GAME_TIP, self);
  bus->DispatchMsg(EventMsgID::EVENT_GAME_TIP);
  bus->DispatchMsg(EventMsgID::EVENT_GAME_TIP);
  EXPECT_EQ(calls, 1);
}

}  // namespace
