/*
 * Turns a pop-up's button data into visible buttons. GeneratorAllBtn takes an idle object from the
 * pool for each entry, ties the entry to its parts and lets BindButtonFunction choose label, image
 * and click by type. The pool is static and can outlive a generator, so the click actions that
 * need the generator hold a weak reference and check it at the press. RemoveBtnListener makes the
 * pooled objects idle again.
 */
#include "popups/GeneratorBtns.h"

#include <algorithm>
#include <utility>

#include "app/GameManager.h"
#include "app/Notices.h"
#include "popups/PopUpWin.h"
#include "popups/SystemBrowser.h"
#include "support/LoadManager.h"
#include "support/Log.h"

namespace ZarnGame::PopUp {

using platform::ui::Node;

void GeneratorBtns::GeneratorAllBtn(const Node& btnItem, const Node& parent) {
  for (size_t i = 0; i < m_buttonsDatas.size(); ++i) {
    ButtonsData& data = *m_buttonsDatas[i];
    Node item = GetButtonItem(btnItem, parent);
    if (!item) continue;
    item.SetName("Btn" + std::to_string(i));
    data.button = platform::ui::Button::Of(item);
    data.buttonText = platform::ui::TextElement::Of(item.Find("BtnText"));
    data.buttonImage = platform::ui::ImageElement::Of(item.Find("BtnImage"));
    const bool shown = BindButtonFunction(data);
    // Becoming active is what takes the object out of the idle set. A refused entry leaves it
    // inactive, so the next entry may get the same object: with a hidden first and a shown second
    // entry, one object can end up as Btn1.
    item.SetActive(shown);
    if (!shown) item.SetName(kIdleName);
  }
}

Node GeneratorBtns::GetButtonItem(const Node& btnItem, const Node& parent) {
  std::erase_if(m_Buttons, [](const Node& n) { return !n.Valid(); });
  // Inactive means idle, but only an object already under this parent will do, since the pool does
  // not move objects between parents.
  for (const Node& n : m_Buttons)
    if (!n.ActiveSelf() && n.Parent() == parent) return n;
  auto file = LoadManager::Inst()->LoadTemplate(kButtonTemplate);
  if (!file) {
    Log::E("pop-up: the button template {0} is missing", kButtonTemplate);
    return {};
  }
  Node copy = Node::Instantiate(*file, parent);
  if (!copy) return {};
  copy.SetActive(false);
  m_Buttons.push_back(copy);
  return copy;
}

bool GeneratorBtns::BindButtonFunction(ButtonsData& data) {
  if (!data.show) {
    data.ClearClickListener();
    if (data.buttonText) data.buttonText.SetText("");
    return false;
  }
  if (data.type == PopUpConstDataType::ExitBtn) {
    data.AddClickListener(
        [self = std::weak_ptr<GeneratorBtns*>(_self)] {
          // The lock fails once the generator is gone; the quit request goes ahead either way.
          if (auto g = self.lock(); g && (*g)->m_exitCallBack) (*g)->m_exitCallBack();
          GameManager::Inst()->QuitApplicationGame();
        },
        data.content, kPlainSprite);
  } else if (data.type == PopUpConstDataType::GameBtn) {
    data.AddClickListener(
        [self = std::weak_ptr<GeneratorBtns*>(_self)] {
          // Taken out first: the action may show a pop-up again.
          std::function<void()> goOn;
          // Exchanging with nullptr also keeps a second press from running the same action again.
          if (auto g = self.lock()) goOn = std::exchange((*g)->m_goonCallBack, nullptr);
          if (goOn) goOn();
          PopUpWin::HidePopUpView();
        },
        data.content, kPlainSprite);
  } else if (data.type == PopUpConstDataType::UrlBtn) {
    auto parts = HyperLinkMgr::SplitHyperLink(data.content);
    // Without the separator the whole content is the address when it is one (a button too
    // narrow for it says what it opens), else the label.
    std::string url, label;
    if (parts) {
      url = parts->url;
      label = parts->label;
    } else if (data.content.find("http") != std::string::npos) {
      url = data.content;
      label = kBareLinkLabel;
    } else {
      label = data.content;
    }
    data.AddClickListener([url] { OpenInBrowser(url); }, label, kPlainSprite);
  } else if (data.type == PopUpConstDataType::SubscribeBtn) {
    data.AddClickListener(
        [] {
          PopUpWin::HidePopUpView();
          Notices::Announce(MembershipScreenRequested{}, "membership screen");
        },
        "", kSubscribeSprite);
  } else if (data.type == PopUpConstDataType::RewardBtn) {
    data.AddClickListener(
        [] {
          // The pop-up stays open at the press; ADCallBack, handed along here, closes it.
          Notices::Announce(RewardPlayRequested{kRewardEvent, &GeneratorBtns::ADCallBack}, "rewarded play");
        },
        "", kRewardSprite);
  } else {
    data.NoBtnType();
    return false;
  }
  return true;
}

void GeneratorBtns::RemoveBtnListener() {
  std::erase_if(m_Buttons, [](const Node& n) { return !n.Valid(); });
  // The pool is shared, so this clears the buttons of every pop-up, whatever their parent.
  for (const Node& n : m_Buttons) {
    platform::ui::Button::Of(n).RemoveAllClicks();
    n.SetActive(false);
    n.SetName(kIdleName);
  }
}

void GeneratorBtns::ADCallBack(const RewardVideoCheckBack*) { PopUpWin::HidePopUpView(); }

}  // namespace ZarnGame::PopUp
