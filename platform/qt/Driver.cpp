/*
 * Plays a list of scripted steps against the live window and prints a line for each result. Start
 * hands the steps to the Execute coroutine, which runs them in order on the engine's frames and
 * stops at the first failure. Most steps find their element with Resolve and wait for a condition
 * with Poll, so the script need not know how many frames the app takes. The canvas and the tip
 * probe are process-wide settings, to be set before steps that rely on them.
 */
#include "platform/ui/Driver.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/qt/Covering.h"
#include "platform/qt/DriverScript.h"
#include "platform/qt/QtBridge.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Text.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {
using driver_script::IsNumber;
using driver_script::Trim;

constexpr double kDefaultTimeout = 5;

// Empty until SetTipProbe is called; "expect-tip" then fails once its time is up.
std::function<std::vector<Node>(const std::string&)>& TipProbe() {
  static std::function<std::vector<Node>(const std::string&)> probe;
  return probe;
}
Node& CanvasNode() {
  static Node canvas;
  return canvas;
}

// The opacity is the effective one, so an element inside a faded-out parent counts as hidden.
bool Shows(const Node& n) { return n.Valid() && n.ActiveInHierarchy() && n.EffectiveOpacity() > 0.001f; }

// An element's own text comes first, then an input field's content, then a child called "Text",
// which lets a path to a button read its label.
std::string TextOf(const Node& n) {
  if (TextElement t = TextElement::Of(n)) return t.PlainText();
  if (InputField f = InputField::Of(n)) return f.Text();
  if (Node label = n.Find("Text"); label.Kind() == NodeKind::Text) return TextElement::Of(label).PlainText();
  return {};
}

// Matches any part of a text. A hidden node ends the search of its whole subtree.
bool AnyVisibleText(const Node& n, const std::string& text) {
  if (!Shows(n)) return false;
  if (n.Kind() == NodeKind::Text && TextElement::Of(n).PlainText().find(text) != std::string::npos) return true;
  if (n.Kind() == NodeKind::InputField && InputField::Of(n).Text().find(text) != std::string::npos) return true;
  for (const Node& c : n.Children())
    if (AnyVisibleText(c, text)) return true;
  return false;
}

// A property of the item by its QML name ("color", "font.pixelSize"), as text.
std::string PropertyText(QQuickItem* item, const std::string& name) {
  // QQmlProperty follows dotted names such as "font.pixelSize", which a plain QObject property
  // lookup does not.
  const QQmlProperty property(item, qt::Q(name));
  if (!property.isValid()) return "<no property " + name + ">";
  const QVariant value = property.read();
  if (value.userType() == QMetaType::QColor) {
    const QColor c = value.value<QColor>();
    // Opaque red reads "#ff0000", half-transparent red "#80ff0000"; the digits are lower case, and
    // expected values must be too.
    return qt::S(c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
  }
  return qt::S(value.toString());
}

bool HasNamedDescendant(const Node& n) {
  for (const Node& c : n.Children())
    if (!c.Name().empty() || HasNamedDescendant(c)) return true;
  return false;
}

void DumpNode(const Node& n, std::ostream& out, int depth) {
  std::string name = n.Name();
  // Unnamed nodes are printed only when they are texts or lead to a named one. An unnamed branch
  // with no name in it is dropped whole, texts further down included.
  if (name.empty() && !HasNamedDescendant(n) && n.Kind() != NodeKind::Text) return;
  out << std::string(depth * 2, ' ') << (name.empty() ? "-" : name) << " (" << NodeKindName(n.Kind()) << ") "
      << (Shows(n) ? "visible" : "hidden");
  if (n.Opacity() < 1) out << " alpha=" << n.Opacity();
  if (TextElement t = TextElement::Of(n)) out << " text=\"" << t.PlainText() << "\"";
  if (InputField f = InputField::Of(n)) out << " input=\"" << f.Text() << "\"";
  if (ImageElement i = ImageElement::Of(n); i && i.Type() == ImageType::Filled) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " fill=%.2f", i.FillAmount());
    out << buf;
  }
  if (Toggle t = Toggle::Of(n)) out << (t.IsOn() ? " on" : " off");
  if (Button b = Button::Of(n); b && !b.Interactable()) out << " disabled";
  // hasActiveFocus is also true for the focus scopes around the focused item, so the window's own
  // focus item is compared to mark just one node.
  if (QQuickItem* item = qt::ItemOf(n); item && item->hasActiveFocus() && item->window() && item->window()->activeFocusItem() == item)
    out << " focused";
  if (ListView l = ListView::Of(n); l && l.Initialised()) out << " items=" << l.ItemCount();
  if (WebView w = WebView::Of(n)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " progress=%.2f", w.Progress());
    out << " url=\"" << w.Url() << "\"" << buf;
  }
  out << "\n";
  for (const Node& c : n.Children()) DumpNode(c, out, depth + 1);
}

