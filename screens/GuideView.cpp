/*
 * Walks a new user through three panels, one visible at a time, each with its own caption.
 * `InitChild` finds the nodes, binds the step buttons and starts the icon loading; `Show` then
 * brings up the first panel. The step handlers compare `num` with their own step, so a tap counts
 * only for the panel in front. The last one runs `Finish`, which fetches the plans, stores the
 * done mark and hides the view. Both coroutines hold a handle and look the view up again after
 * each wait, because it may be gone by then.
 */
#include "screens/GuideView.h"

#include "app/DataManager.h"
#include "app/Global.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/SpriteWWWUtil.h"
#include "net/HttpManager.h"
#include "net/ServerSheets.h"
#include "net/RequestWeb.h"
#include "net/SAccount.h"
#include "net/SerParaAppend.h"
#include "net/WWWFormUtil.h"
#include "support/Log.h"
#include "support/TextFormat.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void GuideView::InitChild() {
  auto node = [this](const char* path) { return Util()->NodeAt(path); };
  auto button = [this](const char* path) { return Util()->ButtonAt(path); };
  m_tipTex_RectTransform = node("bg/tipTex");
  m_tipTex_Text = platform::ui::TextElement::Of(m_tipTex_RectTransform);
  m_Step1_RectTransform = node("bg/Step1");
  m_Step2_RectTransform = node("bg/Step2");
  m_Step3_RectTransform = node("bg/Step3");
  m_step1Btn_Button = button("bg/Step1/step1Btn");
  m_step2Btn_Button = button("bg/Step2/step2Btn");
  m_continueBtn_Button = button("bg/Step3/continueBtn");
  platform::ui::ImageElement* images[] = {&m_Img1_Image, &m_Img2_Image, &m_Img3_Image, &m_Img4_Image};
  // Nodes are numbered from 1 and the array from 0: i = 2 fills `m_Img3_Image` from the node Img3.
  for (int i = 0; i < 4; ++i)
    *images[i] = platform::ui::ImageElement::Of(node(("bg/Step3/Image/step3/Img" + std::to_string(i + 1)).c_str()));

  auto self = SelfHandle<GuideView>();
  // The tap holds a handle, not `this`, so one that arrives after the view is gone does nothing.
  auto bind = [self](platform::ui::Button& b, void (GuideView::*fn)()) {
    ExtendUtil::ButtonAction(
        b, [self, fn] {
          if (GuideView* v = self.Get()) (v->*fn)();
        },
        true, false);
  };
  bind(m_step1Btn_Button, &GuideView::OnStep1);
  bind(m_step2Btn_Button, &GuideView::OnStep2);
  bind(m_continueBtn_Button, &GuideView::OnContinue);
  SetCloseBtnListener(platform::ui::Button());

  // Spawned, not awaited, so the buttons work while the icons are still loading.
  platform::Spawn(LoadIcons(self));
}

void GuideView::Show(const std::any& /*data*/) {
  // While `Finish` waits for the plans, a new showing leaves the last step in place.
  if (!_finishing) ShowStep(m_Step1_RectTransform, 0);
}

// `index` picks the caption without a range check, so it must be 0 to 2 and belong to `panel`.
void GuideView::ShowStep(const platform::ui::Node& panel, int index) {
  num = index;
  // The panels are see-through (the dimmed screen shows between their parts), so the ones
  // behind are hidden, not only covered: their pictures would show through the front one.
  for (const platform::ui::Node* p : {&m_Step1_RectTransform, &m_Step2_RectTransform, &m_Step3_RectTransform})
    p->SetActive(*p == panel);
  // The order matters: the caption is raised after the panel, or the panel would lie over it.
  panel.SetAsLastSibling();
  m_tipTex_RectTransform.SetAsLastSibling();
  m_tipTex_Text.SetText(msgs[static_cast<size_t>(index)]);
}

void GuideView::OnStep1() {
  // A quick second tap ends here, since the first has already set `num` to 1.
  if (num != 0) return;
  ShowStep(m_Step2_RectTransform, 1);
}

void GuideView::OnStep2() {
  if (num != 1) return;
  ShowStep(m_Step3_RectTransform, 2);
}

void GuideView::OnContinue() {
  if (num != 2 || _finishing) return;
  platform::Spawn(Finish(SelfHandle<GuideView>()));
}

platform::Task<> GuideView::LoadIcons(platform::Handle<GuideView> self) {
  // A copy: the catalogue is read-only after start-up, but the list must not move under us.
  std::vector<ChatMsgDataMgr::ChatMsgPtr> cards = ChatMsgDataMgr::mChat_ChatMsgList;
  // The index ties a card to its picture, so a skipped card leaves its slot alone: if card 1 is
  // null, cards 0, 2 and 3 still fill Img1, Img3 and Img4.
  for (size_t i = 0; i < cards.size() && i < 4; ++i) {
    const auto& card = cards[i];
    if (!card || !card->localPreAnswer) continue;
    const auto& pre = *card->localPreAnswer;
    // Arguments as named locals: GCC 12 destroys temporaries of a co_await call twice.
    std::string name = Format("ChatIcon_{0}_{1}", pre.title, pre.id);
    SpriteWWWUtil::SpriteAction action = [self, i](const platform::ui::Sprite& sprite) {
      GuideView* v = self.Get();
      if (!v || !sprite.Valid()) return;
      platform::ui::ImageElement* images[] = {&v->m_Img1_Image, &v->m_Img2_Image, &v->m_Img3_Image, &v->m_Img4_Image};
      images[i]->SetSprite(sprite);
      images[i]->SetNativeSize();
    };
    std::string url = pre.icon;
    platform::ui::ImageElement none;
    co_await SpriteWWWUtil::GetWWWSprite(std::move(name), std::move(action), std::move(url), std::move(none));
    if (!self.Get()) co_return;
  }
}

platform::Task<> GuideView::Finish(platform::Handle<GuideView> self) {
  GuideView* v = self.Get();
  if (!v) co_return;
  v->_finishing = true;
  bool completed = true;
  // With web requests switched off, `completed` stays true and the guide ends without the plans.
  if (Global::RequestWeb) {
    completed = false;
    // Shared by the callback and this coroutine; it turns true only for an answer that reads as a
    // `SubscribeConfig`.
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::string url = SAccount::subsConfig();
    platform::net::Form form = WWWFormUtil::CustomData(SerParaAppend::CustomDefaulVeryInfo());
    HttpManager::CallBack callBack = [done](ZarnGame::HttpCallBackArgs* args) {
      if (!args || !args->Json2T<SubscribeConfig>()) return;
      *done = true;
      RequestWeb::SubsCallBackFun(args);
    };
    HttpManager::ErrorCallBack onError;
    HttpManager::RetryCallBack onRetry;
    co_await HttpManager::Inst()->GetServerDataWithFormAsync<SubscribeConfig>(
        std::move(url), std::move(form), std::move(callBack), false, std::move(onError), std::move(onRetry));
    completed = *done;
  }
  v = self.Get();
  if (!v) co_return;
  // Cleared before the result is tested, so the continue button works again after a failed try.
  v->_finishing = false;
  // Without the plans the guide stays on its last step for another try.
  if (!completed) {
    Log::W("GuideView: the membership plans did not arrive; the guide stays open");
    co_return;
  }
  DataManager::Inst()->SaveIntValue(GUIDE_KEY, 1);
  UIManager::Inst()->HideView(GuideViewExtend::PATH);
}

}  // namespace ZarnGame::UI
