#pragma once
// What one chat screen's list items share about the answers they type: which messages
// have a typing task, and the dots shown on a bubble while its answer is awaited. Items
// are recycled while an answer is typed, so neither can live in the item.
#include <map>
#include <memory>
#include <set>

#include "chat/ChatMsg.h"
#include "platform/ui/Tween.h"

class TypingBoard {
 public:
  using MsgPtr = std::shared_ptr<ChatMsg>;

  // Whether the message's typing task has begun; Begin marks it.
  bool Begun(const MsgPtr& msg) const { return m_Begun.count(msg) > 0; }
  void Begin(const MsgPtr& msg) {
    std::erase_if(m_Begun, [](const std::weak_ptr<ChatMsg>& m) { return m.expired(); });
    m_Begun.insert(msg);
  }

  // The dots on the message's bubble, replacing any before.
  void SetDots(const MsgPtr& msg, platform::ui::Tween dots) {
    StopDots(msg);
    std::erase_if(m_Dots, [](const auto& entry) { return entry.first.expired(); });
    m_Dots[msg] = std::move(dots);
  }
  bool DotsRunning(const MsgPtr& msg) const {
    auto it = m_Dots.find(msg);
    return it != m_Dots.end() && it->second && it->second.IsActive();
  }
  void StopDots(const MsgPtr& msg) {
    auto it = m_Dots.find(msg);
    if (it == m_Dots.end()) return;
    if (it->second) it->second.Kill(false);
    m_Dots.erase(it);
  }
  void StopAllDots() {
    for (auto& [msg, dots] : m_Dots)
      if (dots) dots.Kill(false);
    m_Dots.clear();
  }

 private:
  std::set<std::weak_ptr<ChatMsg>, std::owner_less<>> m_Begun;
  std::map<std::weak_ptr<ChatMsg>, platform::ui::Tween, std::owner_less<>> m_Dots;
};
