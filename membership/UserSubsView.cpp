/*
 * Runs the membership screen: the list of plans, the ticker of recent subscribers, and the way
 * from a tap on the pay button to a WeChat payment. SubsFun checks the chosen plan, the WeChat
 * bind and any unconfirmed payment, then sends the order; SubsCallBackFun hands the answer to
 * PayManager, and the outcome returns through the static ReceivePayResult. canClick and m_order
 * guard the button between these steps, and PayConfirm locks it while a paid order is being
 * confirmed. Late callbacks reach their object through a handle or a life token, since it may be
 * gone by then.
 */
#include "membership/UserSubsView.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "account/WXLoginInfoBD.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "chat/SpriteWWWUtil.h"
#include "membership/PayManager.h"
#include "net/PayConfirm.h"
#include "net/HttpManager.h"
#include "net/RequestWeb.h"
#include "net/SAccount.h"
#include "net/SerParaAppend.h"
#include "net/UserData.h"
#include "net/WWWFormUtil.h"
#include "platform/core/Awaitables.h"
#include "support/ExtendUtil.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "support/TimeUtil.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {
namespace {

using platform::ui::Color;
constexpr float kTipSeconds = 2.5f;

// The view between its Show and its Hide, null otherwise. Static callbacks reach the screen
// through it and must allow for null.
UserSubsView* g_open = nullptr;
constexpr const char* kEntryTemplate = "UI/Items/SubsItem";

// Lets a field come as text or as a number: "12" and 12 both give 12 without quotes, and null
// gives an empty text.
std::string JsonText(const nlohmann::json& v) {
  if (v.is_null()) return {};
  return v.is_string() ? v.get<std::string>() : v.dump();
}

Color Hex(const char* hex) { return Color::FromHex(hex).value_or(Color::White()); }

}  // namespace

// ---- plan entries

std::string SubsItem::Price(const nlohmann::json& hundredths) {
  // Works in whole hundredths: 2000 gives ￥20, 1990 gives ￥19.9, 1905 gives ￥19.05 and -50 gives
  // ￥-0.5. The sign is written by hand because -50 / 100 is 0 and would lose it.
  int64_t v = 0;
  try {
    v = std::stoll(JsonText(hundredths));
  } catch (...) {
    // Null, text without a leading number and values too large for stoll all end here and show as
    // ￥0.
    v = 0;
  }
  std::string out = "￥" + std::string(v < 0 ? "-" : "") + std::to_string((v < 0 ? -v : v) / 100);
  int64_t rest = (v < 0 ? -v : v) % 100;
  if (rest) {
    // The tens digit is written even when it is 0, which keeps 5 as .05; a final zero is dropped,
    // so 90 becomes .9.
    out += "." + std::to_string(rest / 10);
    if (rest % 10) out += std::to_string(rest % 10);
  }
  return out;
}

void SubsItem::Init(const SubsData& subsData, SubsItemParent* parent, const platform::ui::Node& entry) {
  node = entry;
  type_ = platform::ui::TextElement::Of(node.Find("Background/subsTypeTex"));
  real_ = platform::ui::TextElement::Of(node.Find("Background/realCoinTex"));
  coin_ = platform::ui::TextElement::Of(node.Find("Background/coinTex"));
  coinDes_ = platform::ui::TextElement::Of(node.Find("Background/coinTex/coindesTex"));
  des_ = platform::ui::TextElement::Of(node.Find("Background/desTex"));
  platform::ui::Toggle toggle = platform::ui::Toggle::Of(node);
  // Added once per entry: reuse goes through Refresh, not Init, so listeners don't pile up. It
  // captures this, which holds because the item lives on the heap and stays in subsItems or
  // hideItem.
  toggle.AddValueChanged([this](bool on) { OnValueChange(on); });
  initialised = true;
  Refresh(subsData, parent);
}

