/*
 * Drives a virtual list inside a scroll area: items exist for the indexes near the viewport, and
 * the other indexes are represented by their extents. ListView and ListItem are thin handles that
 * look up the state kept in an item's NodeState. Update turns contentY into an index range through
 * ExtentTree, recycles items outside it, asks the provider for missing ones, then measures and
 * places them. An extent is an item's height plus the spacing, and shown stays sorted by index;
 * the lookups rely on both. After extents change, content height and positions must be written
 * again.
 */
#include "platform/qt/ListViewState.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlListReference>
#include <algorithm>
#include <cmath>

#include "platform/core/Files.h"
#include "platform/qt/NodeState.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/UiHub.h"

namespace platform::ui::qt {

// ---------------------------------------------------------------- extents

void ExtentTree::Resize(size_t n, double fill) {
  size_t old = value_.size();
  if (n <= old) {
    // A Fenwick tree of a prefix is the prefix of the tree.
    value_.resize(n);
    tree_.resize(n + 1);
    return;
  }
  value_.resize(n, fill);
  tree_.resize(n + 1, 0);
  // For i = 6, low is 2: s starts as value_[5], tree_[5] adds value_[4], and j = 4 ends the loop.
  // Older nodes need no change, as none covers a value past its own index.
  for (size_t i = old + 1; i <= n; ++i) {
    // Node i covers (i - lowbit(i), i]: the values below i are final, so sum them up.
    size_t low = i & (~i + 1);
    double s = value_[i - 1];
    for (size_t j = i - 1; j > i - low; j -= j & (~j + 1)) s += tree_[j];
    tree_[i] = s;
  }
}

// Adds the difference to each node that covers the value. In a tree of 8, index 4 touches nodes 5,
// 6 and 8.
void ExtentTree::Set(size_t i, double v) {
  if (i >= value_.size()) return;
  double d = v - value_[i];
  if (d == 0) return;
  value_[i] = v;
  for (size_t k = i + 1; k < tree_.size(); k += k & (~k + 1)) tree_[k] += d;
}

// Sums the first count values by stripping the lowest set bit: count 6 reads node 6 (values 4 and
// 5), then node 4 (values 0 to 3).
double ExtentTree::Prefix(size_t count) const {
  count = std::min(count, value_.size());
  double s = 0;
  for (size_t k = count; k > 0; k -= k & (~k + 1)) s += tree_[k];
  return s;
}

// Finds the value that contains offset by descending the tree in halving steps, which needs values
// that are not negative. A boundary belongs to the next index: with three extents of 10, offset 10
// gives 1. Past the end the last index is returned, so 35 gives 2. An empty tree also gives 0, so
// callers must check the count themselves.
size_t ExtentTree::IndexAt(double offset) const {
  size_t n = value_.size();
  if (n == 0) return 0;
  if (offset <= 0) return 0;
  size_t pos = 0;
  size_t step = 1;
  while (step * 2 <= n) step *= 2;
  double rest = offset;
  for (; step > 0; step /= 2) {
    if (pos + step <= n && tree_[pos + step] <= rest) {
      pos += step;
      rest -= tree_[pos];
    }
  }
  return std::min(pos, n - 1);
}

// ---------------------------------------------------------------- list

ListViewState::ListViewState(QQuickItem* f) : QObject(f), flick(f) {}

ListViewState::~ListViewState() = default;

QQuickItem* ListViewState::Content() const {
  return flick ? flick->property("contentItem").value<QQuickItem*>() : nullptr;
}

double ListViewState::ViewportH() const { return flick ? flick->height() : 0; }

void ListViewState::ReadTemplates() {
  if (templatesRead || !flick) return;
  // Set before any item is created, so a nested call made during creation returns at once.
  templatesRead = true;
  QQmlListReference list(flick, "itemTemplates");
  if (!list.isValid()) return;
  for (qsizetype k = 0; k < list.count(); ++k) {
    auto* comp = qobject_cast<QQmlComponent*>(list.at(k));
    if (!comp) continue;
    // A template is known by its root's name: make the first item now (it goes to the pool).
    QObject* obj = comp->beginCreate(qmlContext(flick) ? qmlContext(flick) : Engine()->rootContext());
    auto* item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
      delete obj;
      continue;
    }
    // Keeps the QML garbage collector away from the item; its QObject parent, the content item,
    // deletes it instead. Both parents are set before completeCreate, so completion handlers
    // already see the item in its place.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(Content());
    item->setParent(Content());
    comp->completeCreate();
    item->setVisible(false);
    Template t;
    t.name = S(item->objectName());
    t.component = comp;
    // The record ties the item to its pool: Recycle finds the template again by this name.
    NodeState* s = NodeState::Ensure(item);
    s->listItem = std::make_unique<ListItemInfo>();
    s->listItem->list = this;
    s->listItem->templateName = t.name;
    RunInstantiateHook(item);
    t.idle.push_back(item);
    templates.push_back(std::move(t));
  }
}