// Shared by the coroutine and the frame callbacks of "wait-frame". The stream is not owned and
// must outlive the run.
struct Run {
  std::vector<DriverStep> steps;
  std::ostream* out;
  std::function<void(int)> done;
};

platform::Task<> Execute(std::shared_ptr<Run> run);
}  // namespace

void Driver::SetTipProbe(std::function<std::vector<Node>(const std::string&)> probe) { TipProbe() = std::move(probe); }

// Stricter than qt::Reachable: an ancestor drawn last at the centre counts as covering, and so
// does finding nothing drawn there. `why` is written only on failure.
bool Driver::OnTop(const Node& node, std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  QQuickItem* item = qt::ItemOf(node);
  if (!item || !Shows(node)) return fail("it is hidden");
  QQuickWindow* window = item->window();
  if (!window) return fail("it is in no window");
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  if (centre.x() < 0 || centre.y() < 0 || centre.x() >= window->width() || centre.y() >= window->height())
    return fail("its centre is outside the window");
  QQuickItem* last = qt::DrawnLastAt(window->contentItem(), centre);
  // A hit on a child, such as a button's label, counts as the element itself.
  for (QQuickItem* p = last; p; p = p->parentItem())
    if (p == item) return true;
  return fail(last ? "it is covered by " + qt::Describe(last) : "nothing of it is drawn at its centre");
}
void Driver::SetCanvas(const Node& canvas) { CanvasNode() = canvas; }

// Walks a path such as "UI/Panel/List[3]/Name": from the canvas it finds "Panel/List" in one
// lookup, takes row 3 of that list, then finds "Name" inside the row. An invalid node means not
// found. Looking up a list row may scroll the list.
Node Driver::Resolve(const std::string& path) {
  Node cur;
  std::string rest = path;
  // Without a valid canvas "UI" is looked up like any other name, from the window's root.
  if (rest.rfind("UI/", 0) == 0 && CanvasNode().Valid()) {
    cur = CanvasNode();
    rest = rest.substr(3);
  } else if (Window::Exists()) {
    cur = Window::Main().Root();
  } else {
    return Node();
  }
  size_t start = 0;
  std::string plain;
  while (start <= rest.size() && cur.Valid()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string seg = rest.substr(start, end - start);
    // For the last segment this lands one past the end of the path, which ends the loop.
    start = end + 1;
    // Doubled, leading and trailing slashes are ignored.
    if (seg.empty()) continue;
    int index = -1;
    if (size_t b = seg.find('['); b != std::string::npos && seg.back() == ']') {
      double v = 0;
      // For "Row[12]" the bracket is at 3 and the size is 7, so two characters from position 4 are
      // read: "12".
      if (!IsNumber(seg.substr(b + 1, seg.size() - b - 2), &v)) return Node();
      index = static_cast<int>(v);
      seg = seg.substr(0, b);
    }
    // Plain names are looked up together: where several siblings share a name (two
    // overlays called "Native"), the one that holds the rest of the path is taken.
    if (index < 0) {
      plain += (plain.empty() ? "" : "/") + seg;
      continue;
    }
    cur = cur.Find(plain.empty() ? seg : plain + "/" + seg);
    // The names gathered so far are used up; later ones are relative to the row.
    plain.clear();
    ListView list = ListView::Of(cur);
    if (!list || index >= list.ItemCount()) return Node();
    ListItem item = list.GetShownItemByItemIndex(index);
    // A list may have no node for a row that is out of view, so it is scrolled there and asked
    // once more.
    if (!item) {
      list.MovePanelToItemIndex(index, 0);
      item = list.GetShownItemByItemIndex(index);
    }
    cur = item.node();
    if (end == rest.size()) break;
  }
  // Names after the last index, or the whole path when it has none.
  if (!plain.empty() && cur.Valid()) cur = cur.Find(plain);
  return cur;
}

void Driver::Dump(const Node& node, std::ostream& out) { DumpNode(node, out, 0); }