void SubsItem::Refresh(const SubsData& subsData, SubsItemParent* parent) {
  mSubsData = subsData;
  mSubsItemParent = parent;
  node.SetName(SubsItemParent::EntryName(subsData));
  if (type_) type_.SetText(JsonText(subsData.title));
  if (real_) real_.SetText(Price(subsData.current_price));
  if (coin_) coin_.SetText(Price(subsData.history_price));
  if (des_) des_.SetText(JsonText(subsData.description));
  node.SetActive(true);
  // A reused node keeps its old place among its siblings. Moving each one last as it is filled
  // makes the order on screen follow the order of the plans.
  node.SetAsLastSibling();
  // Painted directly, because a refresh need not change the toggle and so may bring no
  // value-changed call.
  Paint(platform::ui::Toggle::Of(node).IsOn());
}

void SubsItem::OnValueChange(bool on) {
  Paint(on);
  // Only the entry switched on reports. The one switched off just repaints, so it can't wipe the
  // new choice, whichever is told first.
  if (on && mSubsItemParent) mSubsItemParent->SetSubsType(JsonText(mSubsData.sub_type), JsonText(mSubsData.id));
}

void SubsItem::Paint(bool on) {
  const Color ink = on ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
  for (auto* t : {&type_, &coin_, &coinDes_, &des_})
    if (*t) t->SetColor(ink);
  if (real_) real_.SetColor(on ? Color{1, 0, 0, 1} : Hex(kGold));
}

SubsItemParent::SubsItemParent(const platform::ui::Node& listContent) : content(listContent) {
  subsItem = content.Find("subsItem");
  // The entry that comes with the layout stays hidden; the rows shown are instantiated from
  // kEntryTemplate.
  subsItem.SetActive(false);
  // Tapping the chosen plan again keeps it chosen: the selection never goes blank.
  m_group = platform::ui::ToggleGroup::Of(content);
  m_group.SetAllowSwitchOff(false);
}

