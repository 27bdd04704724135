#pragma once
// The membership screen: the user's state, the server's plans (one selected), the ticker of
// recent subscribers and the pay button. Paying without a bound WeChat opens the WeChat
// sign-in first; then the order is created at the server, handed to WeChat Pay, and the
// result either confirms the membership (the subscription query) or closes the order.
#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/HttpCallBackArgs.h"
#include "net/ServerSheets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class SubsItemParent;

// One plan entry (a toggle with five texts).
class SubsItem {
 public:
  static constexpr const char* kGold = "#ffe04f";
  platform::ui::Node node;
  SubsData mSubsData;
  bool initialised = false;

  void Init(const SubsData& subsData, SubsItemParent* parent, const platform::ui::Node& entry);
  void Refresh(const SubsData& subsData, SubsItemParent* parent);
  void OnValueChange(bool on);
  // The colours of a selected or an unselected entry.
  void Paint(bool on);
  // "￥" + hundredths ÷ 100 in its shortest form (9900 → ￥99, 1990 → ￥19.9, absent → ￥0).
  static std::string Price(const nlohmann::json& hundredths);

 private:
  SubsItemParent* mSubsItemParent = nullptr;
  platform::ui::TextElement type_, real_, coin_, coinDes_, des_;
};

// The plan entries, one of them always chosen (a toggle group that cannot be switched off):
// the highlighted entry is the plan that is ordered.
class SubsItemParent {
 public:
  std::vector<SubsData> subsDatas;
  std::vector<std::shared_ptr<SubsItem>> subsItems;
  std::deque<std::shared_ptr<SubsItem>> hideItem;
  platform::ui::Node subsItem;  // the template, kept hidden
  platform::ui::Node content;
  std::string selectSubsType, selectID;
  int created = 0;  // entries made from the template so far (reuse is counted against it)
  platform::ui::ToggleGroup m_group;

  explicit SubsItemParent(const platform::ui::Node& listContent);
  void Init(const std::vector<SubsData>& plans);
  // The type and id of the highlighted plan; empty with no plan shown.
  void GetSubType(std::string& type, std::string& id) const;
  // The name of a plan's entry under the list content: "subsItem_" + its id.
  static std::string EntryName(const SubsData& plan);
  void SetSubsType(const std::string& type, const std::string& id);
  void HideAllItem();
};

// The one-line ticker of recent subscriptions.
class AllSubsUserInfo {
 public:
  static constexpr double kSlideSeconds = 12;
  AllSubsUserInfo(const platform::ui::Node& area, const platform::ui::Node& line);
  void GetServerData();
  void Dispose();
  // "{0} 于{1}开通{2}" of the current entry.
  std::string GetConfigMsg() const;
  std::string GetConfigIcon() const;
  // How long ago a stamp was, from now: "3天前", "1小时前", "5分钟前", "30秒前", "刚刚".
  static std::string Ago(int64_t stampSeconds, int64_t nowSeconds);
  void Run(const std::string& tipMsg);
  void ContinueTween();
  void ReSetPos();
  void SetItemPos(float x);

  std::vector<SubsUserInfo::NewestSubscribeHistory> mNewest_Subscribe_History;
  int subsIndex = 0;
  float startX = 0, startY = 0, moveEndValue = 0;
  platform::ui::Node mItemParent, mItem;
  platform::ui::TextElement runItemTex;
  platform::ui::ImageElement runItemImg;

 private:
  void Take(std::vector<SubsUserInfo::NewestSubscribeHistory> entries);
  platform::ui::Tween mTween;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class UserSubsView : public ViewBase {
 public:
  static constexpr float kCooldownSeconds = 3;
  bool canClick = true;
  std::unique_ptr<SubsItemParent> m_SubsItemParent;
  std::unique_ptr<AllSubsUserInfo> mAllSubsUserInfo;

  platform::ui::ImageElement m_Icon_Image;
  platform::ui::TextElement m_name_Text, m_info_Text, m_idTex_Text, m_suanli_Text;
  platform::ui::Button m_SubsBtn_Button, m_backBtn_Button;
  // Why nothing can be bought now, with its retry.
  platform::ui::Node m_notice;
  platform::ui::TextElement m_noticeText;
  platform::ui::Button m_noticeRetryButton;
  static constexpr const char* kNoPlansText = "暂无可开通的会员套餐，请稍后重试";
  static constexpr const char* kOrderFailedText = "下单失败，请检查网络后重试";
  static constexpr const char* kConfirmingText = "支付确认中…";
  static constexpr const char* kUnconfirmedText = "支付结果待确认";

  void RefreshUserInfo();
  // The pay button: locked while an order's payment is being confirmed, and during the
  // guard after a tap.
  void RefreshPayButton();
  void ShowNotice(const std::string& text, std::function<void()> retry);
  void HideNotice();
  void SubsFun();
  void BackFun();
  static void BindWXCallBack();
  // After the bind that the pay button asked for: BindWXCallBack, then the payment.
  static void BindThenPay();
  void SubsCallBackFun(HttpCallBackArgs* args);
  // The native layer's pay result ("ReceiveAuthorizeMsgPay").
  static void ReceivePayResult(const std::string& code);
  // The open screen, if any.
  static UserSubsView* Open();

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  // The plan list again (a retried fetch) while the screen is open.
  void RefreshData(const std::any& data) override;
  void Hide(const std::any& data) override;

 private:
  static platform::Task<> Cooldown(platform::Handle<UserSubsView> self, int order);
  void FillPlans();
  void NoPlans();
  void OrderFailed();
  std::function<void()> m_noticeRetry;
  int m_order = 0;  // the taps that asked for an order; a guard belongs to its own
};

}  // namespace ZarnGame::UI