// The first template of that name wins. The pointer leads into templates, so don't keep it across
// an addition to that container.
ListViewState::Template* ListViewState::FindTemplate(const std::string& name) {
  ReadTemplates();
  for (auto& t : templates)
    if (t.name == name) return &t;
  return nullptr;
}

// Reuses the item recycled last, or creates one when the pool has none. The caller gets a visible
// item that has no index yet; ShowIndex assigns it.
QQuickItem* ListViewState::Take(const std::string& name) {
  Template* t = FindTemplate(name);
  if (!t) {
    ReportError("ListView: no item template named " + name);
    return nullptr;
  }
  QQuickItem* item = nullptr;
  // Entries whose item is gone read as null and are dropped here.
  while (!t->idle.empty() && !item) {
    item = t->idle.back();
    t->idle.pop_back();
  }
  if (!item) {
    if (!t->component) return nullptr;
    QQmlContext* ctx = flick && qmlContext(flick) ? qmlContext(flick) : Engine()->rootContext();
    QObject* obj = t->component->beginCreate(ctx);
    item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
      delete obj;
      return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(Content());
    item->setParent(Content());
    t->component->completeCreate();
    NodeState* s = NodeState::Ensure(item);
    s->listItem = std::make_unique<ListItemInfo>();
    s->listItem->list = this;
    s->listItem->templateName = t->name;
    RunInstantiateHook(item);
  }
  item->setVisible(true);
  // Lets ShowIndex find items that the provider took but did not return.
  handedOut.push_back(item);
  return item;
}

// Hides the item and returns it to the pool of its template. Index -1 marks it as not shown, which
// ShowIndex checks before recycling. The caller removes the entry from shown; this method leaves
// that list alone.
void ListViewState::Recycle(QQuickItem* item) {
  if (!item) return;
  NodeState* s = NodeState::Get(item);
  if (!s || !s->listItem) return;
  s->listItem->index = -1;
  item->setVisible(false);
  for (auto& t : templates)
    if (t.name == s->listItem->templateName) {
      t.idle.push_back(item);
      return;
    }
}

// Counts shown and pooled items. One that was taken but is neither shown nor back in the pool is
// missing from the sum.
int ListViewState::Live() const {
  int n = 0;
  for (const auto& s : shown)
    if (s.item) ++n;
  for (const auto& t : templates)
    for (const auto& i : t.idle)
      if (i) ++n;
  return n;
}

// Gives the position in the content, not on screen. With padTop 8, heights of 40 and spacing 4,
// Top(2) is 8 + 2 * 44 = 96. Index count is allowed and gives the end of the last extent.
double ListViewState::Top(int index) const {
  return padTop + extents.Prefix(static_cast<size_t>(std::clamp(index, 0, count)));
}

// For an index not measured yet this is the estimate its extent was filled with.
double ListViewState::ItemH(int index) const {
  if (index < 0 || index >= count) return 0;
  return std::max(0.0, extents.Get(static_cast<size_t>(index)) - spacing);
}

// Binary search, valid only while shown is sorted by index. Null means that the index has no live
// item.
QQuickItem* ListViewState::ShownItem(int index) const {
  auto it = std::lower_bound(shown.begin(), shown.end(), index, [](const Shown& s, int i) { return s.index < i; });
  return it != shown.end() && it->index == index ? it->item.data() : nullptr;
}

