/*
 * Sets up and drives the grey cooldown look of a button. SetGrey comes first: it picks the mode
 * from the game configuration and prepares either two overlay images or a material value on the
 * button's own images. SetGreyMaterial then applies the progress and countdown text on each call,
 * or clears them when the cooldown is over.
 */
#include "ui/ButtonGrey.h"

#include <algorithm>
#include <functional>

#include "app/Global.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "support/TextFormat.h"
#include "ui/DOScaleText.h"

namespace ZarnGame::UI {
namespace {
// Visits a node before its children, so the button's own image, if it has one, is first in the
// list.
void CollectImages(const platform::ui::Node& n, std::vector<platform::ui::ImageElement>& out) {
  if (auto img = platform::ui::ImageElement::Of(n)) out.push_back(img);
  for (const auto& c : n.Children()) CollectImages(c, out);
}

platform::ui::ImageElement Overlay(const platform::ui::Node& parent, const std::string& name, const platform::ui::Sprite& sprite) {
  platform::ui::Node n = platform::ui::Node::Create(parent, name, platform::ui::NodeKind::Image);
  // Anchors at opposite corners with a zero size delta make the overlay fill its parent and follow
  // its size.
  n.SetAnchors({0, 0}, {1, 1});
  n.SetPivot({0.5f, 0.5f});
  n.SetSizeDelta({0, 0});
  n.SetAnchoredPosition({0, 0});
  auto img = platform::ui::ImageElement::Of(n);
  img.SetSprite(sprite);
  return img;
}
}  // namespace

void ButtonGrey::SetGrey(const platform::ui::Button& button, const platform::ui::TextElement& text) {
  m_Button = button;
  m_Text = text;
  if (m_Text) {
    platform::GameObject* o = m_Text.node().Object();
    if (o) {
      scaleText = o->GetComponent<DOScaleText>();
      if (!scaleText) scaleText = o->AddComponent<DOScaleText>();
    }
  }
  _mode = Global::local_gameConfig.greyType;
  // The images are prepared once; a later call stops here, having updated only the button, text
  // and mode.
  if (!images.empty() || greyMaterial) return;
  // Runs before the overlays are created, so they do not end up in the list.
  CollectImages(button.node(), images);
  if (_mode == GreyType::ImageFilled) {
    platform::ui::Sprite sprite = images.empty() ? platform::ui::Sprite() : images.front().GetSprite();
    m_ImageMaskBG = Overlay(button.node(), "maskBG", sprite);
    m_ImageMask = Overlay(m_ImageMaskBG.node(), "mask", sprite);
    if (auto c = platform::ui::Color::FromHex("#9F9F9F")) m_ImageMask.SetColor(*c);
    else Log::E("*********** 颜色无法正确识别 ***********");
    m_ImageMask.SetType(platform::ui::ImageType::Filled);
    m_ImageMask.SetFillMethod(platform::ui::FillMethod::Vertical);
    m_ImageMask.SetFillOrigin(platform::ui::FillOrigin::LeftOrBottom);
    m_ImageMask.SetFillAmount(0);
    // Puts the text last among its siblings so that an overlay added beside it does not cover it.
    if (m_Text) m_Text.node().SetAsLastSibling();
    m_ImageMaskBG.node().SetActive(false);
  } else {
    // The grey material: each image draws with its own value of it.
    LoadManager::Inst()->Load("Materials/grey", ResourceKind::Text);
    // Zero is the normal look, the same value that ends a cooldown.
    for (auto& img : images) img.SetMaterialValue(0);
    greyMaterial = true;
  }
}

void ButtonGrey::SetGreyMaterial(float value, float currentTime, bool isOver) {
  auto showOverlay = [this](bool on) {
    if (m_Text) m_Text.node().SetActive(on);
    if (m_ImageMaskBG) m_ImageMaskBG.node().SetActive(on);
  };
  if (isOver) {
    if (_mode == GreyType::ImageFilled) {
      if (m_ImageMask) m_ImageMask.SetFillAmount(0);
    } else {
      for (auto& img : images) img.SetMaterialValue(0);
    }
    showOverlay(false);
    return;
  }
  // Material mode adds 0.3 and caps the sum at 1: 0.5 gives 0.8, and 0.9 gives 1.2, cut to 1. The
  // filled mask uses the value itself under the same cap.
  float v = _mode == GreyType::Material ? value + 0.3f : value;
  v = std::min(v, 1.f);
  if (_mode == GreyType::ImageFilled) {
    if (m_ImageMask) m_ImageMask.SetFillAmount(v);
    if (scaleText) scaleText->DoScale();
  } else {
    for (auto& img : images) img.SetMaterialValue(v);
  }
  if (m_Text) m_Text.SetText(Format("{0}秒", currentTime));
  showOverlay(true);
}

}  // namespace ZarnGame::UI
