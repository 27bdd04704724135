#pragma once
// A recycling vertical list over a scroll area. The list asks its item provider for the
// items of the indexes that are in view (plus a margin above and below) and reuses the
// items of indexes that left the view. Items come from named templates; each item's height
// is its own (read after the provider returns it, and again on OnItemSizeChanged), and the
// list keeps a running sum of the heights, so one item's change is cheap.
//
// Templates are the scroll area's `itemTemplates` (a list of QML Components; a template's
// name is its root's objectName) and any added with AddTemplate.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Node.h"
#include "platform/ui/ScrollArea.h"

namespace platform::ui {

class ListView;

// One item of a list; its node is the template instance.
class ListItem {
 public:
  ListItem() = default;
  explicit ListItem(Node n) : node_(std::move(n)) {}
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }
  int ItemIndex() const;  // -1 while pooled
  std::string TemplateName() const;
  // A flag for the provider: set it once it has set the new item up.
  bool IsInitHandlerCalled() const;
  void SetInitHandlerCalled(bool on);

 private:
  Node node_;
};

class ListView {
 public:
  // Returns the item for the index, or an invalid item when the index has none.
  using Provider = std::function<ListItem(ListView& list, int index)>;

  ListView() = default;
  // The list over a scroll area node (made on first use); invalid for other nodes.
  static ListView Of(const Node& scrollArea);
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }
  ScrollArea Scroll() const { return ScrollArea::Of(node_); }

  void InitListView(int itemCount, Provider provider);
  bool Initialised() const;
  void AddTemplate(const std::string& name, const std::string& templateFile);
  std::vector<std::string> TemplateNames() const;
  // Inside the provider: a pooled item of that template, or a new one.
  ListItem NewListViewItem(const std::string& templateName);

  int ItemCount() const;
  // resetPos: scroll back to the top.
  void SetListItemCount(int count, bool resetPos = true);
  // `count` new items before `index` (older messages arriving above the ones shown): the
  // items shown keep their place on screen, their indices move up by `count`.
  void InsertItems(int index, int count);
  void RefreshAllShownItem();
  void RefreshItemByItemIndex(int index);
  // Scrolls so that the item's top lies `offset` units below the viewport's top.
  void MovePanelToItemIndex(int index, float offset = 0);
  void OnItemSizeChanged(int index);
  ListItem GetShownItemByItemIndex(int index) const;
  std::vector<ListItem> ShownItems() const;  // in index order

  float ItemSpacing() const;
  void SetItemSpacing(float spacing);
  void SetPadding(float top, float bottom);
  // Extra distance above and below the viewport in which items are kept alive.
  void SetMargin(float units);
  float ItemTop(int index) const;  // distance from the content's top
  float ItemHeight(int index) const;

  // Items that exist: shown plus pooled.
  int LiveItemCount() const;
  int ShownItemCount() const;
  // How often the provider was asked (tests and benchmarks).
  long long ProviderCalls() const;

  // Brings the shown items up to date with the scroll position; runs once per frame by
  // itself.
  void Update();

 private:
  explicit ListView(Node n) : node_(std::move(n)) {}
  Node node_;
};

}  // namespace platform::ui
