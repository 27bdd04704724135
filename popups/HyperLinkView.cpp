/*
 * Turns a pop-up's content entries into a column of visible objects. DORefreshMsg finds the child
 * nodes, has HyperLinkViewMgr::Show expand the entries and fill one HyperLinkItem for each, and
 * then stacks them in Relayout. Entry objects are kept and refilled by the next list, so
 * SetItemData has to undo whatever the previous content left behind. Heights can change after the
 * first layout, when an image arrives or a text settles, and both paths lead back to Relayout. The
 * asynchronous steps hold handles instead of pointers, because the objects can be gone when they
 * resume.
 */
#include "popups/HyperLinkView.h"

#include <algorithm>

#include "chat/SpriteWWWUtil.h"
#include "platform/core/Awaitables.h"
#include "popups/SystemBrowser.h"
#include "support/AudioManager.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "support/Settings.h"

namespace ZarnGame::PopUp {

using platform::ui::Node;

namespace {
// A height the layout grows from (the entry, its button and its text start this high).
constexpr float kStartHeight = 3;
}  // namespace

// ---------------------------------------------------------------- underline

void MultipleLink::Open() {
  _open = true;
  if (_text) _text.node().SetProperty("font.underline", true);
}

void MultipleLink::Close() {
  _open = false;
  if (_text) _text.node().SetProperty("font.underline", false);
}

// ---------------------------------------------------------------- one entry

void HyperLinkItem::Setup(float contentWidth) {
  Node root = Node::Of(gameObject());
  _button = platform::ui::Button::Of(root.Find("NewText"));
  _text = platform::ui::TextElement::Of(root.Find("NewText/Text"));
  _image = platform::ui::ImageElement::Of(root.Find("NewText/Image"));
  _underline = MultipleLink(_text);
  if (auto sw = root.BoolProperty("screenWidth")) screenWidth = *sw;
  // The template's own colour is kept as the plain text colour, read before SetItemData can paint
  // the text as a link.
  if (_text) m_NewDefaultColor = _text.GetColor();
  m_RectContentWidth = contentWidth;
}

// An entry object may have shown something else before, so each branch below sets visibility,
// underline and, where text shows, colour and font style again.
void HyperLinkItem::SetItemData(HyperLinkData hyperLinkData, int index) {
  data = std::move(hyperLinkData);
  m_Index = index;
  Node root = Node::Of(gameObject());
  if (screenWidth) {
    root.SetSize({m_RectContentWidth, kStartHeight});
    if (_button) _button.node().SetSize({m_RectContentWidth, kStartHeight});
    if (_text) _text.node().SetSize({m_RectContentWidth, kStartHeight});
  }
  // Without removing the former click, a reused link entry would open its old address as well as
  // the new one.
  if (_clickId >= 0 && _button) _button.RemoveClick(_clickId);
  _clickId = -1;
  if (_button) _button.SetInteractable(false);

  switch (data.linkType) {
    case LinkType::HyperLink: {
      auto parts = HyperLinkMgr::SplitHyperLink(data.msgTex);
      const std::string label = parts ? parts->label : data.msgTex;
      // With no "###" the whole text serves as both label and address; "Rules###" plus an address
      // shows just "Rules".
      data.url = parts ? parts->url : data.msgTex;
      m_Content = label;
      if (_text) {
        _text.node().SetActive(true);
        _text.SetText(label);
        _text.SetColor(m_HyperColor);
        _text.node().SetProperty("font.bold", true);
        _text.node().SetProperty("font.italic", true);
      }
      _underline.Open();
      if (_image) _image.node().SetActive(false);
      if (_button) {
        _button.SetInteractable(true);
        _clickId = _button.AddClick([url = data.url] {
          AudioManager::Inst()->Play(UIAduio::UI_BtnClick, false);
          OpenInBrowser(url);
        });
      }
      // Measured after the text, bold and italic are set, since these can change the preferred
      // height.
      SizeToText(kLinkExtraHeight);
      break;
    }
    case LinkType::Image: {
      if (_text) _text.node().SetActive(false);
      _underline.Close();
      // A picture takes no room until LoadImage has its size, so an earlier image's height must
      // not linger here.
      _imageHeight = 0;
      if (_image) {
        _image.node().SetActive(true);
        // The pop-up images come from one asset address when the settings name it.
        const std::string url = Settings::Text("/popup_image_url", data.msgTex);
        m_Content = url;
        platform::Spawn(LoadImage(SelfHandle<HyperLinkItem>(), url, index));
      }
      break;
    }
    default: {
      m_Content = data.msgTex;
      if (_text) {
        _text.node().SetActive(true);
        _text.SetText(data.msgTex);
        _text.SetColor(m_NewDefaultColor);
        _text.node().SetProperty("font.bold", false);
        _text.node().SetProperty("font.italic", false);
      }
      _underline.Close();
      if (_image) _image.node().SetActive(false);
      SizeToText(0);
      break;
    }
  }
}

// The width is fixed first and the height then read from the text, so wrapping at that width
// counts: a preferred height of 40 gives a link 40 + 5 = 45. The entry and its button take the
// same size, so the click area matches the text.
void HyperLinkItem::SizeToText(float extra) {
  if (!_text) return;
  const float width = m_RectContentWidth > 0 ? m_RectContentWidth : _text.node().Size().x;
  _text.node().SetSize({width, kStartHeight});
  textHeight = _text.PreferredHeight() + extra;
  _text.node().SetSize({width, textHeight});
  Node root = Node::Of(gameObject());
  root.SetSize({width, textHeight});
  if (_button) _button.node().SetSize({width, textHeight});
}

float HyperLinkItem::Height() const {
  // textHeight may still hold the value of a text shown earlier in this object, so images answer
  // with their own height.
  if (data.linkType == LinkType::Image) return _imageHeight;
  return textHeight;
}

platform::Task<> HyperLinkItem::LoadImage(platform::Handle<HyperLinkItem> self, std::string url, int index) {
  co_await SpriteWWWUtil::GetWWWSprite(
      url + std::to_string(index),
      [self](const platform::ui::Sprite& sprite) {
        // The entry can be destroyed while the picture loads; the handle then yields null and the
        // result is dropped.
        HyperLinkItem* item = self.Get();
        if (!item || !item->_image || !sprite) return;
        item->_image.SetSprite(sprite);
        float w = static_cast<float>(sprite.Width()), h = static_cast<float>(sprite.Height());
        // Wider pictures shrink in proportion: 1200 x 600 in a width of 600 gives h = 600 * 600 /
        // 1200 = 300. The height is computed first because it needs the old w.
        if (item->m_RectContentWidth > 0 && w > item->m_RectContentWidth) {
          h = h * item->m_RectContentWidth / w;
          w = item->m_RectContentWidth;
        }
        item->_image.node().SetSize({w, h});
        item->_imageHeight = h;
        Node root = Node::Of(item->gameObject());
        root.SetSize({item->m_RectContentWidth > 0 ? item->m_RectContentWidth : w, h});
        if (item->_button) item->_button.node().SetSize(root.Size());
        // The list makes room for it.
        for (Node p = root.Parent(); p; p = p.Parent()) {
          platform::GameObject* o = p.ExistingObject();
          if (auto* view = o ? o->GetComponent<HyperLinkView>() : nullptr) {
            view->Relayout();
            break;
          }
        }
      },
      url);
}

// ---------------------------------------------------------------- the entry objects

void HyperLinkViewMgr::Show(const std::vector<HyperLinkData>& entries, float contentWidth) {
  m_HyperLinkDatas = HyperLinkMgr::Expand(entries);
  totalCount = static_cast<int>(m_HyperLinkDatas.size());
  // Handles of destroyed entries go first, because the loop uses position i for list entry i and
  // dereferences it without a check.
  std::erase_if(m_hyperLinkItems, [](const auto& h) { return !h; });
  for (int i = 0; i < totalCount; ++i) {
    if (i >= static_cast<int>(m_hyperLinkItems.size())) {
      auto file = LoadManager::Inst()->LoadTemplate(HyperLinkItem::kTemplate);
      Node made = file ? Node::Instantiate(*file, m_TransContent) : Node();
      if (!made) {
        Log::E("pop-up: the entry template {0} is missing", HyperLinkItem::kTemplate);
        totalCount = i;
        break;
      }
      made.SetName("Item" + std::to_string(i));
      auto* item = made.Object()->AddComponent<HyperLinkItem>();
      item->Setup(contentWidth);
      m_hyperLinkItems.push_back(item->SelfHandle<HyperLinkItem>());
    }
    HyperLinkItem* item = m_hyperLinkItems[i].Get();
    Node::Of(item->gameObject()).SetActive(true);
    item->SetItemData(m_HyperLinkDatas[i], i);
  }
  // A shorter list leaves objects over: after 5 entries, a list of 3 hides numbers 3 and 4 and
  // keeps them for later.
  for (size_t i = totalCount; i < m_hyperLinkItems.size(); ++i)
    if (HyperLinkItem* item = m_hyperLinkItems[i].Get()) Node::Of(item->gameObject()).SetActive(false);
}

std::vector<HyperLinkItem*> HyperLinkViewMgr::Items() const {
  std::vector<HyperLinkItem*> out;
  for (int i = 0; i < totalCount && i < static_cast<int>(m_hyperLinkItems.size()); ++i)
    if (HyperLinkItem* item = m_hyperLinkItems[i].Get()) out.push_back(item);
  return out;
}

// ---------------------------------------------------------------- the view

HyperLinkView* HyperLinkView::Of(const Node& node) {
  platform::GameObject* o = node ? node.Object() : nullptr;
  if (!o) return nullptr;
  auto* view = o->GetComponent<HyperLinkView>();
  return view ? view : o->AddComponent<HyperLinkView>();
}

bool HyperLinkView::FindParts() {
  if (m_Init) return true;
  Node root = Node::Of(gameObject());
  _scroll = platform::ui::ScrollArea::Of(root.Find("ScrollView"));
  Node content = root.Find("ScrollView/Viewport/Content");
  m_Mgr.m_Template = content.Find("Item");
  if (!_scroll || !content) {
    Log::E("pop-up: the hyperlink view lacks ScrollView/Viewport/Content");
    return false;
  }
  _scrollbar = root.Find("ScrollView/Scrollbar");
  if (auto limit = root.NumberProperty("contentSizeY")) ContentSize_Y = static_cast<float>(*limit);
  if (auto fit = root.BoolProperty("fitHeight")) _fitHeight = *fit;
  m_Mgr.m_TransContent = content;
  if (m_Mgr.m_Template) m_Mgr.m_Template.SetActive(false);
  // Set only once the required parts were found, so a failed search is repeated at the next
  // refresh.
  m_Init = true;
  return true;
}

void HyperLinkView::DORefreshMsg(const std::vector<HyperLinkData>& hyperLinkDatas) {
  if (hyperLinkDatas.empty()) return;
  Node root = Node::Of(gameObject());
  root.SetActive(true);
  if (!FindParts()) return;
  _scroll.SetScrollY(0);
  const float width = _scroll.node().Size().x;
  m_Mgr.Show(hyperLinkDatas, width);
  m_Mgr.Init = true;
  Relayout();
  // Texts and fonts can settle over the next frames: the layout is taken again then.
  platform::Spawn(RelayoutLater(SelfHandle<HyperLinkView>()));
}

void HyperLinkView::HideView(bool hideSelf) {
  for (const auto& h : m_Mgr.m_hyperLinkItems)
    if (HyperLinkItem* item = h.Get()) Node::Of(item->gameObject()).SetActive(false);
  // With a count of 0, a relayout still pending from the last list finds no entries to place.
  m_Mgr.totalCount = 0;
  if (hideSelf) Node::Of(gameObject()).SetActive(false);
}

void HyperLinkView::Relayout() {
  if (!m_Init) return;
  const auto items = m_Mgr.Items();
  float total = 0;
  for (HyperLinkItem* item : items) total += item->Height();
  _contentHeight = total;
  // Strictly greater: a list of exactly ContentSize_Y still fits without scrolling.
  _scrolls = total > ContentSize_Y;
  if (_fitHeight) {
    Node root = Node::Of(gameObject());
    const float area = std::min(total, ContentSize_Y);
    // Done before ViewportHeight() is read below, so that centring does not start from the size of
    // an earlier list.
    root.SetSize({root.Size().x, area});
    _scroll.node().SetSize({_scroll.node().Size().x, area});
  }
  _scroll.SetContentHeight(total);
  _scroll.SetVertical(_scrolls);
  if (_scrollbar) _scrollbar.SetActive(_scrolls);
  // Scrolling: the content hangs from the top; shorter: it sits in the middle.
  float y = _scrolls ? 0 : std::max(0.f, (_scroll.ViewportHeight() - total) / 2);
  // With a viewport of 800 and entries of 100 and 200, y starts at (800 - 300) / 2 = 250, and the
  // second entry lands at 350.
  for (HyperLinkItem* item : items) {
    Node::Of(item->gameObject()).PlaceTopLeft(0, y);
    y += item->Height();
  }
  if (_scrolls) _scroll.ScrollToTop();
}

platform::Task<> HyperLinkView::RelayoutLater(platform::Handle<HyperLinkView> self) {
  co_await platform::NextFrame();
  co_await platform::NextFrame();
  if (HyperLinkView* view = self.Get()) view->Relayout();
}

}  // namespace ZarnGame::PopUp
