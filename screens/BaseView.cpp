#include "screens/BaseView.h"

#include "app/Notices.h"
#include "screens/ChatAIMainView.h"
#include "screens/ChatAISecondView.h"
#include "screens/ChatAIThirdView.h"
#include "screens/ConversationListView.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void BaseView::InitChild() {
  auto toggle = [this](const char* path) {
    UiUtilData* d = Util()->Get(path);
    return d ? platform::ui::Toggle::Of(d->Go) : platform::ui::Toggle();
  };
  m_LeftBtn_Toggle = toggle("bg/bottom/LeftBtn");
  m_MidBtn_Toggle = toggle("bg/bottom/MidBtn");
  m_RightBtn_Toggle = toggle("bg/bottom/RightBtn");
  if (UiUtilData* d = Util()->Get("bg/CanvasTop/ADBtn")) m_ADBtn_Button = d->Btn;

  // One group: exactly one tab is on, and the one that is on cannot be switched off.
  if (UiUtilData* bottom = Util()->Get("bg/bottom")) {
    platform::ui::ToggleGroup group = platform::ui::ToggleGroup::Of(bottom->Go);
    group.SetAllowSwitchOff(false);
    for (auto* t : {&m_LeftBtn_Toggle, &m_MidBtn_Toggle, &m_RightBtn_Toggle})
      if (*t) t->SetGroup(group);
  }
  m_LeftBtn_Toggle.SetIsOn(true, false);

  auto self = SelfHandle<BaseView>();
  auto bind = [self](platform::ui::Toggle t, ToggleType k) {
    t.AddValueChanged([self, t, k](bool on) {
      if (BaseView* v = self.Get()) v->OnToggleChanged(t, k, on);
    });
  };
  bind(m_LeftBtn_Toggle, ToggleType::Left);
  bind(m_MidBtn_Toggle, ToggleType::Mid);
  bind(m_RightBtn_Toggle, ToggleType::Right);
  lastToggle = m_LeftBtn_Toggle;
  // A rewarded play under the ad manager's rules, claimed as a play from the UI. The shell
  // is made during the loading, before the agreement and the sign-in: the button stays away
  // until the shell opens, which only a successful sign-in does.
  if (m_ADBtn_Button) m_ADBtn_Button.node().SetActive(false);
  ExtendUtil::ButtonAction(m_ADBtn_Button, [] {
    ZarnGame::Notices::Announce(ZarnGame::RewardPlayRequested{"UIRewardVideo", {}}, "rewarded play");
  });

  // The main chat is made with the shell and opens when the shell first shows.
  UIManager::Inst()->PrepareView(ChatAIMainViewExtend::PATH);
}

void BaseView::Show(const std::any& /*data*/) {
  if (m_ADBtn_Button) m_ADBtn_Button.node().SetActive(true);
  if (_mainChatOpened) return;
  _mainChatOpened = true;
  UIManager::Inst()->ShowView(ChatAIMainViewExtend::PATH);
}

void BaseView::Update() { ConversationListView::KeepBeside(); }

bool BaseView::ShownTabBusy() {
  UIManager* ui = UIManager::Inst();
  if (auto* main = ui->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH); main && main->ChatMsgDataMgr()) {
    const auto& store = *main->ChatMsgDataMgr();
    if (store.isAnswer || store.CheckCurrentAnswerType()) return true;
  }
  if (ui->IsShow(ChatAIThirdViewExtend::PATH))
    if (auto* expert = ui->GetViewInstance<ChatAIThirdView>(ChatAIThirdViewExtend::PATH); expert && expert->AwaitsAnswer())
      return true;
  if (ui->IsShow(ChatAISecondViewExtend::PATH))
    if (auto* creation = ui->GetViewInstance<ChatAISecondView>(ChatAISecondViewExtend::PATH);
        creation && creation->AwaitsAnswer())
      return true;
  return false;
}

void BaseView::OnToggleChanged(platform::ui::Toggle toggle, ToggleType type, bool isOn) {
  // Putting the previous tab back switches the others again: those changes are ours.
  if (_restoring) return;
  // A change that was already undone arrives late: nothing to do.
  if (toggle.IsOn() != isOn) return;
  if (ShownTabBusy()) {
    _restoring = true;
    lastToggle.SetIsOn(true);
    _restoring = false;
    UIManager::Inst()->ShowTip(kWaitTip, 2.5f);
    return;
  }
  if (!isOn) {
    lastToggle = toggle;
    return;
  }
  mToggleType = type;
  switch (type) {
    case ToggleType::Left:
      UIManager::Inst()->ShowView(ChatAIMainViewExtend::PATH);
      break;
    case ToggleType::Mid:
    case ToggleType::Right: {
      auto* main = UIManager::Inst()->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
      if (main && main->ChatMsgDataMgr()) {
        if (main->ChatMsgDataMgr()->isAnswer) {
          UIManager::Inst()->ShowTip(kWaitTip, 2.5f);
          return;
        }
        if (main->ChatMsgDataMgr()->CheckCurrentAnswerType()) return;
      }
      UIManager::Inst()->ShowView(type == ToggleType::Mid ? ChatAIMainMidViewExtend::PATH
                                                          : ChatAIMainRightViewExtend::PATH);
      break;
    }
  }
}

}  // namespace ZarnGame::UI
