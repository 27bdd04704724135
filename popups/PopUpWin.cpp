#include "popups/PopUpWin.h"

#include <nlohmann/json.hpp>

#include "app/MessageManager.h"
#include "ui/UIManager.h"

void PopUpWin::Listen() {
  using namespace ZarnGame;
  static const Message::MsgCallback onPopUp = Message::MakeCallback([](const Message::MsgArgs& args) {
    if (PopUpWinPath.empty() || args.empty()) return;
    const auto* record = std::any_cast<nlohmann::json>(&args[0]);
    if (!record) return;
    UIManager::Inst()->ShowView(PopUpWinPath, *record);
  });
  auto* bus = Message::MessageManager::Inst();
  bus->RemoveListener(EventMsgID::OPEN_POP_UP, onPopUp);
  bus->AddListener(EventMsgID::OPEN_POP_UP, onPopUp);
}