// The run is held by the coroutine, so the caller need keep only `out` alive. `done` is called
// once, with 0 when all steps passed or "quit" was met and 1 after a failure.
void Driver::Start(std::vector<DriverStep> steps, std::ostream& out, std::function<void(int)> done) {
  auto run = std::make_shared<Run>();
  run->steps = std::move(steps);
  run->out = &out;
  run->done = std::move(done);
  platform::Spawn(Execute(run));
}

namespace {

// An empty text means the default of 5 seconds.
double TimeoutOf(const std::string& s) {
  double v = kDefaultTimeout;
  if (!s.empty()) IsNumber(s, &v);
  return v;
}

// Polls once per frame until the condition holds or `timeout` seconds of real time pass.
platform::Task<bool> Poll(std::function<bool()> condition, double timeout) {
  platform::Engine& e = platform::Engine::Inst();
  double deadline = e.RealTime() + timeout;
  while (true) {
    // Tested before the deadline, so a timeout of 0 still gives the condition one try, and one
    // that comes true in the last frame counts.
    if (condition()) co_return true;
    if (e.RealTime() >= deadline) co_return false;
    co_await platform::NextFrame();
  }
}

// Arguments are mostly indexed without a check: each step must carry what its verb reads, with a
// timeout left out passed as an empty string. Only "wait-until" and "dump" look at the count.
// Conditions may capture locals by reference because this coroutine's frame outlives each Poll it
// awaits.
platform::Task<> Execute(std::shared_ptr<Run> run) {
  std::ostream& out = *run->out;
  co_await platform::NextFrame();
  for (const DriverStep& s : run->steps) {
    const auto& a = s.args;
    std::string why;
    bool ok = true;
    if (s.verb == "tap") {
      Node target;
      // Resolves anew on each try, since the element may not exist yet; the last try leaves it in
      // `target` for the tap.
      std::function<bool()> cond = [&] { target = Driver::Resolve(a[0]); return Shows(target); };
      ok = co_await Poll(cond, kDefaultTimeout);
      if (!ok) why = "no visible element at " + a[0];
      else if (!Window::Main().Tap(target)) { ok = false; why = "the element cannot be tapped"; }
      // Gives the app a frame to act on the tap before the next step looks at the result.
      co_await platform::NextFrame();
    } else if (s.verb == "drag") {
      Node target;
      std::function<bool()> cond = [&] { target = Driver::Resolve(a[0]); return Shows(target); };
      ok = co_await Poll(cond, kDefaultTimeout);
      double n[4] = {};
      // Arguments 1 to 4 are the start x and y, then the end x and y.
      for (int k = 0; k < 4; ++k) IsNumber(a[k + 1], &n[k]);
      const Vec2 from{static_cast<float>(n[0]), static_cast<float>(n[1])};
      const Vec2 to{static_cast<float>(n[2]), static_cast<float>(n[3])};
      if (!ok) why = "no visible element at " + a[0];
      else if (!Window::Main().Drag(target, from, to)) { ok = false; why = "the element cannot be dragged over"; }
      co_await platform::NextFrame();
    } else if (s.verb == "type") {
      Node target;
      // A valid input field is enough here; unlike "tap", this does not wait for it to be visible.
      std::function<bool()> cond = [&] { target = Driver::Resolve(a[0]); return InputField::Of(target).Valid(); };
      ok = co_await Poll(cond, kDefaultTimeout);
      if (!ok) why = "no input field at " + a[0];
      else {
        InputField f = InputField::Of(target);
        f.Focus();
        f.SetText(a[1]);
        f.Deactivate();
      }
      co_await platform::NextFrame();
    } else if (s.verb == "toggle") {
      Node target;
      std::function<bool()> cond = [&] { target = Driver::Resolve(a[0]); return Toggle::Of(target).Valid(); };
      // Sets a state rather than flipping it, so "on" for a toggle that is already on leaves it
      // on.
      ok = co_await Poll(cond, kDefaultTimeout);
      if (!ok) why = "no toggle at " + a[0];
      else Toggle::Of(target).SetIsOn(a[1] == "on");
      co_await platform::NextFrame();
    } else if (s.verb == "back") {
      // Goes straight to the engine, past the window's own key handling.
      platform::Engine::Inst().PressKey(platform::Key::Back);
      co_await platform::NextFrame();
      co_await platform::NextFrame();
    } else if (s.verb == "key") {
      // Through the window, as the keyboard would: Escape reaches the back key this way.
      ok = Window::Main().PressKey(a[0]);
      if (!ok) why = "no key " + a[0];
      co_await platform::NextFrame();
      co_await platform::NextFrame();
    } else if (s.verb == "wait") {
      co_await platform::WaitRealSeconds(TimeoutOf(a[0]));
    } else if (s.verb == "wait-frame") {
      // Every frame put on screen is looked at the moment it is there (not at the next
      // engine frame), and the line is printed then, so whoever times the output stops at
      // the frame itself.
      struct Watch {
        std::string path;
        bool shown = false;
        bool gaveUp = false;
        // Kept inside the object so that it can register itself again for the next frame.
        std::function<void()> check;
      };
      auto watch = std::make_shared<Watch>();
      watch->path = a[0];
      // A strong pointer captured in `check` would make the object own itself and never be freed.
      std::weak_ptr<Watch> weak = watch;
      watch->check = [weak, run, source = s.source] {
        auto w = weak.lock();
        // After the step has timed out, a late frame must not print "ok" behind its FAIL line.
        if (!w || w->gaveUp) return;
        if (!w->path.empty() && !Shows(Driver::Resolve(w->path))) {
          Window::Main().WhenFrameShown(w->check);
          return;
        }
        w->shown = true;
        *run->out << "ok " << source << std::endl;
      };
      // Registered before the frame is asked for, so that frame cannot slip by; the request
      // matters because an idle scene draws no new frames.
      Window::Main().WhenFrameShown(watch->check);
      Window::Main().RequestFrame();
      double timeout = TimeoutOf(a[1]);
      std::function<bool()> cond = [watch] { return watch->shown; };
      ok = co_await Poll(cond, timeout);
      watch->gaveUp = true;
      // The callback has already printed this step's "ok" line, so the shared one below is
      // skipped.
      if (ok) continue;
      why = a[0].empty() ? "no frame was shown" : "no frame showed " + a[0];
    } else if (s.verb == "wait-raised") {
      double timeout = TimeoutOf(a[0]);
      // The count is compared with zero, not with its value when the step began, so an earlier
      // raise satisfies it too.
      std::function<bool()> cond = [] { return Window::Main().TimesRaised() > 0 && Window::Main().Visible(); };
      ok = co_await Poll(cond, timeout);
      if (!ok) why = "the window was not raised";
    } else if (s.verb == "wait-until") {
      bool wantVisible = a[1] == "visible";
      // Plain locals around co_await: the compiler mishandles conditionals inside it.
      std::string timeoutText;
      if (a.size() > 2) timeoutText = a[2];
      double timeout = TimeoutOf(timeoutText);
      // An element that does not exist counts as not visible, so waiting for one to vanish also
      // succeeds when it is removed.
      std::function<bool()> cond = [&] { return Shows(Driver::Resolve(a[0])) == wantVisible; };
      ok = co_await Poll(cond, timeout);
      if (!ok) why = a[0] + " is not " + a[1];
    } else if (s.verb == "expect-text") {
      std::string seen;
      double timeout = TimeoutOf(a[2]);
      std::function<bool()> cond = [&] {
        Node n = Driver::Resolve(a[0]);
        // Remembers what the last try saw, for the failure message. The comparison is exact,
        // unlike "expect-visible-text".
        seen = n.Valid() ? TextOf(n) : "<no element>";
        return n.Valid() && seen == a[1];
      };
      ok = co_await Poll(cond, timeout);
      if (!ok) why = "text is \"" + seen + "\"";
    } else if (s.verb == "expect-property") {
      // What the template drew with: a colour as #rrggbb (#aarrggbb when translucent).
      std::string seen;
      double timeout = TimeoutOf(a[3]);
      std::function<bool()> cond = [&] {
        QQuickItem* item = qt::ItemOf(Driver::Resolve(a[0]));
        seen = item ? PropertyText(item, a[1]) : "<no element>";
        return item && seen == a[2];
      };
      ok = co_await Poll(cond, timeout);
      if (!ok) why = a[1] + " is " + seen;
    } else if (s.verb == "expect-visible-text") {
      double timeout = TimeoutOf(a[1]);
      std::function<bool()> cond = [&] { return Window::Exists() && AnyVisibleText(Window::Main().Root(), a[0]); };
      ok = co_await Poll(cond, timeout);
      if (!ok) why = "no visible text contains \"" + a[0] + "\"";
    } else if (s.verb == "expect-tip") {
      double timeout = TimeoutOf(a[1]);
      // Filled by OnTop when a tip was found but could not be seen; still empty at the end, it
      // means that no tip turned up at all.
      std::string covered;
      std::function<bool()> cond = [&] {
        if (!TipProbe()) return false;
        for (const Node& tip : TipProbe()(a[0]))
          if (Driver::OnTop(tip, &covered)) return true;
        return false;
      };
      ok = co_await Poll(cond, timeout);
      if (!ok) why = covered.empty() ? "no tip \"" + a[0] + "\"" : "the tip \"" + a[0] + "\" is not seen: " + covered;
    } else if (s.verb == "expect-focus") {
      // The element itself holds the keyboard focus (not one inside it).
      std::string held;
      std::function<bool()> cond = [&] {
        const Node focused = Window::Main().Focused();
        held = focused.Valid() ? qt::Describe(qt::ItemOf(focused)) : "nothing";
        const Node want = Driver::Resolve(a[0]);
        // Compares the items, so two different paths to the same element agree.
        return want.Valid() && focused.Valid() && qt::ItemOf(want) == qt::ItemOf(focused);
      };
      ok = co_await Poll(cond, kDefaultTimeout);
      if (!ok) why = "the focus is on " + held;
    } else if (s.verb == "expect-clipboard") {
      // The desktop's own clipboard, the one the app writes and other programs read.
      double timeout = TimeoutOf(a[1]);
      std::string held;
      std::function<bool()> cond = [&] {
        held = Clipboard::Text();
        return held == a[0];
      };
      ok = co_await Poll(cond, timeout);
      if (!ok) why = "the clipboard holds \"" + held + "\"";
    } else if (s.verb == "window") {
      double w = 0, h = 0;
      IsNumber(a[0], &w);
      IsNumber(a[1], &h);
      Window::Main().Resize(static_cast<int>(w), static_cast<int>(h));
      co_await platform::NextFrame();
      co_await platform::NextFrame();
    } else if (s.verb == "expect-inside") {
      // Shown and wholly inside the window: nothing of it cut off by the window's edges.
      std::string where;
      std::function<bool()> cond = [&] {
        Node n = Driver::Resolve(a[0]);
        if (!Shows(n)) {
          where = "it is not visible";
          return false;
        }
        QQuickItem* i = qt::ItemOf(n);
        // The rectangle in scene coordinates takes in any scaling or offset of the ancestors.
        const QRectF r = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        const QRectF win(0, 0, Window::Main().Width(), Window::Main().Height());
        std::ostringstream o;
        o << "it lies at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in a window of "
          << win.width() << "x" << win.height();
        where = o.str();
        // Half a pixel of overhang is forgiven for rounding: a left edge at -0.4 passes, one at
        // -0.6 fails. An element without area fails.
        return r.width() > 0 && r.height() > 0 && win.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r);
      };
      ok = co_await Poll(cond, TimeoutOf(a[1]));
      if (!ok) why = a[0] + ": " + where;
    } else if (s.verb == "dump") {
      // Without an argument the canvas is dumped, or the window's root when no canvas is set.
      Node n = a.empty() ? (CanvasNode().Valid() ? CanvasNode() : Window::Main().Root()) : Driver::Resolve(a[0]);
      if (!n.Valid()) {
        ok = false;
        why = "no element at " + a[0];
      } else {
        // Printed ahead of the dump, so the tree follows its "ok" line; `continue` then avoids a
        // second one.
        out << "ok " << s.source << "\n";
        Driver::Dump(n, out);
        out.flush();
        continue;
      }
    } else if (s.verb == "screenshot") {
      std::string error;
      if (!Window::Main().SaveScreenshot(a[0], &error)) {
        ok = false;
        why = error;
      } else {
        // This step prints its own "ok" line with the size and colour count, which can give away a
        // blank picture.
        out << "ok " << s.source << " (" << Window::Main().Width() << "x" << Window::Main().Height() << ", "
            << Window::Main().LastScreenshotColours() << " colours)" << std::endl;
        continue;
      }
    } else if (s.verb == "quit") {
      // Ends the run as passed; any steps after it are not carried out.
      out << "ok quit" << std::endl;
      if (run->done) run->done(0);
      co_return;
    }
    if (!ok) {
      // The first failure ends the run, since later steps may build on the one that failed.
      out << "FAIL " << s.source << ": " << why << std::endl;
      if (run->done) run->done(1);
      co_return;
    }
    out << "ok " << s.source << std::endl;
  }
  // Running out of steps counts as success, just as "quit" does.
  if (run->done) run->done(0);
}

}  // namespace
}  // namespace platform::ui
