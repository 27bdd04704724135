#pragma once
// The membership screen: the user's state, the server's plans (one selected), the ticker of
// recent subscribers and the pay button. Paying without a bound WeChat opens the WeChat
// sign-in first; then the order is created at the server, handed to WeChat Pay, and the
// result either confirms the membership (the subscription query) or closes the order.
#include <any>
#include <deque>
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

class SubsItemParent {
 public:
  std::vector<SubsData> subsDatas;
  std::vector<std::shared_ptr<SubsItem>> subsItems;
  std::deque<std::shared_ptr<SubsItem>> hideItem;
  platform::ui::Node subsItem;  // the template, kept hidden
  platform::ui::Node content;
  std::string selectSubsType, selectID;
  int created = 0;  // entries made from the template so far (reuse is counted against it)

  explicit SubsItemParent(const platform::ui::Node& listContent);
  void Init(const std::vector<SubsData>& plans);
  void GetSubType(std::string& type, std::string& id) const;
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

  void RefreshUserInfo();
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
  void Hide(const std::any& data) override;

 private:
  static platform::Task<> Cooldown(platform::Handle<UserSubsView> self);
  static platform::Task<> QueryLater();
};

}  // namespace ZarnGame::UI