// Extents of indexes that remain are kept, and their shown items stay without a new provider call;
// RefreshAll is the way to have them filled again. The content height is written before Update,
// which clamps the scroll position against it.
void ListViewState::SetCount(int n, bool resetPos) {
  n = std::max(0, n);
  // Items past the new end go back to the pool.
  while (!shown.empty() && shown.back().index >= n) {
    Recycle(shown.back().item);
    shown.pop_back();
  }
  double fill = estimate + spacing;
  extents.Resize(static_cast<size_t>(n), fill);
  measured.resize(static_cast<size_t>(n), 0);
  count = n;
  UpdateContentHeight();
  if (resetPos && flick) flick->setProperty("contentY", 0.0);
  Update();
}

void ListViewState::Insert(int index, int n) {
  if (n <= 0) return;
  index = std::clamp(index, 0, count);
  const double fill = estimate + spacing;
  // Inserted where the viewport shows or above it: the items from the insertion point on stay
  // where they are on screen (what lay above them moves up); below it nothing moves.
  const bool above = flick && Top(index) <= flick->property("contentY").toDouble() + ViewportH();
  // The tree cannot insert in the middle, since its nodes hold sums over fixed ranges. The values
  // are copied out, extended and put into a new tree.
  std::vector<double> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = extents.Get(static_cast<size_t>(i));
  values.insert(values.begin() + index, static_cast<size_t>(n), fill);
  extents.Resize(0, 0);
  extents.Resize(values.size(), fill);
  for (size_t i = 0; i < values.size(); ++i) extents.Set(i, values[i]);
  measured.insert(measured.begin() + index, static_cast<size_t>(n), 0);
  count += n;
  // Shifting by the same n keeps shown sorted. The index in the item's record must move along, as
  // ListItem reads it from there.
  for (Shown& s : shown) {
    if (s.index < index) continue;
    s.index += n;
    if (NodeState* ns = s.item ? NodeState::Get(s.item) : nullptr; ns && ns->listItem) ns->listItem->index = s.index;
  }
  UpdateContentHeight();
  if (!above) {
    PlaceShown();
    Update();
    return;
  }
  // The anchor is the item that was at index. Nothing before index changed, so Top(index) still
  // gives its old position. With that at 500, contentY at 450 and two items of 100 inserted,
  // onScreen is 50 and contentY becomes 700 - 50 = 650.
  const int anchor = index + n;
  const double onScreen = Top(index) - flick->property("contentY").toDouble();  // where the anchor was
  flick->setProperty("contentY", Top(anchor) - onScreen);
  PlaceShown();
  Update();
  // The new items near the viewport were measured: the anchor keeps its place all the same.
  for (int pass = 0; pass < 3; ++pass) {
    const double y = Top(anchor) - onScreen;
    if (std::abs(y - flick->property("contentY").toDouble()) < 0.5) break;
    flick->setProperty("contentY", y);
    Update();
  }
}

// No spacing follows the last item. Three items of 40 with spacing 4 and padding 8 on both ends
// give 8 + 132 - 4 + 8 = 144.
void ListViewState::UpdateContentHeight() {
  if (!flick) return;
  double total = padTop + extents.Total() - (count > 0 ? spacing : 0) + padBottom;
  flick->setProperty("contentHeight", std::max(0.0, total));
}

void ListViewState::Measure(int index, QQuickItem* item) {
  double h = item ? item->height() : 0;
  // The first real height becomes the estimate for extents filled from now on; those already in
  // the tree keep their old value until measured.
  if (item && !estimateKnown && h > 0) {
    estimateKnown = true;
    estimate = h;
  }
  extents.Set(static_cast<size_t>(index), h + spacing);
  measured[static_cast<size_t>(index)] = 1;
}