// An id of 12-a gives subsItem_12_a. Different ids can end in the same name, so don't use it as a
// key. The cast matters because isalnum is undefined for negative char values.
std::string SubsItemParent::EntryName(const SubsData& plan) {
  std::string name = "subsItem_";
  for (char c : JsonText(plan.id)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Appends to subsItems, so HideAllItem must have emptied it first, as FillPlans sees to.
void SubsItemParent::Init(const std::vector<SubsData>& plans) {
  m_group.SetAllTogglesOff();
  subsDatas = plans;
  for (const SubsData& plan : subsDatas) {
    std::shared_ptr<SubsItem> item;
    if (!hideItem.empty()) {
      item = hideItem.front();
      hideItem.pop_front();
      item->Refresh(plan, this);
    } else {
      auto file = LoadManager::Inst()->LoadTemplate(kEntryTemplate);
      platform::ui::Node entry = file ? platform::ui::Node::Instantiate(*file, content) : platform::ui::Node();
      // A plan whose row can't be made is skipped and the rest still appear. If none can be made,
      // subsItems stays empty and FillPlans shows the no-plans notice.
      if (!entry) continue;
      ++created;
      item = std::make_shared<SubsItem>();
      item->Init(plan, this, entry);
      platform::ui::Toggle::Of(item->node).SetGroup(m_group);
    }
    subsItems.push_back(item);
  }
  // The first plan starts out chosen, so the pay button has something to order before any tap on
  // the list.
  if (!subsItems.empty()) platform::ui::Toggle::Of(subsItems.front()->node).SetIsOn(true);
}

// Reads the toggles rather than selectSubsType and selectID. Both results are empty when no toggle
// is on, which SubsFun takes as nothing to buy.
void SubsItemParent::GetSubType(std::string& type, std::string& id) const {
  type.clear();
  id.clear();
  // What is ordered is what the screen shows chosen.
  for (const auto& item : subsItems) {
    if (!platform::ui::Toggle::Of(item->node).IsOn()) continue;
    type = JsonText(item->mSubsData.sub_type);
    id = JsonText(item->mSubsData.id);
    return;
  }
}

void SubsItemParent::SetSubsType(const std::string& type, const std::string& id) {
  // The group has switched the others off.
  selectSubsType = type;
  selectID = id;
}

// Rows are kept for reuse, not destroyed. They join the back of hideItem and Init takes from the
// front: after a showing of 3 plans, one of 5 reuses 3 rows and makes 2.
void SubsItemParent::HideAllItem() {
  m_group.SetAllTogglesOff();
  subsItem.SetActive(false);
  for (auto& item : subsItems) {
    item->node.SetActive(false);
    hideItem.push_back(item);
  }
  subsItems.clear();
  selectSubsType.clear();
  selectID.clear();
}

// ---- the ticker

AllSubsUserInfo::AllSubsUserInfo(const platform::ui::Node& area, const platform::ui::Node& line)
    : mItemParent(area), mItem(line) {
  runItemTex = platform::ui::TextElement::Of(mItem.Find("infoTex"));
  runItemImg = platform::ui::ImageElement::Of(mItem.Find("headBg/head"));
  const platform::ui::Vec2 areaSize = area.Size();
  const platform::ui::Vec2 lineSize = line.Size();
  // The line starts 20 past the right edge and ends 20 past the left one. An area of 600 by 60
  // with a line of 400 by 40 gives startX 620, startY 10 and moveEndValue -420.
  startX = areaSize.x + 20;
  startY = (areaSize.y - lineSize.y) * 0.5f;
  moveEndValue = -(lineSize.x + 20);
  ReSetPos();
  mItemParent.SetActive(false);
}

// Both stamps are in seconds. The difference is taken without its sign, so a device clock behind
// the server's gives no negative age. Only the largest whole unit is shown: 7199 seconds is 1
// hour, 90000 is 1 day.
std::string AllSubsUserInfo::Ago(int64_t stamp, int64_t now) {
  int64_t d = now > stamp ? now - stamp : stamp - now;
  if (d / 86400) return std::to_string(d / 86400) + "天前";
  if (d / 3600) return std::to_string(d / 3600) + "小时前";
  if (d / 60) return std::to_string(d / 60) + "分钟前";
  if (d) return std::to_string(d) + "秒前";
  return "刚刚";
}

std::string AllSubsUserInfo::GetConfigMsg() const {
  if (subsIndex < 0 || subsIndex >= static_cast<int>(mNewest_Subscribe_History.size())) return {};
  const auto& e = mNewest_Subscribe_History[subsIndex];
  int64_t stamp = 0;
  try {
    stamp = std::stoll(e.subscribe_time);
  } catch (...) {
    // An unreadable time must not throw out of the ticker, so it counts as stamp 0.
    stamp = 0;
  }
  return e.nickname + " 于" + Ago(stamp, TimeUtil::GetTimeStamp()) + "开通" + e.subscribe_type;
}

std::string AllSubsUserInfo::GetConfigIcon() const {
  if (subsIndex < 0 || subsIndex >= static_cast<int>(mNewest_Subscribe_History.size())) return {};
  return mNewest_Subscribe_History[subsIndex].headurl;
}

void AllSubsUserInfo::GetServerData() {
  // Dispose replaces life_, so this weak copy expires when the screen is hidden as well as when
  // the ticker is destroyed.
  std::weak_ptr<int> alive = life_;
  platform::net::Form form;
  try {
    form = WWWFormUtil::CustomData(SerParaAppend::GetSubsHistroy());
  } catch (const std::exception& e) {
    Log::E("ticker: the request body could not be made: {0}", e.what());
    return;
  }
  HttpManager::Inst()->GetServerDataWithForm<SubsUserInfo>(
      SAccount::subscribeHistory(), std::move(form), [this, alive](HttpCallBackArgs* args) {
        // The token is tested before anything touches this. A failed answer leaves the ticker as
        // it was.
        if (alive.expired() || !args || args->HasError || args->HasDataError) return;
        auto answer = args->Json2T<SubsUserInfo>();
        if (answer) Take(answer->newest_subscribe_history);
      });
}

void AllSubsUserInfo::Take(std::vector<SubsUserInfo::NewestSubscribeHistory> entries) {
  // Keeps each entry's place in the server's list, which the shuffle below would otherwise lose.
  for (size_t i = 0; i < entries.size(); ++i) entries[i].sort = static_cast<int>(i);
  static std::mt19937 rng{std::random_device{}()};
  // A Fisher-Yates shuffle: each step swaps the last open place with a random one at or before it,
  // so all orders are equally likely. Three entries take two swaps; with none or one the loop
  // doesn't run, and i - 1 can't wrap.
  for (size_t i = entries.size(); i > 1; --i) {
    std::uniform_int_distribution<size_t> pick(0, i - 1);
    std::swap(entries[i - 1], entries[pick(rng)]);
  }
  mNewest_Subscribe_History = std::move(entries);
  if (mNewest_Subscribe_History.empty()) {
    mItemParent.SetActive(false);
    return;
  }
  mItemParent.SetActive(true);
  subsIndex = 0;
  Run(GetConfigMsg());
}

void AllSubsUserInfo::SetItemPos(float x) { mItem.PlaceTopLeft(x, startY); }

void AllSubsUserInfo::ReSetPos() { SetItemPos(startX); }

void AllSubsUserInfo::Run(const std::string& tipMsg) {
  ReSetPos();
  // A tween left running would move the same line as the new one, and its end would advance the
  // index a second time.
  if (mTween) mTween.Kill();
  if (runItemTex) runItemTex.SetText(tipMsg);
  const std::string icon = GetConfigIcon();
  if (!icon.empty()) {
    // The callback holds a copy of the image element, not this, so a late download doesn't depend
    // on the ticker being alive. An invalid sprite leaves the picture unchanged.
    platform::Spawn(SpriteWWWUtil::GetWWWSprite(
        icon, [img = runItemImg](const platform::ui::Sprite& sp) mutable {
          if (sp.Valid() && img) img.SetSprite(sp);
        },
        icon, runItemImg));
  }
  std::weak_ptr<int> alive = life_;
  // The time is the same for every run whatever the text's length. Its end calls ContinueTween,
  // which calls Run again, and so the ticker loops until Dispose kills the tween.
  mTween = platform::ui::Tween::Float(startX, moveEndValue, kSlideSeconds, [this, alive](float x) {
             if (!alive.expired()) SetItemPos(x);
           })
               .SetEase(platform::ui::Ease::Linear)
               .SetTarget(mItem)
               .OnComplete([this, alive] {
                 if (!alive.expired()) ContinueTween();
               });
}

void AllSubsUserInfo::ContinueTween() {
  // Also keeps the modulo below from dividing by zero. Three entries run as 0, 1, 2, 0; a single
  // one repeats.
  if (mNewest_Subscribe_History.empty()) return;
  subsIndex = (subsIndex + 1) % static_cast<int>(mNewest_Subscribe_History.size());
  Run(GetConfigMsg());
}

// The ticker can be used again afterwards: the next GetServerData takes the new token. The old
// entries stay in the list until another answer replaces them.
void AllSubsUserInfo::Dispose() {
  if (mTween) mTween.Kill();
  mTween = {};
  ReSetPos();
  subsIndex = 0;
  // Answers still on their way belong to the showing that asked for them.
  life_ = std::make_shared<int>(0);
}

// ---- the screen

UserSubsView* UserSubsView::Open() { return g_open; }

void UserSubsView::InitChild() {
  const std::string info = "bg/Mid/ScrollViewRoot/Viewport/Content/UserInfo/HeadBg/";
  m_Icon_Image = platform::ui::ImageElement::Of(Util()->NodeAt(info + "Icon"));
  m_name_Text = platform::ui::TextElement::Of(Util()->NodeAt(info + "name"));
  m_info_Text = platform::ui::TextElement::Of(Util()->NodeAt(info + "info"));
  m_idTex_Text = platform::ui::TextElement::Of(Util()->NodeAt(info + "idTex"));
  m_suanli_Text = platform::ui::TextElement::Of(Util()->NodeAt(info + "suanli"));
  m_SubsBtn_Button = Util()->ButtonAt("bg/Bottom/SubsBtn");
  m_backBtn_Button = Util()->ButtonAt("bg/Top/titleBg/backBtn");
  m_notice = Util()->NodeAt("bg/Notice");
  m_noticeText = platform::ui::TextElement::Of(Util()->NodeAt("bg/Notice/Text"));
  m_noticeRetryButton = Util()->ButtonAt("bg/Notice/RetryBtn");
  const std::string content = "bg/Mid/ScrollViewRoot/Viewport/Content/";
  m_SubsItemParent =
      std::make_unique<SubsItemParent>(Util()->NodeAt(content + "SubsBtnParent/Scroll View/Viewport/Content"));
  mAllSubsUserInfo = std::make_unique<AllSubsUserInfo>(Util()->NodeAt(content + "SubsUserInfo"),
                                                       Util()->NodeAt(content + "SubsUserInfo/runItem"));
  // The button and status callbacks hold a handle instead of this, so a call after the view is
  // gone does nothing.
  auto self = SelfHandle<UserSubsView>();
  ExtendUtil::ButtonAction(m_SubsBtn_Button, [self] {
    if (UserSubsView* v = self.Get()) v->SubsFun();
  });
  ExtendUtil::ButtonAction(m_backBtn_Button, [self] {
    if (UserSubsView* v = self.Get()) v->BackFun();
  });
  ExtendUtil::ButtonAction(m_noticeRetryButton, [self] {
    UserSubsView* v = self.Get();
    if (!v) return;
    // Taken out before HideNotice, which clears m_noticeRetry. The action may itself put up a new
    // notice with its own retry, so it runs last.
    auto retry = std::move(v->m_noticeRetry);
    v->HideNotice();
    if (retry) retry();
  });
  RequestWeb::AddSubsStatusCallBack([self] {
    if (UserSubsView* v = self.Get()) v->RefreshUserInfo();
  });
}

void UserSubsView::Show(const std::any&) {
  g_open = this;
  FillPlans();
  mAllSubsUserInfo->GetServerData();
  RefreshUserInfo();
  // While the screen is open this action closes it; Hide puts secondEndAction back in its place.
  Global::firstendAction = [] { UIManager::Inst()->HideView(UserSubsViewExtend::PATH); };
}

// Rebuilds the list and the user's lines but doesn't ask for the ticker's entries again. The
// choice returns to the first plan.
void UserSubsView::RefreshData(const std::any&) {
  FillPlans();
  RefreshUserInfo();
}

void UserSubsView::FillPlans() {
  // Must come before NoPlans, or the notice put up for an empty list would be taken down again.
  HideNotice();
  m_SubsItemParent->HideAllItem();
  m_SubsItemParent->Init(GlobalRecords::subscribeConfig.cSubscribeConfig);
  if (m_SubsItemParent->subsItems.empty()) NoPlans();
}

void UserSubsView::NoPlans() {
  // Fetched again; the back action stays the one of the screen's opening.
  ShowNotice(kNoPlansText, [] { RequestWeb::RequestSubscribeConfig(RequestWeb::pageAction); });
}

// Leaves canClick and m_order alone: an order under way is not cancelled, and its cooldown runs on
// while the screen is hidden.
void UserSubsView::Hide(const std::any&) {
  // Cleared only if it still names this view, so a late Hide can't unregister another one that has
  // been shown since.
  if (g_open == this) g_open = nullptr;
  m_SubsItemParent->HideAllItem();
  mAllSubsUserInfo->Dispose();
  HideNotice();
  Global::firstendAction = Global::secondEndAction;
}

void UserSubsView::BackFun() { UIManager::Inst()->HideView(UserSubsViewExtend::PATH); }

void UserSubsView::ShowNotice(const std::string& text, std::function<void()> retry) {
  m_noticeRetry = std::move(retry);
  if (m_noticeText) m_noticeText.SetText(text);
  m_notice.SetActive(true);
}

void UserSubsView::HideNotice() {
  m_noticeRetry = nullptr;
  m_notice.SetActive(false);
}

// Two separate locks: the cooldown after an order, and a confirmation being asked for. A payment
// that is pending but not being asked about leaves the button usable, so that a tap can reach
// AskAgain in SubsFun.
void UserSubsView::RefreshPayButton() { m_SubsBtn_Button.SetInteractable(canClick && !PayConfirm::Inst()->Asking()); }

void UserSubsView::RefreshUserInfo() {
  const auto& user = GlobalRecords::userData.sUserData;
  // Without user data the screen shows a guest with an empty ID, and a member's end day comes from
  // CheckChatMgr instead.
  const bool bound = user && user->bind_weixin == 1;
  if (bound && !WXLoginInfoBD::WxHeadImgurl().empty() && m_Icon_Image) {
    auto self = SelfHandle<UserSubsView>();
    platform::Spawn(SpriteWWWUtil::GetWWWSprite(
        "userinfoIcon",
        [self](const platform::ui::Sprite& sp) {
          if (UserSubsView* v = self.Get(); v && sp.Valid()) v->m_Icon_Image.SetSprite(sp);
        },
        WXLoginInfoBD::WxHeadImgurl(), m_Icon_Image));
  }
  if (m_name_Text) m_name_Text.SetText(bound ? WXLoginInfoBD::NickName() : std::string("游客"));
  const bool member = CheckChatMgr::user_type != 0;
  if (m_suanli_Text) m_suanli_Text.SetText(CheckChatMgr::ComputeValueText());
  if (m_idTex_Text) m_idTex_Text.SetText("ID:" + (user ? user->userid : std::string()));
  std::string line = member ? "会员时间:" + (user ? user->subscribe_end_day : CheckChatMgr::subscribe_end_day)
                            : std::string("您暂时还不是会员");
  // A paid order the server has not confirmed yet: the user has paid, so say so.
  const PayConfirm* confirm = PayConfirm::Inst();
  if (confirm->Pending()) line = confirm->Asking() ? kConfirmingText : kUnconfirmedText;
  if (m_info_Text) m_info_Text.SetText(line);
  // The button depends on PayConfirm as well, so each refresh of the user's lines must bring it up
  // to date.
  RefreshPayButton();
}

// Static, as it is handed to the sign-in view as a plain callback. The membership screen may be
// closed by the time it runs, hence the check.
void UserSubsView::BindWXCallBack() {
  Notices::ShowTip("微信绑定成功", kTipSeconds);
  if (UserSubsView* v = Open()) v->RefreshUserInfo();
}

void UserSubsView::BindThenPay() {
  BindWXCallBack();
  // The tap that asked for the bind was a tap on the pay button: the payment goes on.
  if (UserSubsView* v = Open()) v->SubsFun();
}

// The order of the checks matters: no sign-in without a plan, no new order while a payment is
// pending, and only then the cooldown. After a bind it runs again from the top, so the plan and
// the bind are read afresh.
void UserSubsView::SubsFun() {
  std::string type, id;
  m_SubsItemParent->GetSubType(type, id);
  if (id.empty()) {
    // Nothing to buy: no sign-in asked for, no order.
    NoPlans();
    return;
  }
  const auto& user = GlobalRecords::userData.sUserData;
  if (!user || user->bind_weixin == 0) {
    Notices::ShowView(WXLoginViewExtend::PATH, std::function<void()>(&UserSubsView::BindThenPay));
    return;
  }
  if (PayConfirm::Inst()->Pending()) {
    // One payment at a time: a new order now could charge the user twice.
    Notices::ShowTip(PayConfirm::kPendingTip, kTipSeconds);
    PayConfirm::Inst()->AskAgain();
    RefreshUserInfo();
    return;
  }
  // A tap during the cooldown also leaves the button off; RefreshPayButton turns it on again when
  // the cooldown ends.
  m_SubsBtn_Button.SetInteractable(false);
  if (!canClick) {
    Notices::ShowTip("请勿点击过快", kTipSeconds);
    return;
  }
  HideNotice();
  // Stored before the body is built, since Subscribe() is passed no plan.
  PayManager::Inst()->SetCurrent_subscribe_id(id);
  canClick = false;
  // The new number ties this cooldown to this order. It starts with the order and doesn't wait for
  // the answer.
  platform::Spawn(Cooldown(SelfHandle<UserSubsView>(), ++m_order));
  platform::net::Form form;
  try {
    form = WWWFormUtil::CustomData(SerParaAppend::Subscribe());
  } catch (const std::exception& e) {
    Log::E("membership: the order body could not be made: {0}", e.what());
    OrderFailed();
    return;
  }
  auto self = SelfHandle<UserSubsView>();
  HttpManager::Inst()->GetServerDataWithForm<SubsDataSer>(
      SAccount::UserSubs(), std::move(form),
      [self](HttpCallBackArgs* args) {
        if (UserSubsView* v = self.Get()) v->SubsCallBackFun(args);
      },
      false,
      [self](HttpCallBackArgs*) {
        if (UserSubsView* v = self.Get()) v->OrderFailed();
      });
}

// The view is looked up after the wait because it may be destroyed meanwhile. The number stops an
// old cooldown from ending a newer guard: order 1 fails and m_order becomes 2, a retry makes it 3,
// and the first cooldown wakes with 1 and leaves the lock alone.
platform::Task<> UserSubsView::Cooldown(platform::Handle<UserSubsView> self, int order) {
  co_await platform::WaitRealSeconds(kCooldownSeconds);
  UserSubsView* v = self.Get();
  if (!v || v->m_order != order) co_return;
  v->canClick = true;
  v->RefreshPayButton();
}

void UserSubsView::OrderFailed() {
  // No order was made: the guard is over, and the user may try again at once.
  ++m_order;
  canClick = true;
  RefreshPayButton();
  auto self = SelfHandle<UserSubsView>();
  ShowNotice(kOrderFailedText, [self] {
    if (UserSubsView* v = self.Get()) v->SubsFun();
  });
}

void UserSubsView::SubsCallBackFun(HttpCallBackArgs* args) {
  // Missing arguments, either error flag and an unreadable body all end as a null order, and so as
  // OrderFailed.
  auto order = args && !args->HasError && !args->HasDataError ? args->Json2T<SubsDataSer>() : nullptr;
  if (!order) return OrderFailed();
  // Stored before the checks that follow, so the store names this order even when it can't be
  // paid, and before WXPay, whose result may lead to a close request.
  PayManager::Inst()->SetWX_out_trade_no(order->out_trade_no);
  if (order->prepay_id.empty()) return OrderFailed();
  // On true nothing more happens here: the cooldown frees the button and the outcome comes to
  // ReceivePayResult.
  if (!PayManager::Inst()->WXPay(order->prepay_id, order->client_sign, order->timestamp, order->out_trade_no))
    OrderFailed();
}

// Static, because the result may arrive while the screen is closed. Only the button refresh needs
// the view; the confirmation, the close request and the tip go ahead without it.
void UserSubsView::ReceivePayResult(const std::string& code) {
  if (code == "0") {
    // Paid: the screen says so and stays locked until the server confirms the order.
    PayConfirm::Inst()->Start();
    return;
  }
  if (UserSubsView* v = Open()) v->RefreshPayButton();
  // isA is cleared when the close request's callback runs, not at once.
  RequestWeb::RequestSubscribeClose([](HttpCallBackArgs*) { Global::isA = false; });
  Notices::ShowTip(code == "-2" ? "您已取消此次微信订单支付。" : "微信支付失败，请您排查问题后重试。", kTipSeconds);
}

}  // namespace ZarnGame::UI
