#pragma once
// Makes a pop-up's buttons from a shared pool of button objects (copies of the view's
// template button, made when the pool has no idle one) and gives each its behaviour by
// type. The made buttons are named Btn0, Btn1, … in their order; idle ones "idleBtn".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Node.h"
#include "popups/ButtonsData.h"

class RewardVideoCheckBack;

namespace ZarnGame::PopUp {

class GeneratorBtns {
 public:
  // The template file of the button copies.
  static inline const std::string kButtonTemplate = "UI/Items/PopUpBtn";
  static inline const std::string kIdleName = "idleBtn";
  // The images of the button types.
  static inline const std::string kPlainSprite = "Sprite/popwin/TYAN";
  static inline const std::string kSubscribeSprite = "Sprite/popwin/LJDY";
  static inline const std::string kRewardSprite = "Sprite/popwin/GKGG";
  // The label of a link button whose content is only its address.
  static inline const std::string kBareLinkLabel = "打开链接";
  // The event a reward button's play is claimed under.
  static inline const std::string kRewardEvent = "UIRewardVideo";

  std::vector<std::shared_ptr<ButtonsData>> m_buttonsDatas;
  // The pool, shared by every pop-up; it only grows.
  static inline std::vector<platform::ui::Node> m_Buttons;
  // Run first when an exit / goto button is pressed (read at the press, so they may be
  // set after the buttons were made).
  std::function<void()> m_exitCallBack;
  std::function<void()> m_goonCallBack;

  GeneratorBtns() = default;
  GeneratorBtns(const GeneratorBtns&) = delete;
  GeneratorBtns& operator=(const GeneratorBtns&) = delete;

  // Takes a button for every data in order, binds it and shows it when binding succeeded.
  void GeneratorAllBtn(const platform::ui::Node& btnItem, const platform::ui::Node& parent);
  // The first idle pooled button under parent, or a new copy placed there and pooled.
  platform::ui::Node GetButtonItem(const platform::ui::Node& btnItem, const platform::ui::Node& parent);
  // The button's label, image and click by its type; false (and the button emptied) for a
  // button not to show: `show` false or an unknown type.
  bool BindButtonFunction(ButtonsData& buttonsData);
  // Every pooled button without its action, hidden and idle.
  static void RemoveBtnListener();
  // The reward of a reward button's play arrived: the pop-up closes.
  static void ADCallBack(const RewardVideoCheckBack* answer);

  // Tests: forget the pool (its objects go with the scene).
  static void ResetPool() { m_Buttons.clear(); }

 private:
  // The buttons' actions reach this generator only while it lives.
  std::shared_ptr<GeneratorBtns*> _self = std::make_shared<GeneratorBtns*>(this);
};

}  // namespace ZarnGame::PopUp