// The index must be in range and absent from shown, because an entry is inserted without looking
// for an existing one. Placing the item is left to PlaceShown.
bool ListViewState::ShowIndex(int index) {
  // Returns whether the extent of the index changed.
  double before = extents.Get(static_cast<size_t>(index));
  // Starts the record afresh, so that only items taken during this provider call are considered
  // for return.
  handedOut.clear();
  ++providerCalls;
  ListView self = ListView::Of(MakeNode(flick));
  ListItem result = provider ? provider(self, index) : ListItem();
  QQuickItem* item = ItemOf(result.node());
  // Items the provider took but did not return go back.
  for (auto& h : handedOut)
    if (h && h != item) {
      NodeState* s = NodeState::Get(h);
      // An item that already stands for some index must not enter the pool, or it could be handed
      // out twice.
      bool isShown = s && s->listItem && s->listItem->index >= 0;
      if (!isShown) Recycle(h);
    }
  handedOut.clear();
  if (item) {
    NodeState* s = NodeState::Ensure(item);
    // The provider may return an item that did not come from Take; it gets a record here so that
    // its index can be tracked.
    if (!s->listItem) {
      s->listItem = std::make_unique<ListItemInfo>();
      s->listItem->list = this;
    }
    s->listItem->index = index;
    item->setVisible(true);
    auto it = std::lower_bound(shown.begin(), shown.end(), index, [](const Shown& sh, int i) { return sh.index < i; });
    shown.insert(it, Shown{index, item});
  }
  // The height is read as soon as the provider returns; a later change has to be reported through
  // SizeChanged. Without an item the extent is just the spacing.
  Measure(index, item);
  return extents.Get(static_cast<size_t>(index)) != before;
}

// Rewrites y from the extents and keeps x, raising a negative x to 0.
void ListViewState::PlaceShown() {
  for (const auto& s : shown) {
    if (!s.item) continue;
    MakeNode(s.item).PlaceTopLeft(s.item->x() < 0 ? 0 : static_cast<float>(s.item->x()), static_cast<float>(Top(s.index)));
  }
}

void ListViewState::Update() {
  // The flag stops recursion: a provider or a property change that leads back here returns at
  // once, and the outer call finishes the work.
  if (!flick || updating) return;
  updating = true;
  dirty = false;
  std::erase_if(shown, [](const Shown& s) { return !s.item; });
  // Measured heights can differ from the estimates and so move the range. With a viewport of 300
  // at the top, no margin, padding or spacing, estimates of 100 and real heights of 50, the passes
  // cover indexes 0 to 3, 0 to 5 and 0 to 6; the fourth finds nothing new. The limit bounds the
  // work if heights keep changing.
  for (int pass = 0; pass < 4; ++pass) {
    // IndexAt gives 0 for an empty tree, so going on would ask the provider for an index that
    // doesn't exist.
    if (count == 0) {
      for (auto& s : shown) Recycle(s.item);
      shown.clear();
      break;
    }
    double maxY = std::max(0.0, flick->property("contentHeight").toDouble() - ViewportH());
    // While the view is dragged past an end, the range is computed as if it stood at that end;
    // contentY itself is not touched.
    double y = std::clamp(flick->property("contentY").toDouble(), 0.0, std::max(0.0, maxY));
    // The tree starts at the first item, hence the subtraction of padTop. For y 500, viewport 300,
    // margin 100 and padTop 8 the range is 392 to 892.
    double top = y - margin - padTop, bottom = y + ViewportH() + margin - padTop;
    int first = static_cast<int>(extents.IndexAt(top));
    int last = static_cast<int>(extents.IndexAt(bottom));
    // Out of range: back to the pool.
    std::vector<Shown> keep;
    keep.reserve(shown.size());
    // Recycling comes before the provider calls, so items that scrolled out can be reused in the
    // same pass.
    for (auto& s : shown) {
      if (s.index >= first && s.index <= last) keep.push_back(s);
      else Recycle(s.item);
    }
    shown.swap(keep);
    bool changed = false;
    for (int i = first; i <= last; ++i)
      if (!ShownItem(i)) changed |= ShowIndex(i);
    UpdateContentHeight();
    PlaceShown();
    if (!changed) break;  // heights as estimated: the range stands
  }
  updating = false;
}

void ListViewState::RefreshAll() {
  if (!flick) return;
  // Back to the pool in reverse, so each index tends to get its own item again.
  std::vector<Shown> old;
  old.swap(shown);
  for (auto it = old.rbegin(); it != old.rend(); ++it) Recycle(it->item);
  Update();
}

