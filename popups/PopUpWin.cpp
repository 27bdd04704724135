/*
 * Puts one server pop-up record into the nodes of a view and keeps the process-wide marks of what
 * is on screen. A published request opens the view with its record. ShowPopUpWin has to run before
 * the setters, which read the record it stores, and HidePopWin ends the showing. s_current decides
 * whether a custom button action goes to the pop-up on screen or waits for the next one.
 */
#include "popups/PopUpWin.h"

#include <nlohmann/json.hpp>

#include "ads/ADBase.h"
#include "app/Events.h"
#include "app/MessageManager.h"
#include "platform/ui/Text.h"
#include "popups/HyperLinkView.h"
#include "support/Log.h"
#include "ui/UIManager.h"
#include "support/Singletons.h"

using namespace ZarnGame::PopUp;

void PopUpWin::Listen() {
  using namespace ZarnGame;
  static Message::Subscription popUps;
  Message::MessageManager::Inst()->Resubscribe<PopUpRequested>(popUps, [](const PopUpRequested& popUp) {
    // With no path set the request is dropped and nothing opens.
    if (!PopUpWinPath.empty()) UIManager::Inst()->ShowView(PopUpWinPath, popUp.record);
  });
}

void PopUpWin::AddGoOnCustomListener(std::function<void()> action) {
  if (s_current) s_current->generatorBtns.m_goonCallBack = std::move(action);
  else s_pendingGoOn = std::move(action);
}

void PopUpWin::AddExitCustomListener(std::function<void()> action) {
  if (s_current) s_current->generatorBtns.m_exitCallBack = std::move(action);
  else s_pendingExit = std::move(action);
}

void PopUpWin::HidePopUpView() {
  if (!PopUpWinPath.empty()) UIManager::Inst()->HideView(PopUpWinPath);
}

void PopUpWin::Reset() {
  IsShow = false;
  ADBase::PopUpShowing = false;
  s_current = nullptr;
  s_pendingGoOn = nullptr;
  s_pendingExit = nullptr;
  GeneratorBtns::ResetPool();
}

void PopUpWin::ShowPopUpWin(PopUpData popUpData) {
  m_PopUpData = std::move(popUpData);
  IsShow = true;
  ADBase::PopUpShowing = true;  // no banner while a server pop-up shows
  s_current = this;
  // The exchange takes the waiting action and leaves null behind, so it serves this pop-up and not
  // the one after it. With nothing waiting, the custom action is cleared.
  generatorBtns.m_goonCallBack = std::exchange(s_pendingGoOn, nullptr);
  generatorBtns.m_exitCallBack = std::exchange(s_pendingExit, nullptr);
}

void PopUpWin::SetTitle(const platform::ui::Node& titleObj, const platform::ui::Node& titleText) {
  const bool has = !m_PopUpData.title.empty();
  titleObj.SetActive(has);
  if (has) platform::ui::TextElement::Of(titleText).SetText(m_PopUpData.title);
}

void PopUpWin::SetFreezeTime(const platform::ui::Node& des, const platform::ui::Node& freezeTimeText) {
  // Stays empty both for a record without a freeze time and for one that cannot be read; only the
  // second is logged, and either way the whole line is hidden.
  std::optional<std::string> when;
  if (!m_PopUpData.freezeTime.empty()) {
    when = FreezeTimeText(m_PopUpData.freezeTime);
    if (!when) ZarnGame::Log::E("pop-up: the freeze time \"{0}\" is not a Unix time; not shown", m_PopUpData.freezeTime);
  }
  des.SetActive(when.has_value());
  freezeTimeText.SetActive(when.has_value());
  // The label's holder shows with them.
  if (des.Parent()) des.Parent().SetActive(when.has_value());
  if (!when) return;
  platform::ui::TextElement::Of(des).SetText("解禁时间:");
  platform::ui::TextElement::Of(freezeTimeText).SetText(*when);
}

void PopUpWin::SetContentList(HyperLinkView* hyperLinkView) {
  if (m_PopUpData.contentList.empty() || !hyperLinkView) {
    if (hyperLinkView) hyperLinkView->HideView(true);
    return;
  }
  hyperLinkView->DORefreshMsg(m_PopUpData.contentData->GetHyperLinkData(m_PopUpData.contentList));
}

void PopUpWin::SetButtonList(const platform::ui::Node& btnItem, const platform::ui::Node& btnParent) {
  if (m_PopUpData.buttonList.empty()) return;
  btnItem.SetActive(false);
  // The data goes in before the call below, which is handed only the nodes.
  generatorBtns.m_buttonsDatas = m_PopUpData.contentData->GetButtonsData(m_PopUpData.buttonList);
  generatorBtns.GeneratorAllBtn(btnItem, btnParent);
}

void PopUpWin::HidePopWin() {
  GeneratorBtns::RemoveBtnListener();
  IsShow = false;
  ADBase::PopUpShowing = false;
  // If A is shown and then B, hiding A leaves s_current at B, so later custom actions still reach
  // B.
  if (s_current == this) s_current = nullptr;
}

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
// The initialiser is there for its side effect, the registration. Reset leaves the path alone, so
// it is cleared here as well.
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] {
  PopUpWin::Reset();
  PopUpWin::PopUpWinPath.clear();
});
}  // namespace
