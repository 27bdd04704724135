#pragma once
// Internal to platform/qt: the recycling list behind platform::ui::ListView.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/ListView.h"

class QQmlComponent;

namespace platform::ui::qt {

// Sums of item extents in O(log n): extent(i) = height(i) + spacing.
class ExtentTree {
 public:
  void Resize(size_t n, double fill);
  size_t Size() const { return value_.size(); }
  double Get(size_t i) const { return value_[i]; }
  void Set(size_t i, double v);
  double Prefix(size_t count) const;  // sum of the first `count` extents
  double Total() const { return Prefix(value_.size()); }
  // The index whose extent holds `offset` (clamped to 0 .. n-1); n must be > 0.
  size_t IndexAt(double offset) const;

 private:
  std::vector<double> value_, tree_;  // tree_ is 1-based
};

class ListViewState : public QObject {
  Q_OBJECT
 public:
  explicit ListViewState(QQuickItem* flickable);
  ~ListViewState() override;

  struct Template {
    std::string name;
    QPointer<QQmlComponent> component;
    std::vector<QPointer<QQuickItem>> idle;
  };
  struct Shown {
    int index;
    QPointer<QQuickItem> item;
  };

  QPointer<QQuickItem> flick;
  std::vector<Template> templates;
  bool templatesRead = false;
  ListView::Provider provider;
  bool initialised = false;
  int count = 0;
  ExtentTree extents;
  std::vector<unsigned char> measured;
  double estimate = 100;
  bool estimateKnown = false;
  float spacing = 0, padTop = 0, padBottom = 0, margin = 150;
  std::vector<Shown> shown;  // sorted by index
  std::vector<QPointer<QQuickItem>> handedOut;
  long long providerCalls = 0;
  bool dirty = false;
  bool updating = false;

  void ReadTemplates();
  Template* FindTemplate(const std::string& name);
  QQuickItem* Take(const std::string& name);
  void Recycle(QQuickItem* item);
  void SetCount(int n, bool resetPos);
  void Insert(int index, int n);
  void Update();
  void RefreshAll();
  void RefreshOne(int index);
  void SizeChanged(int index);
  void MoveTo(int index, float offset);
  double Top(int index) const;
  double ItemH(int index) const;
  QQuickItem* ShownItem(int index) const;
  int Live() const;

 private:
  bool ShowIndex(int index);
  void Measure(int index, QQuickItem* item);
  void PlaceShown();
  void UpdateContentHeight();
  QQuickItem* Content() const;
  double ViewportH() const;
};

}  // namespace platform::ui::qt
