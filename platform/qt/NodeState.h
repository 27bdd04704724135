#pragma once
// Internal to platform/qt: what the facade keeps for one scene item beside Qt's own state
// (layout values, listeners, the engine object, the canvas group). Made on first use, a
// child of its item, so it dies with it.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Node.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"

namespace platform::ui::qt {

template <class Fn>
struct Listeners {
  std::vector<std::pair<int, std::function<Fn>>> items;
  int Add(std::function<Fn> fn);
  void Remove(int id) { std::erase_if(items, [id](const auto& p) { return p.first == id; }); }
  template <class... A>
  void Call(A&&... args) const {
    auto snapshot = items;
    for (const auto& [id, fn] : snapshot)
      if (fn) fn(args...);
  }
};

int NextListenerId();

template <class Fn>
int Listeners<Fn>::Add(std::function<Fn> fn) {
  int id = NextListenerId();
  items.emplace_back(id, std::move(fn));
  return id;
}

class ListViewState;
class MarkdownBlocks;
class InputBlocker;
class PointerArea;

struct ToggleGroupState {
  bool allowSwitchOff = false;
  std::vector<QPointer<QQuickItem>> toggles;
};

struct ListItemInfo {
  QPointer<QObject> list;  // the ListViewState
  std::string templateName;
  int index = -1;
  bool initCalled = false;
};

class NodeState : public QObject {
  Q_OBJECT
 public:
  explicit NodeState(QQuickItem* item);
  ~NodeState() override;

  static NodeState* Get(QQuickItem* item);  // or null
  static NodeState* Ensure(QQuickItem* item);

  QQuickItem* item() const { return item_; }
  bool destroyed = false;
  std::string templateFile;
  bool isCanvas = false;

  // ---- rectangle
  struct Rect {
    Vec2 anchorMin{0, 1}, anchorMax{0, 1}, pivot{0, 1};
    Vec2 anchoredPosition, sizeDelta;
  };
  bool rectMode = false;
  bool declaredRead = false;
  Rect declared;     // anchors and pivot as the template declares them
  Rect rect;         // valid in rect mode
  Rect Current();    // from the geometry (or the stored values in rect mode)
  void EnterRectMode();
  void ApplyRect();
  void ReadDeclared();
  Vec3 scale{1, 1, 1};
  bool scaleSet = false;
  // The point the scale grows from, as fractions of the size (y up); none: the pivot.
  std::optional<Vec2> scaleOrigin;
  Vec3 euler{0, 0, 0};
  float z = 0;
  void ApplyTransform();

  // ---- engine object
  platform::Handle<platform::GameObject> object;
  platform::GameObject* ObjectOrNull() const { return object.Get(); }
  platform::GameObject* EnsureObject();
  bool activeSelf = true;
  bool activeKnown = false;

  // ---- text
  bool hasRawText = false;
  std::string rawText;
  bool richText = true;
  bool markdown = false;
  // A screen reader was told this is a text to read.
  bool readerRole = false;
  bool linkConnected = false;
  QPointer<MarkdownBlocks> blocks;  // the shown blocks of a Markdown text
  bool selectable = false;  // the reader may select a Markdown text's words
  // `typing`: an answer typing out (SetTypingText).
  void ApplyText(const std::string& shown, bool typing = false);
  void TellReaders(const std::string& words);
  // A group shut (clear and taking no touch: a view kept built while closed) hides its
  // texts and controls from screen readers too; open again, they are back.
  void ApplyReaderHidden();
  float outlineWidth = 0;
  FitMode fitH = FitMode::Unconstrained, fitV = FitMode::Unconstrained;
  bool fitConnected = false;
  bool fitting = false;
  void ApplyFit();
  void ConnectFit();

  // ---- enabled: own interactable and the canvas group
  bool ownInteractable = true;
  bool hasGroup = false;
  float alpha = 1;
  bool groupInteractable = true;
  bool blocksRaycasts = true;
  bool readerHidden = false;  // shut: kept from screen readers (ApplyReaderHidden)
  QPointer<InputBlocker> blocker;
  void ApplyEnabled();

  // ---- button / toggle / slider
  Listeners<void()> clicks;
  bool clickConnected = false;
  void ConnectClick();
  Listeners<void(bool)> toggleListeners;
  bool toggleConnected = false;
  bool toggleGuard = false;
  bool lastChecked = false;
  QPointer<QQuickItem> groupHolder;
  std::unique_ptr<ToggleGroupState> group;
  void ConnectToggle();
  Listeners<void(float)> sliderListeners;
  bool sliderConnected = false;
  bool sliderGuard = false;
  void ConnectSlider();

  // ---- input field
  int charLimit = 0;
  InputContentType contentType = InputContentType::Standard;
  InputLineType lineType = InputLineType::SingleLine;
  bool lineTypeKnown = false;
  Listeners<void(const std::string&)> inputChanged, inputEnd;
  std::function<void()> inputSubmit;  // Return in a multi-line field, when set
  bool inputConnected = false;
  bool inputGuard = false;
  bool inputFocused = false;
  QString lastInput;
  void ConnectInput();
  QString FilterInput(const QString& text) const;
  void ApplyInputText(const QString& text, bool notify);
  void UpdatePlaceholder();

  // ---- scroll area
  Listeners<void(Vec2)> scrollListeners;
  bool scrollConnected = false;
  bool vertical = true, horizontal = false, scrollKnown = false;
  void ConnectScroll();
  void ApplyScrollDirection();

  // ---- pointer events
  Listeners<void(const PointerEvent&)> pointer[5];
  struct LongPress {
    int id;
    double seconds;
    std::function<void()> fn;
    bool fired = false;
  };
  std::vector<LongPress> longPresses;
  bool pointerConnected = false;
  bool pressed = false;
  double pressTime = 0;
  QPointer<PointerArea> pointerArea;
  void ConnectPointer();
  void DeliverPointer(PointerKind kind, QPointF localPos);

  // ---- list view (on the scroll area) and list item (on an item)
  QPointer<ListViewState> list;
  std::unique_ptr<ListItemInfo> listItem;

 public slots:
  void onClicked();
  // A template's text says its new words to screen readers.
  void onReaderText();
  void onLinkActivated(const QString& link);
  void onCheckedChanged();
  void onSliderValueChanged();
  void onInputTextChanged();
  void onInputEditingFinished();
  void onInputFocusChanged();
  void onScrollChanged();
  void onVisibleChanged();
  void onParentSizeChanged();
  void onOwnSizeChanged();
  void onFitSourceChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WatchParent();
  QQuickItem* item_;
  QPointer<QQuickItem> watchedParent_;
  QMetaObject::Connection parentW_, parentH_;
  bool sizeWatched_ = false;
  QObject* scaleT_ = nullptr;
  QObject* rotT_[3] = {nullptr, nullptr, nullptr};
  bool filterInstalled_ = false;
  void EnsureFilter();
};

}  // namespace platform::ui::qt