void ListViewState::RefreshOne(int index) {
  QQuickItem* item = ShownItem(index);
  if (!item) return;
  // The entry must go before ShowIndex, which would otherwise insert a second one for this index.
  std::erase_if(shown, [index](const Shown& s) { return s.index == index; });
  Recycle(item);
  ShowIndex(index);
  UpdateContentHeight();
  PlaceShown();
  // A new height may bring other indexes into range; that is not settled here, the list is just
  // marked.
  UiHub::MarkListDirty(this);
}

// Has an effect only for a shown item whose height really differs; otherwise nothing is rewritten
// or marked.
void ListViewState::SizeChanged(int index) {
  QQuickItem* item = ShownItem(index);
  if (!item) return;
  double before = extents.Get(static_cast<size_t>(index));
  Measure(index, item);
  if (extents.Get(static_cast<size_t>(index)) == before) return;
  UpdateContentHeight();
  PlaceShown();
  UiHub::MarkListDirty(this);
}

// Scrolls so that the item's top lies offset below the top of the viewport, as far as the content
// allows: with content 1000, viewport 300 and an item at 900, contentY stops at 700.
void ListViewState::MoveTo(int index, float offset) {
  if (!flick || count == 0) return;
  index = std::clamp(index, 0, count - 1);
  // Update may measure items and so shift Top(index) or the content height. The target is computed
  // again until it moves by less than half a unit, three times at most.
  for (int pass = 0; pass < 3; ++pass) {
    double maxY = std::max(0.0, flick->property("contentHeight").toDouble() - ViewportH());
    double y = std::clamp(Top(index) - offset, 0.0, maxY);
    flick->setProperty("contentY", y);
    Update();
    double again = std::clamp(Top(index) - offset, 0.0,
                              std::max(0.0, flick->property("contentHeight").toDouble() - ViewportH()));
    if (std::abs(again - y) < 0.5) break;
  }
}

}  // namespace platform::ui::qt

// ================================================================ facade

