#pragma once
// The message bus: loosely coupled parts announce events by key; listeners receive the
// message's arguments as an array of values. A message with no listener is dropped.
#include <any>
#include <map>
#include <string>
#include <vector>

#include "support/Singletons.h"
#include "support/Delegate.h"

namespace ZarnGame {

enum class EventMsgID {
  EVENT_GAME_PAUSE = 0,
  EVENT_GAME_CONTINUE = 1,
  UPDATE_LOADING_SCENE = 2,  // one number: a loading amount out of 100
  EVENT_GAME_TIP = 3,         // a tip: text, seconds (float)
  EVENT_GAME_REFREUSERDATA = 100,
  // News that layers below announce and layers above act on (app/Notices.h sends them):
  REFRESH_ONLINE_TIME = 101,  // the back key asks the server layer to refresh the online time
  OPEN_POP_UP = 102,          // a server pop-up record (nlohmann::json) for the pop-up view
  OPEN_PLANS_VIEW = 103,      // the plan list arrived: the membership screen opens
  SHOW_REWARD_VIDEO = 104,    // the server registered a rewarded play: show the loaded video
  LOAD_REWARD_VIDEO = 105,    // load a rewarded video (after a silent re-login)
  MEMBERSHIP_CHANGED = 106,   // questions left today (int, -1 = unlimited), user type (int), end day (text)
  SHOW_VIEW = 107,            // the chat engine or sign-in opens a view by its path (text)
  SHARE_TEXT = 108,           // a share button: the text (std::string) to share to a WeChat chat
  PLAY_REWARD_VIDEO = 109,    // a button asks for a rewarded play (text: the event name the reward is claimed under)
  BIND_WECHAT = 110,          // a screen asks to bind WeChat (sign-in sheet); nothing more
  OPEN_MEMBERSHIP = 111,      // a button asks for the membership screen: the plans are fetched, then OPEN_PLANS_VIEW
  ACCOUNT_DELETED = 112,      // the server deleted the account and the device forgot it: start afresh as a new user
};

// The fourth key kind; nothing in the app sends it.
enum class EventGameMsgID { NONE = 0 };

namespace Message {

using MsgArgs = std::vector<std::any>;
using MsgCallback = Delegate<const MsgArgs&>::Handler;
inline MsgCallback MakeCallback(Delegate<const MsgArgs&>::Fn fn) { return Delegate<const MsgArgs&>::Make(std::move(fn)); }

template <class T>
class ActionMgr {
 public:
  void Add(const typename Delegate<T>::Handler& h) { _action.Add(h); }
  void Remove(const typename Delegate<T>::Handler& h) { _action.Remove(h); }
  bool Contains(const typename Delegate<T>::Handler& h) const { return _action.Contains(h); }
  void Execute(T t) const { _action.Invoke(t); }
  bool Empty() const { return _action.Empty(); }

 private:
  Delegate<T> _action;
};

class MessageSystem {
 public:
  template <class Key>
  void AddListener(Key key, const MsgCallback& callback) {
    Table<Key>()[key].Add(callback);
  }
  template <class Key>
  void RemoveListener(Key key, const MsgCallback& callback) {
    auto& table = Table<Key>();
    if (auto it = table.find(key); it != table.end()) it->second.Remove(callback);
  }
  // True when at least one listener received the message.
  template <class Key>
  bool DispatchMsg(Key key, const MsgArgs& args) {
    auto& table = Table<Key>();
    auto it = table.find(key);
    if (it == table.end() || it->second.Empty()) return false;
    ActionMgr<const MsgArgs&> receivers = it->second;  // a listener may change the table
    receivers.Execute(args);
    return true;
  }

 private:
  template <class Key>
  std::map<Key, ActionMgr<const MsgArgs&>>& Table() {
    if constexpr (std::is_same_v<Key, int>)
      return _intReceivers;
    else if constexpr (std::is_same_v<Key, std::string>)
      return _stringReceivers;
    else if constexpr (std::is_same_v<Key, EventMsgID>)
      return _enumReceivers;
    else {
      static_assert(std::is_same_v<Key, EventGameMsgID>, "message keys are int, text, EventMsgID or EventGameMsgID");
      return _enumGameReceivers;
    }
  }
  std::map<int, ActionMgr<const MsgArgs&>> _intReceivers;
  std::map<std::string, ActionMgr<const MsgArgs&>> _stringReceivers;
  std::map<EventMsgID, ActionMgr<const MsgArgs&>> _enumReceivers;
  std::map<EventGameMsgID, ActionMgr<const MsgArgs&>> _enumGameReceivers;
};

class MessageManager : public NormalSingleton<MessageManager> {
 public:
  void AddListener(int key, const MsgCallback& cb) { _msgSystem.AddListener(key, cb); }
  void AddListener(const std::string& key, const MsgCallback& cb) { _msgSystem.AddListener(key, cb); }
  void AddListener(EventMsgID key, const MsgCallback& cb) { _msgSystem.AddListener(key, cb); }
  void AddListener(EventGameMsgID key, const MsgCallback& cb) { _msgSystem.AddListener(key, cb); }
  void RemoveListener(int key, const MsgCallback& cb) { _msgSystem.RemoveListener(key, cb); }
  void RemoveListener(const std::string& key, const MsgCallback& cb) { _msgSystem.RemoveListener(key, cb); }
  void RemoveListener(EventMsgID key, const MsgCallback& cb) { _msgSystem.RemoveListener(key, cb); }
  void RemoveListener(EventGameMsgID key, const MsgCallback& cb) { _msgSystem.RemoveListener(key, cb); }
  bool DispatchMsg(int key, const MsgArgs& args = {}) { return _msgSystem.DispatchMsg(key, args); }
  bool DispatchMsg(const std::string& key, const MsgArgs& args = {}) { return _msgSystem.DispatchMsg(key, args); }
  bool DispatchMsg(EventMsgID key, const MsgArgs& args = {}) { return _msgSystem.DispatchMsg(key, args); }
  bool DispatchMsg(EventGameMsgID key, const MsgArgs& args = {}) { return _msgSystem.DispatchMsg(key, args); }

 private:
  friend class NormalSingleton<MessageManager>;
  MessageManager() = default;
  MessageSystem _msgSystem;
};

}  // namespace Message
}  // namespace ZarnGame
