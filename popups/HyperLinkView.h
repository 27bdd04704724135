#pragma once
// A small rich-text list inside a pop-up: plain texts, underlined links in the link colour
// that open the device's browser, and web images, top to bottom. The list scrolls (with
// its scrollbar) when taller than ContentSize_Y and is centred when shorter. With the
// template's `fitHeight` the area itself shrinks to a shorter list, so a short notice
// makes a short card.
//
// Elements below the view: "ScrollView" (a scroll area; its "Scrollbar" is optional),
// "ScrollView/Viewport", "ScrollView/Viewport/Content", and the entry template
// "ScrollView/Viewport/Content/Item" (kept hidden; entries are instances of
// UI/Items/HyperLinkItem made beside it).
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Task.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollArea.h"
#include "platform/ui/Text.h"
#include "popups/PopUpData.h"

namespace ZarnGame::PopUp {

// Underlines of a link text: drawn by the text layout itself, one per laid-out line, in
// the text's colour.
class MultipleLink {
 public:
  explicit MultipleLink(platform::ui::TextElement text = {}) : _text(std::move(text)) {}
  void Open();
  void Close();
  bool IsOpen() const { return _open; }

 private:
  platform::ui::TextElement _text;
  bool _open = false;
};

// One entry of the list.
class HyperLinkItem : public platform::Component {
 public:
  static inline const std::string kTemplate = "UI/Items/HyperLinkItem";
  // Extra height of a link's text area (room for the underline).
  static constexpr float kLinkExtraHeight = 5;

  bool screenWidth = true;
  platform::ui::Color m_NewDefaultColor{0.29f, 0.33f, 0.45f, 1};
  platform::ui::Color m_HyperColor = platform::ui::Appearance::Colour("link");  // the theme in use
  float m_RectContentWidth = 0;
  int m_Index = 0;
  std::string m_Content;
  float textHeight = 0;
  HyperLinkData data;

  // Finds the parts; the content width is the width the entry fills.
  void Setup(float contentWidth);
  void SetItemData(HyperLinkData hyperLinkData, int index);
  // The entry's height as laid out now.
  float Height() const;
  platform::ui::Button Button() const { return _button; }
  platform::ui::TextElement TextPart() const { return _text; }
  platform::ui::ImageElement ImagePart() const { return _image; }
  const MultipleLink& Underline() const { return _underline; }

 private:
  void SizeToText(float extra);
  static platform::Task<> LoadImage(platform::Handle<HyperLinkItem> self, std::string url, int index);

  platform::ui::Button _button;
  platform::ui::TextElement _text;
  platform::ui::ImageElement _image;
  MultipleLink _underline;
  int _clickId = -1;
  float _imageHeight = 0;
};

class HyperLinkView;

// The entry objects of a view, reused by every list it shows.
class HyperLinkViewMgr {
 public:
  int totalCount = 0;
  std::vector<HyperLinkData> m_HyperLinkDatas;
  std::vector<platform::Handle<HyperLinkItem>> m_hyperLinkItems;
  platform::ui::Node m_Template;
  platform::ui::Node m_TransContent;
  bool Init = false;

  void Show(const std::vector<HyperLinkData>& entries, float contentWidth);
  std::vector<HyperLinkItem*> Items() const;
};

class HyperLinkView : public platform::Component {
 public:
  // The content height above which the list scrolls.
  float ContentSize_Y = 800;
  bool m_Init = false;
  HyperLinkViewMgr m_Mgr;

  // Attaches the view to its node (made on first use).
  static HyperLinkView* Of(const platform::ui::Node& node);

  // Shows the entries; an empty list changes nothing.
  void DORefreshMsg(const std::vector<HyperLinkData>& hyperLinkDatas);
  // Hides every entry, and the view itself when asked.
  void HideView(bool hideSelf);
  // Places the entries top to bottom and decides between scrolling and centring.
  void Relayout();

  bool Scrolls() const { return _scrolls; }
  float ContentHeight() const { return _contentHeight; }
  platform::ui::ScrollArea Scroll() const { return _scroll; }

 private:
  bool FindParts();
  static platform::Task<> RelayoutLater(platform::Handle<HyperLinkView> self);

  platform::ui::ScrollArea _scroll;
  platform::ui::Node _scrollbar;
  bool _fitHeight = false;
  bool _scrolls = false;
  float _contentHeight = 0;
};

}  // namespace ZarnGame::PopUp