namespace platform::ui {
using namespace qt;

namespace {
// Creates the list state on first use, even from a const query, and only for a scroll area. The
// state is a QObject child of the scroll item and is deleted with it.
ListViewState* State(const Node& n) {
  QQuickItem* i = ItemOf(n);
  if (KindOf(i) != NodeKind::ScrollArea) return nullptr;
  NodeState* s = NodeState::Ensure(i);
  if (!s->list) {
    s->list = new ListViewState(i);
    s->ConnectScroll();
  }
  return s->list;
}
// Unlike State, this creates nothing: a node that was never a list item gives null, and the
// ListItem getters then return their defaults.
ListItemInfo* Info(const Node& n) {
  NodeState* s = NodeState::Get(ItemOf(n));
  return s ? s->listItem.get() : nullptr;
}
}  // namespace

bool ListItem::Valid() const { return node_.Valid(); }
int ListItem::ItemIndex() const { auto* i = Info(node_); return i ? i->index : -1; }
std::string ListItem::TemplateName() const { auto* i = Info(node_); return i ? i->templateName : std::string(); }
bool ListItem::IsInitHandlerCalled() const { auto* i = Info(node_); return i && i->initCalled; }
void ListItem::SetInitHandlerCalled(bool on) { if (auto* i = Info(node_)) i->initCalled = on; }

ListView ListView::Of(const Node& scrollArea) { return State(scrollArea) ? ListView(scrollArea) : ListView(); }
bool ListView::Valid() const { return State(node_) != nullptr; }

void ListView::InitListView(int itemCount, Provider provider) {
  ListViewState* s = State(node_);
  if (!s) return;
  s->ReadTemplates();
  // The provider has to be in place before SetCount, whose Update already calls it.
  s->provider = std::move(provider);
  s->initialised = true;
  s->SetCount(itemCount, true);
}
bool ListView::Initialised() const { ListViewState* s = State(node_); return s && s->initialised; }

void ListView::AddTemplate(const std::string& name, const std::string& templateFile) {
  ListViewState* s = State(node_);
  if (!s) return;
  s->ReadTemplates();
  QQmlComponent* c = FileComponent(templateFile);
  if (!c) return;
  if (ListViewState::Template* t = s->FindTemplate(name)) {
    // Affects items created from now on; those already in the pool are still handed out.
    t->component = c;
    return;
  }
  ListViewState::Template t;
  t.name = name;
  t.component = c;
  s->templates.push_back(std::move(t));
}

std::vector<std::string> ListView::TemplateNames() const {
  std::vector<std::string> out;
  if (ListViewState* s = State(node_)) {
    s->ReadTemplates();
    for (auto& t : s->templates) out.push_back(t.name);
  }
  return out;
}

// Meant for use inside the provider: ShowIndex then recycles what was taken but not returned.
ListItem ListView::NewListViewItem(const std::string& templateName) {
  ListViewState* s = State(node_);
  return s ? ListItem(MakeNode(s->Take(templateName))) : ListItem();
}

int ListView::ItemCount() const { ListViewState* s = State(node_); return s ? s->count : 0; }
void ListView::SetListItemCount(int count, bool resetPos) { if (ListViewState* s = State(node_)) s->SetCount(count, resetPos); }
void ListView::InsertItems(int index, int count) { if (ListViewState* s = State(node_)) s->Insert(index, count); }
void ListView::RefreshAllShownItem() { if (ListViewState* s = State(node_)) s->RefreshAll(); }
void ListView::RefreshItemByItemIndex(int index) { if (ListViewState* s = State(node_)) s->RefreshOne(index); }
void ListView::MovePanelToItemIndex(int index, float offset) { if (ListViewState* s = State(node_)) s->MoveTo(index, offset); }
void ListView::OnItemSizeChanged(int index) { if (ListViewState* s = State(node_)) s->SizeChanged(index); }

ListItem ListView::GetShownItemByItemIndex(int index) const {
  ListViewState* s = State(node_);
  return s ? ListItem(MakeNode(s->ShownItem(index))) : ListItem();
}

// Follows shown, so the items come in index order.
std::vector<ListItem> ListView::ShownItems() const {
  std::vector<ListItem> out;
  if (ListViewState* s = State(node_))
    for (auto& sh : s->shown)
      if (sh.item) out.emplace_back(MakeNode(sh.item));
  return out;
}

float ListView::ItemSpacing() const { ListViewState* s = State(node_); return s ? s->spacing : 0; }
void ListView::SetItemSpacing(float spacing) {
  ListViewState* s = State(node_);
  if (!s) return;
  s->spacing = std::max(0.f, spacing);
  // Extents carry the spacing: rebuild them from the measured heights.
  std::vector<double> heights(static_cast<size_t>(s->count));
  for (int i = 0; i < s->count; ++i) heights[static_cast<size_t>(i)] = s->ItemH(i);
  s->extents.Resize(0, 0);
  s->extents.Resize(static_cast<size_t>(s->count), s->estimate + s->spacing);
  for (int i = 0; i < s->count; ++i) s->extents.Set(static_cast<size_t>(i), heights[static_cast<size_t>(i)] + s->spacing);
  s->Update();
}
void ListView::SetPadding(float top, float bottom) {
  if (ListViewState* s = State(node_)) {
    s->padTop = top;
    s->padBottom = bottom;
    s->Update();
  }
}
void ListView::SetMargin(float units) {
  if (ListViewState* s = State(node_)) {
    // The margin widens the live range on both sides of the viewport; a negative one counts as 0.
    s->margin = std::max(0.f, units);
    s->Update();
  }
}
float ListView::ItemTop(int index) const { ListViewState* s = State(node_); return s ? static_cast<float>(s->Top(index)) : 0; }
float ListView::ItemHeight(int index) const { ListViewState* s = State(node_); return s ? static_cast<float>(s->ItemH(index)) : 0; }
int ListView::LiveItemCount() const { ListViewState* s = State(node_); return s ? s->Live() : 0; }
int ListView::ShownItemCount() const { ListViewState* s = State(node_); return s ? static_cast<int>(s->shown.size()) : 0; }
long long ListView::ProviderCalls() const { ListViewState* s = State(node_); return s ? s->providerCalls : 0; }
void ListView::Update() { if (ListViewState* s = State(node_)) s->Update(); }

}  // namespace platform::ui
