// The element facades over Qt Quick items: text, image, button, toggle, slider, input
// field, scroll area, canvas group and pointer events.
#include <QAccessible>
#include <QDesktopServices>
#include <QFont>
#include <QUrl>
#include <QFontMetricsF>
#include <QQmlContext>
#include <QQmlProperty>
#include <QTextDocumentFragment>

#include "platform/qt/Markdown.h"
#include "platform/qt/NodeState.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/ZImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/ScrollArea.h"
#include "platform/ui/Text.h"

namespace platform::ui {
using namespace qt;

namespace {
QColor ToQ(Color c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }
Color FromQ(const QColor& c) {
  return {static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF()),
          static_cast<float>(c.alphaF())};
}

// Values of the textFormat property of a Qt Quick Text item, written as plain numbers through
// setProperty.
constexpr int kPlainText = 0;
constexpr int kStyledText = 4;
constexpr int kRichText = 1;

// The app's rich-text tags in the scene's styled-text form. Only <color=...>, <b>, <i> and
// <size=...> are markup; everything else is escaped and shows as written.
bool ToStyled(const std::string& raw, std::string& out, std::string* plain) {
  bool rich = false;
  out.clear();
  if (plain) plain->clear();
  for (size_t i = 0; i < raw.size();) {
    char c = raw[i];
    if (c == '<') {
      size_t close = raw.find('>', i);
      if (close != std::string::npos) {
        std::string tag = raw.substr(i + 1, close - i - 1);
        // Tag names match in any letter case, while the colour value is cut from the unchanged
        // tag.
        std::string lower = tag;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string replacement;
        bool known = true;
        if (lower.rfind("color=", 0) == 0) {
          std::string v = tag.substr(6);
          if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
          bool ok = !v.empty();
          // The value goes between quotes in the font tag, so it may hold letters, digits and #
          // and nothing else. With any other character the whole tag is shown as text.
          for (char ch : v) ok = ok && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '#');
          // With #FF000080 the last two digits, 80, move to the front and give #80FF0000. The
          // length of 9 is the # and eight digits; shorter values stay as they are.
          if (ok && v.front() == '#' && v.size() == 9) v = "#" + v.substr(7, 2) + v.substr(1, 6);  // RRGGBBAA -> AARRGGBB
          if (ok) replacement = "<font color=\"" + v + "\">";
          else known = false;
        } else if (lower == "/color") {
          replacement = "</font>";
        } else if (lower == "b" || lower == "/b" || lower == "i" || lower == "/i") {
          replacement = "<" + lower + ">";
        } else if (lower.rfind("size=", 0) == 0 || lower == "/size") {
          // Size tags vanish without an effect on the size, but they count as known, so the text
          // still becomes styled.
          replacement.clear();
        } else {
          known = false;
        }
        if (known) {
          rich = true;
          out += replacement;
          i = close + 1;
          continue;
        }
      }
      // Just the < is escaped and the scan goes on with the next character, so a real tag further
      // on is still found. In "a < b <b>x</b>" the first < pairs with the > of <b>, is not a known
      // tag, and the later <b> is then read by itself.
      out += "&lt;";
      if (plain) *plain += c;
      ++i;
      continue;
    }
    if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '\n') out += "<br>";
    else out += c;
    if (plain) *plain += c;
    ++i;
  }
  return rich;
}
}  // namespace

// A text the app sets reaches a screen reader as a text to read, by its words rather than
// its marks.
void NodeState::TellReaders(const std::string& words) {
  // Accessible is an attached QML property, and its name can be resolved only within the item's
  // QML context. An item without a context is left alone.
  QQmlContext* context = qmlContext(item_);
  if (!context) return;
  // The role is written once for an item; the name follows each new text.
  if (!readerRole) {
    QQmlProperty(item_, QStringLiteral("Accessible.role"), context).write(static_cast<int>(QAccessible::StaticText));
    readerRole = true;
  }
  QQmlProperty(item_, QStringLiteral("Accessible.name"), context).write(Q(words));
}

void NodeState::onReaderText() {
  // The words the app set are told as it sets them (styled text by its words, Markdown by
  // its blocks); a template's own text by what it shows.
  if (hasRawText || markdown) return;
  const QString text = item_->property("text").toString();
  // A template text such as <b>Hi</b> is told as Hi: the HTML is parsed and its tags dropped. Text
  // that does not look like markup is passed on unchanged.
  TellReaders(S(Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text));
}

// Puts a text on screen in the present format and refits the element. The caller stores rawText
// itself, because shown may differ from it: SetTypingText passes a version prepared for half-typed
// Markdown.
void NodeState::ApplyText(const std::string& shown, bool typing) {
  if (markdown) {
    // The element itself stays empty: its blocks show the text.
    item_->setProperty("textFormat", kPlainText);
    item_->setProperty("text", QString());
    if (!blocks) blocks = new MarkdownBlocks(item_);
    // Blocks may be new here, so they get the selectable flag that SetSelectable stored earlier.
    blocks->SetSelectable(selectable);
    blocks->Show(shown, typing);
  } else {
    // Removes the blocks left from a Markdown text, which would otherwise stay over the item's own
    // text. Deleting null does nothing, so this is fine for a text that had none.
    delete blocks.data();
    std::string styled, plain;
    // With richText off, ToStyled is not run and the tags show as written.
    bool rich = richText && ToStyled(shown, styled, &plain);
    item_->setProperty("textFormat", rich ? kStyledText : kPlainText);
    item_->setProperty("text", Q(rich ? styled : shown));
    TellReaders(rich ? plain : shown);
  }
  ApplyFit();
}

// Links in a Markdown text open in the system browser; other schemes are not followed.
void NodeState::onLinkActivated(const QString& link) {
  const QUrl url(link);
  const QString scheme = url.scheme().toLower();
  // Without this test a link in the text could start whatever program the system has tied to its
  // scheme.
  if (url.isValid() && (scheme == "http" || scheme == "https")) QDesktopServices::openUrl(url);
}

// ================================================================ text

TextElement TextElement::Of(const Node& node) { return node.Kind() == NodeKind::Text ? TextElement(node) : TextElement(); }
bool TextElement::Valid() const { return node_.Kind() == NodeKind::Text; }

std::string TextElement::Text() const {
  QQuickItem* i = ItemOf(node_);
  if (!i) return {};
  NodeState* s = NodeState::Get(i);
  // The item's own property holds the escaped form of a styled text and is empty for Markdown, so
  // the text the app set is returned from the state. The property answers for a text that still
  // comes from the template.
  if (s && s->hasRawText) return s->rawText;
  return S(i->property("text").toString());
}

void TextElement::SetText(const std::string& text) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return;
  NodeState* s = NodeState::Ensure(i);
  if (s->hasRawText && s->rawText == text) {
    // The typed text is the whole text now.
    if (s->markdown && s->blocks) s->blocks->EndTyping();
    return;
  }
  s->hasRawText = true;
  s->rawText = text;
  s->ApplyText(text);
}

void TextElement::SetTypingText(const std::string& text) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return;
  NodeState* s = NodeState::Ensure(i);
  // Half-written markup gets special care in Markdown alone; a tagged text is set the normal way.
  if (!s->markdown) return SetText(text);
  if (s->hasRawText && s->rawText == text) return;
  s->hasRawText = true;
  // The state keeps the text as typed, and the prepared version goes to the screen only. Text()
  // and the comparison in SetText depend on that.
  s->rawText = text;
  s->ApplyText(MarkdownWhileTyping(text), true);
}

std::string TextElement::PlainText() const {
  std::string raw = Text();
  NodeState* s = NodeState::Get(ItemOf(node_));
  if (s && s->markdown) return MarkdownPlainText(raw);
  // A node without state counts as rich text, the same default RichText() gives, so the tags of a
  // template text are removed too.
  if (s && !s->richText) return raw;
  std::string styled, plain;
  return ToStyled(raw, styled, &plain) ? plain : raw;
}

bool TextElement::Selectable() const {
  NodeState* s = NodeState::Get(ItemOf(node_));
  return s && s->selectable;
}

void TextElement::SetSelectable(bool on) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return;
  NodeState* s = NodeState::Ensure(i);
  // The flag is stored for a tagged text as well and takes effect once ApplyText builds Markdown
  // blocks.
  s->selectable = on;
  if (s->markdown && s->blocks) s->blocks->SetSelectable(on);
}

std::string TextElement::SelectedText() const {
  NodeState* s = NodeState::Get(ItemOf(node_));
  return s && s->markdown && s->blocks ? S(s->blocks->SelectedText()) : std::string();
}

void TextElement::ClearSelection() {
  NodeState* s = NodeState::Get(ItemOf(node_));
  if (s && s->markdown && s->blocks) s->blocks->ClearSelection();
}

TextFormat TextElement::Format() const {
  NodeState* s = NodeState::Get(ItemOf(node_));
  return s && s->markdown ? TextFormat::Markdown : TextFormat::Tagged;
}

void TextElement::SetFormat(TextFormat format) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return;
  NodeState* s = NodeState::Ensure(i);
  const bool markdown = format == TextFormat::Markdown;
  if (s->markdown == markdown) return;
  // Must be read before hasRawText is cleared below; after that Text() would return the item's
  // property, which may be escaped or empty.
  std::string text = Text();
  s->markdown = markdown;
  // The connection is made once and stays when the format changes back. Connecting on each switch
  // to Markdown would open a clicked link several times.
  if (markdown && !s->linkConnected) {
    s->linkConnected = true;
    QObject::connect(i, SIGNAL(linkActivated(QString)), s, SLOT(onLinkActivated(QString)));
  }
  // Makes SetText treat the text as new. Otherwise it would find the same rawText and return
  // without drawing it in the other format.
  s->hasRawText = false;
  SetText(text);
}

Color TextElement::GetColor() const {
  QQuickItem* i = ItemOf(node_);
  return i ? FromQ(i->property("color").value<QColor>()) : Color{};
}
void TextElement::SetColor(Color c) {
  if (QQuickItem* i = ItemOf(node_)) i->setProperty("color", ToQ(c));
}

int TextElement::FontSize() const {
  QQuickItem* i = ItemOf(node_);
  if (!i) return 0;
  QFont f = i->property("font").value<QFont>();
  // QFont reports a pixel size of -1 when the font was set in points; the point size, cut to a
  // whole number, is returned then.
  return f.pixelSize() > 0 ? f.pixelSize() : static_cast<int>(f.pointSizeF());
}
void TextElement::SetFontSize(int size) {
  QQuickItem* i = ItemOf(node_);
  if (!i || size <= 0) return;
  // The font property is a value, so it is read, changed and written back whole, which keeps the
  // family, weight and other settings.
  QFont f = i->property("font").value<QFont>();
  f.setPixelSize(size);
  i->setProperty("font", f);
  NodeState::Ensure(i)->ApplyFit();
}

void TextElement::SetAlignment(TextAnchor a) {
  QQuickItem* i = ItemOf(node_);
  if (!i) return;
  int k = static_cast<int>(a);
  const int h[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  const int v[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
  // The anchor numbers run along a three by three grid, row by row from the top left, so the
  // remainder gives the column and the quotient the row. Anchor 5 gives 5 % 3 = 2, right, and 5 /
  // 3 = 1, middle. Values outside 0 to 8 would read past the arrays.
  i->setProperty("horizontalAlignment", h[k % 3]);
  i->setProperty("verticalAlignment", v[k / 3]);
}

bool TextElement::RichText() const {
  NodeState* s = NodeState::Get(ItemOf(node_));
  return !s || s->richText;
}
void TextElement::SetRichText(bool on) {
  QQuickItem* i = ItemOf(node_);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  if (s->richText == on) return;
  // Follows SetFormat: fetch the text, change the flag, then clear hasRawText so that SetText
  // draws the same text again.
  std::string text = Text();
  s->richText = on;
  s->hasRawText = false;
  SetText(text);
}

void TextElement::SetOutline(Color c, float width) {
  QQuickItem* i = ItemOf(node_);
  if (!i) return;
  // The width is just remembered in the state; the outline style of a Qt Quick Text has no
  // thickness setting.
  NodeState::Ensure(i)->outlineWidth = width;
  i->setProperty("style", 1);  // Text.Outline
  i->setProperty("styleColor", ToQ(c));
}
void TextElement::ClearOutline() {
  QQuickItem* i = ItemOf(node_);
  if (!i) return;
  NodeState::Ensure(i)->outlineWidth = 0;
  i->setProperty("style", 0);
}
bool TextElement::HasOutline() const {
  QQuickItem* i = ItemOf(node_);
  return i && i->property("style").toInt() == 1;
}

namespace {
// Gives null for a text that is not Markdown and for a Markdown text with no blocks yet. The
// measuring methods below then ask the item itself.
MarkdownBlocks* BlocksOf(QQuickItem* i) {
  NodeState* s = NodeState::Get(i);
  return s && s->markdown ? s->blocks.data() : nullptr;
}
}  // namespace

float TextElement::PreferredWidth() const {
  QQuickItem* i = ItemOf(node_);
  // The item's own text is empty in Markdown mode, so its implicit width would say nothing about
  // what is shown.
  if (MarkdownBlocks* b = BlocksOf(i)) return static_cast<float>(b->ImplicitWidth());
  return i ? static_cast<float>(i->implicitWidth()) : 0;
}
float TextElement::PreferredHeight() const {
  QQuickItem* i = ItemOf(node_);
  if (MarkdownBlocks* b = BlocksOf(i))
    if (const qreal h = b->ImplicitHeight(); h > 0) return static_cast<float>(h);
  return i ? static_cast<float>(i->implicitHeight()) : 0;
}
float TextElement::MinWidth() const {
  auto v = node_.NumberProperty("minimumWidth");
  return v ? static_cast<float>(*v) : 0.f;
}
float TextElement::MinHeight() const {
  QQuickItem* i = ItemOf(node_);
  if (!i) return 0;
  if (auto v = node_.NumberProperty("minimumHeight")) return static_cast<float>(*v);
  // Without a minimumHeight property, one line of the current font is the minimum.
  return static_cast<float>(QFontMetricsF(i->property("font").value<QFont>()).height());
}
int TextElement::LineCount() const {
  QQuickItem* i = ItemOf(node_);
  if (MarkdownBlocks* b = BlocksOf(i)) return b->LineCount();
  return i ? i->property("lineCount").toInt() : 0;
}

void TextElement::SetFit(FitMode horizontal, FitMode vertical) {
  QQuickItem* i = ItemOf(node_);
  if (!i) return;
  // Both modes are stored before ApplyFit runs, so the element is sized once with the new pair.
  // ApplyText and SetFontSize call ApplyFit again later, which keeps the size in step with new
  // content.
  NodeState* s = NodeState::Ensure(i);
  s->fitH = horizontal;
  s->fitV = vertical;
  s->ConnectFit();
  s->ApplyFit();
}
FitMode TextElement::HorizontalFit() const {
  NodeState* s = NodeState::Get(ItemOf(node_));
  return s ? s->fitH : FitMode::Unconstrained;
}
FitMode TextElement::VerticalFit() const {
  NodeState* s = NodeState::Get(ItemOf(node_));
  return s ? s->fitV : FitMode::Unconstrained;
}
void TextElement::Fit() {
  if (NodeState* s = NodeState::Get(ItemOf(node_))) s->ApplyFit();
}

// ================================================================ image

namespace {
// The cast gives null for an item of another class, and that one test decides Valid() and makes
// the getters return their defaults and the setters do nothing.
ZImage* Img(const Node& n) { return qobject_cast<ZImage*>(ItemOf(n)); }
}  // namespace

ImageElement ImageElement::Of(const Node& node) { return Img(node) ? ImageElement(node) : ImageElement(); }
bool ImageElement::Valid() const { return Img(node_) != nullptr; }
Sprite ImageElement::GetSprite() const { auto* z = Img(node_); return z ? z->sprite() : Sprite(); }
void ImageElement::SetSprite(const Sprite& s) { if (auto* z = Img(node_)) z->setSprite(s); }
Color ImageElement::GetColor() const { auto* z = Img(node_); return z ? FromQ(z->color()) : Color{}; }
void ImageElement::SetColor(Color c) { if (auto* z = Img(node_)) z->setColor(ToQ(c)); }
// The image enums cross into ZImage as plain ints by a cast in both directions, so the numbers of
// their enumerators must agree with the ones ZImage uses. The same holds for the fill method and
// the fill origin.
ImageType ImageElement::Type() const { auto* z = Img(node_); return z ? static_cast<ImageType>(z->type()) : ImageType::Simple; }
void ImageElement::SetType(ImageType t) { if (auto* z = Img(node_)) z->setType(static_cast<int>(t)); }
FillMethod ImageElement::GetFillMethod() const {
  auto* z = Img(node_);
  return z ? static_cast<FillMethod>(z->fillMethod()) : FillMethod::Horizontal;
}
void ImageElement::SetFillMethod(FillMethod m) { if (auto* z = Img(node_)) z->setFillMethod(static_cast<int>(m)); }
FillOrigin ImageElement::GetFillOrigin() const {
  auto* z = Img(node_);
  return z ? static_cast<FillOrigin>(z->fillOrigin()) : FillOrigin::LeftOrBottom;
}
void ImageElement::SetFillOrigin(FillOrigin o) { if (auto* z = Img(node_)) z->setFillOrigin(static_cast<int>(o)); }
float ImageElement::FillAmount() const { auto* z = Img(node_); return z ? static_cast<float>(z->fillAmount()) : 0; }
void ImageElement::SetFillAmount(float a) { if (auto* z = Img(node_)) z->setFillAmount(a); }
void ImageElement::SetNativeSize() {
  auto* z = Img(node_);
  // Without a sprite there is no size to take, and the node keeps the one it has.
  if (!z || !z->sprite()) return;
  node_.SetSize({static_cast<float>(z->spriteWidth()), static_cast<float>(z->spriteHeight())});
}
bool ImageElement::HasMaterial() const { auto* z = Img(node_); return z && z->materialValue() >= 0; }
float ImageElement::MaterialValue() const {
  auto* z = Img(node_);
  return z && z->materialValue() >= 0 ? static_cast<float>(z->materialValue()) : 0;
}
// A negative value means no material, so the clamp to 0..1 keeps a value such as -0.2 from
// removing it; it becomes 0. ClearMaterial is the way to remove it.
void ImageElement::SetMaterialValue(float v) { if (auto* z = Img(node_)) z->setMaterialValue(std::clamp(v, 0.f, 1.f)); }
void ImageElement::ClearMaterial() { if (auto* z = Img(node_)) z->setMaterialValue(-1); }
bool ImageElement::RaycastTarget() const { auto* z = Img(node_); return z && z->raycastTarget(); }
void ImageElement::SetRaycastTarget(bool on) { if (auto* z = Img(node_)) z->setRaycastTarget(on); }
bool ImageElement::IsRaw() const { auto* z = Img(node_); return z && z->raw(); }

// ================================================================ button

namespace {
// An item is a button by its signal and not by its kind, so toggles can be used through Button as
// well. The signature must match exactly: a clicked signal that carries an argument does not
// count.
bool HasClicked(QQuickItem* i) { return i && i->metaObject()->indexOfSignal("clicked()") >= 0; }
}  // namespace

Button Button::Of(const Node& node) { return HasClicked(ItemOf(node)) ? Button(node) : Button(); }
bool Button::Valid() const { return HasClicked(ItemOf(node_)); }

int Button::AddClick(std::function<void()> listener) {
  QQuickItem* i = ItemOf(node_);
  // 0 is returned as the id when no listener was added.
  if (!HasClicked(i)) return 0;
  NodeState* s = NodeState::Ensure(i);
  s->ConnectClick();
  return s->clicks.Add(std::move(listener));
}
void Button::RemoveClick(int id) { if (NodeState* s = NodeState::Get(ItemOf(node_))) s->clicks.Remove(id); }
void Button::RemoveAllClicks() { if (NodeState* s = NodeState::Get(ItemOf(node_))) s->clicks.items.clear(); }
int Button::ClickListenerCount() const {
  NodeState* s = NodeState::Get(ItemOf(node_));
  return s ? static_cast<int>(s->clicks.items.size()) : 0;
}
// Runs the listeners directly, without the item's clicked() signal and with no test of
// Interactable() here.
void Button::InvokeClick() { if (NodeState* s = NodeState::Get(ItemOf(node_))) s->clicks.Call(); }
void Button::Focus() {
  if (QQuickItem* i = ItemOf(node_)) i->forceActiveFocus(Qt::OtherFocusReason);
}
bool Button::Interactable() const {
  QQuickItem* i = ItemOf(node_);
  NodeState* s = NodeState::Get(i);
  // Answers with the flag the app set on this element, which is kept apart from the state of a
  // canvas group. An item without state was never switched off, so it counts as interactable.
  return i && (s ? s->ownInteractable : true);
}
void Button::SetInteractable(bool on) {
  QQuickItem* i = ItemOf(node_);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  s->ownInteractable = on;
  s->ApplyEnabled();
}

// ================================================================ toggle

Toggle Toggle::Of(const Node& node) { return node.Kind() == NodeKind::Toggle ? Toggle(node) : Toggle(); }
bool Toggle::Valid() const { return node_.Kind() == NodeKind::Toggle; }
bool Toggle::IsOn() const { QQuickItem* i = ItemOf(node_); return i && i->property("checked").toBool(); }
void Toggle::SetIsOn(bool on, bool notify) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return;
  NodeState* s = NodeState::Ensure(i);
  s->ConnectToggle();
  // Setting the property emits its change signal before setProperty returns, so the guard has to
  // be in place around the write. The old value is put back, not false, so that a silent call made
  // inside another silent call does not end the outer one's silence.
  bool g = s->toggleGuard;
  s->toggleGuard = !notify;
  i->setProperty("checked", on);
  s->toggleGuard = g;
}
int Toggle::AddValueChanged(std::function<void(bool)> listener) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return 0;
  NodeState* s = NodeState::Ensure(i);
  s->ConnectToggle();
  return s->toggleListeners.Add(std::move(listener));
}
void Toggle::RemoveValueChanged(int id) { if (NodeState* s = NodeState::Get(ItemOf(node_))) s->toggleListeners.Remove(id); }
// The flag is the one Button uses, reached through Button::Of, so the toggle's item needs a
// clicked() signal for these two methods.
bool Toggle::Interactable() const { return Button::Of(node_).Interactable(); }
void Toggle::SetInteractable(bool on) { Button::Of(node_).SetInteractable(on); }
void Toggle::SetGroup(const ToggleGroup& group) { ToggleGroup(group).Add(*this); }

ToggleGroup ToggleGroup::Of(const Node& holder) {
  QQuickItem* i = ItemOf(holder);
  if (!i) return ToggleGroup();
  NodeState* s = NodeState::Ensure(i);
  // The group's data lives in the state of the holder item and is made on first use, so two calls
  // with the same holder give handles to the same group.
  if (!s->group) s->group = std::make_unique<ToggleGroupState>();
  return ToggleGroup(holder);
}
bool ToggleGroup::Valid() const {
  NodeState* s = NodeState::Get(ItemOf(holder_));
  return s && s->group;
}
bool ToggleGroup::AllowSwitchOff() const {
  NodeState* s = NodeState::Get(ItemOf(holder_));
  return s && s->group && s->group->allowSwitchOff;
}
void ToggleGroup::SetAllowSwitchOff(bool on) {
  NodeState* s = NodeState::Get(ItemOf(holder_));
  if (s && s->group) s->group->allowSwitchOff = on;
}
void ToggleGroup::Add(const Toggle& t) {
  NodeState* s = NodeState::Get(ItemOf(holder_));
  QQuickItem* ti = ItemOf(t.node());
  if (!s || !s->group || !ti) return;
  // Adding a toggle a second time changes nothing.
  for (auto& existing : s->group->toggles)
    if (existing == ti) return;
  s->group->toggles.push_back(ti);
  NodeState* ts = NodeState::Ensure(ti);
  // The link goes both ways: the group lists its toggles, and a toggle knows its holder, so a
  // change of the toggle can be traced back to the group.
  ts->groupHolder = ItemOf(holder_);
  ts->ConnectToggle();
}
bool ToggleGroup::AnyTogglesOn() const {
  NodeState* s = NodeState::Get(ItemOf(holder_));
  if (!s || !s->group) return false;
  for (auto& t : s->group->toggles)
    if (t && t->property("checked").toBool()) return true;
  return false;
}
void ToggleGroup::SetAllTogglesOff() {
  NodeState* s = NodeState::Get(ItemOf(holder_));
  if (!s || !s->group) return;
  bool allow = s->group->allowSwitchOff;
  // Switching off is allowed for the length of the loop, since a group that does not allow it
  // insists on one toggle being on. The former setting is put back below.
  s->group->allowSwitchOff = true;
  for (auto& t : s->group->toggles)
    if (t) t->setProperty("checked", false);
  // Writing checked can run listeners, and these may remove the holder, so its state is looked up
  // afresh before the setting is restored.
  if (NodeState* again = NodeState::Get(ItemOf(holder_)); again && again->group) again->group->allowSwitchOff = allow;
}

// ================================================================ slider

Slider Slider::Of(const Node& node) { return node.Kind() == NodeKind::Slider ? Slider(node) : Slider(); }
bool Slider::Valid() const { return node_.Kind() == NodeKind::Slider; }
float Slider::Value() const { QQuickItem* i = ItemOf(node_); return i ? static_cast<float>(i->property("value").toDouble()) : 0; }
float Slider::MinValue() const { QQuickItem* i = ItemOf(node_); return i ? static_cast<float>(i->property("from").toDouble()) : 0; }
float Slider::MaxValue() const { QQuickItem* i = ItemOf(node_); return i ? static_cast<float>(i->property("to").toDouble()) : 0; }
void Slider::SetRange(float min, float max) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return;
  // The range should be set before the value, because SetValue limits a value to the range in
  // force at that moment: with 0 to 1 still set, 5 becomes 1.
  i->setProperty("from", min);
  i->setProperty("to", max);
}
void Slider::SetValue(float v, bool notify) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return;
  NodeState* s = NodeState::Ensure(i);
  s->ConnectSlider();
  // A slider may run backwards, and std::clamp needs its lower bound first. From 10 to 0, lo is 0
  // and hi is 10, so 12 becomes 10.
  float lo = std::min(MinValue(), MaxValue()), hi = std::max(MinValue(), MaxValue());
  bool g = s->sliderGuard;
  // Works like the guard in Toggle::SetIsOn: on while the property is written without notice, then
  // back to its former value.
  s->sliderGuard = !notify;
  i->setProperty("value", std::clamp(v, lo, hi));
  s->sliderGuard = g;
}
int Slider::AddValueChanged(std::function<void(float)> listener) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return 0;
  NodeState* s = NodeState::Ensure(i);
  s->ConnectSlider();
  return s->sliderListeners.Add(std::move(listener));
}
void Slider::RemoveValueChanged(int id) { if (NodeState* s = NodeState::Get(ItemOf(node_))) s->sliderListeners.Remove(id); }
bool Slider::Interactable() const {
  NodeState* s = NodeState::Get(ItemOf(node_));
  return Valid() && (!s || s->ownInteractable);
}
void Slider::SetInteractable(bool on) {
  QQuickItem* i = ItemOf(node_);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  s->ownInteractable = on;
  s->ApplyEnabled();
}

// ================================================================ input field

namespace {
// The common entry for calls that need a working input field: it refuses other kinds of node,
// makes the state and connects the signals. Plain getters and the Remove methods mostly use
// NodeState::Get, so that asking or removing creates nothing.
NodeState* Input(const Node& n) {
  QQuickItem* i = ItemOf(n);
  if (KindOf(i) != NodeKind::InputField) return nullptr;
  NodeState* s = NodeState::Ensure(i);
  s->ConnectInput();
  return s;
}
}  // namespace

InputField InputField::Of(const Node& node) { return node.Kind() == NodeKind::InputField ? InputField(node) : InputField(); }
bool InputField::Valid() const { return node_.Kind() == NodeKind::InputField; }
std::string InputField::Text() const { QQuickItem* i = ItemOf(node_); return i && Valid() ? S(i->property("text").toString()) : ""; }
void InputField::SetText(const std::string& text) { if (NodeState* s = Input(node_)) s->ApplyInputText(Q(text), true); }
void InputField::SetTextWithoutNotify(const std::string& text) { if (NodeState* s = Input(node_)) s->ApplyInputText(Q(text), false); }
int InputField::CharacterLimit() const { NodeState* s = NodeState::Get(ItemOf(node_)); return s ? s->charLimit : 0; }
void InputField::SetCharacterLimit(int units) {
  if (NodeState* s = Input(node_)) {
    s->charLimit = std::max(0, units);
    // The text already in the field goes through ApplyInputText again, so that the new limit is
    // applied to it and not just to later input. The content type and the line type do the same. A
    // negative limit is stored as 0.
    s->ApplyInputText(s->item()->property("text").toString(), true);
  }
}
InputContentType InputField::ContentType() const {
  NodeState* s = NodeState::Get(ItemOf(node_));
  return s ? s->contentType : InputContentType::Standard;
}
void InputField::SetContentType(InputContentType type) {
  if (NodeState* s = Input(node_)) {
    s->contentType = type;
    s->ApplyInputText(s->item()->property("text").toString(), true);
  }
}
InputLineType InputField::LineType() const { NodeState* s = Input(node_); return s ? s->lineType : InputLineType::SingleLine; }
void InputField::SetLineType(InputLineType type) {
  if (NodeState* s = Input(node_)) {
    s->lineType = type;
    s->ApplyInputText(s->item()->property("text").toString(), true);
  }
}
std::string InputField::Placeholder() const {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return {};
  // Some fields have a placeholderText property, others show a separate text node named
  // Placeholder. SetPlaceholder tests in the same order, so both work on the same text.
  if (i->metaObject()->indexOfProperty("placeholderText") >= 0) return S(i->property("placeholderText").toString());
  TextElement t = TextElement::Of(node_.Find("Placeholder"));
  return t ? t.Text() : std::string();
}
void InputField::SetPlaceholder(const std::string& text) {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return;
  if (i->metaObject()->indexOfProperty("placeholderText") >= 0) {
    i->setProperty("placeholderText", Q(text));
    return;
  }
  if (TextElement t = TextElement::Of(node_.Find("Placeholder"))) t.SetText(text);
}
int InputField::AddValueChanged(std::function<void(const std::string&)> listener) {
  NodeState* s = Input(node_);
  return s ? s->inputChanged.Add(std::move(listener)) : 0;
}
void InputField::RemoveValueChanged(int id) { if (NodeState* s = NodeState::Get(ItemOf(node_))) s->inputChanged.Remove(id); }
int InputField::AddEndEdit(std::function<void(const std::string&)> listener) {
  NodeState* s = Input(node_);
  return s ? s->inputEnd.Add(std::move(listener)) : 0;
}
void InputField::RemoveEndEdit(int id) { if (NodeState* s = NodeState::Get(ItemOf(node_))) s->inputEnd.Remove(id); }
void InputField::SetOnSubmit(std::function<void()> onSubmit) {
  // There is one submit callback, so a new one replaces the former, unlike the listener lists
  // above.
  if (NodeState* s = Input(node_)) s->inputSubmit = std::move(onSubmit);
}
bool InputField::Interactable() const { NodeState* s = NodeState::Get(ItemOf(node_)); return Valid() && (!s || s->ownInteractable); }
void InputField::SetInteractable(bool on) {
  if (NodeState* s = Input(node_)) {
    s->ownInteractable = on;
    s->ApplyEnabled();
  }
}
// This is the state's own flag, which can differ from the item's active focus.
bool InputField::IsFocused() const { NodeState* s = NodeState::Get(ItemOf(node_)); return s && s->inputFocused; }
void InputField::Focus() {
  if (NodeState* s = Input(node_)) {
    s->item()->forceActiveFocus();
    // Set here directly, so IsFocused() is true right after the call even when the item has not
    // gained active focus, for example in an inactive window.
    s->inputFocused = true;
  }
}
void InputField::Deactivate() {
  NodeState* s = Input(node_);
  if (!s) return;
  // Taking the focus away can run handlers that destroy the field and its state, so the state is
  // watched and tested again afterwards.
  QPointer<NodeState> guard = s;
  if (s->item()->hasActiveFocus()) s->item()->setFocus(false);
  // Still set when losing the focus did not end the edit, or when the item had no active focus to
  // lose. The edit is ended here then. The flag is cleared before the listeners run, so a listener
  // that calls Deactivate again does not end it twice.
  if (guard && guard->inputFocused) {
    guard->inputFocused = false;
    guard->inputEnd.Call(S(guard->lastInput));
  }
}

// ================================================================ scroll area

namespace {
NodeState* Scroll(const Node& n) {
  QQuickItem* i = ItemOf(n);
  if (KindOf(i) != NodeKind::ScrollArea) return nullptr;
  NodeState* s = NodeState::Ensure(i);
  // The directions are read from the item once. Later calls must not read them again, or they
  // would overwrite what SetVertical and SetHorizontal stored.
  if (!s->scrollKnown) {
    s->scrollKnown = true;
    int dir = i->property("flickableDirection").toInt();
    // In Flickable's numbers 1 is horizontal, 2 vertical and 3 both. So 3 sets both flags, 1 just
    // the horizontal one, and other values, such as the automatic 0, count as vertical.
    s->vertical = dir != 1;
    s->horizontal = dir == 1 || dir == 3;
  }
  s->ConnectScroll();
  return s;
}
// The largest contentY: content of 900 in a view of 300 can scroll by 600. Content that is shorter
// than the view gives 0 and not a negative bound, which std::clamp in SetScrollY could not take.
double MaxY(QQuickItem* i) { return std::max(0.0, i->property("contentHeight").toDouble() - i->height()); }
}  // namespace

ScrollArea ScrollArea::Of(const Node& node) { return node.Kind() == NodeKind::ScrollArea ? ScrollArea(node) : ScrollArea(); }
bool ScrollArea::Valid() const { return node_.Kind() == NodeKind::ScrollArea; }
Node ScrollArea::Content() const {
  QQuickItem* i = ItemOf(node_);
  return i && Valid() ? MakeNode(i->property("contentItem").value<QQuickItem*>()) : Node();
}
bool ScrollArea::Vertical() const { NodeState* s = Scroll(node_); return s && s->vertical; }
void ScrollArea::SetVertical(bool on) {
  if (NodeState* s = Scroll(node_)) {
    s->vertical = on;
    s->ApplyScrollDirection();
  }
}
bool ScrollArea::Horizontal() const { NodeState* s = Scroll(node_); return s && s->horizontal; }
void ScrollArea::SetHorizontal(bool on) {
  if (NodeState* s = Scroll(node_)) {
    s->horizontal = on;
    s->ApplyScrollDirection();
  }
}
float ScrollArea::ContentHeight() const { QQuickItem* i = ItemOf(node_); return i && Valid() ? static_cast<float>(i->property("contentHeight").toDouble()) : 0; }
void ScrollArea::SetContentHeight(float h) { if (NodeState* s = Scroll(node_)) s->item()->setProperty("contentHeight", std::max(0.f, h)); }
float ScrollArea::ViewportHeight() const { QQuickItem* i = ItemOf(node_); return i ? static_cast<float>(i->height()) : 0; }
float ScrollArea::ViewportWidth() const { QQuickItem* i = ItemOf(node_); return i ? static_cast<float>(i->width()) : 0; }
float ScrollArea::ScrollY() const { QQuickItem* i = ItemOf(node_); return i && Valid() ? static_cast<float>(i->property("contentY").toDouble()) : 0; }
void ScrollArea::SetScrollY(float y) {
  NodeState* s = Scroll(node_);
  if (!s) return;
  s->item()->setProperty("contentY", std::clamp<double>(y, 0.0, MaxY(s->item())));
}
float ScrollArea::VerticalNormalizedPosition() const {
  QQuickItem* i = ItemOf(node_);
  if (!i || !Valid()) return 0;
  double max = MaxY(i);
  // 1 is the top and 0 the bottom, the reverse of contentY: at 150 of 600 the result is 1 - 0.25 =
  // 0.75. Content that fits counts as being at the top, which also avoids a division by zero.
  return max > 0 ? static_cast<float>(1 - i->property("contentY").toDouble() / max) : 1.f;
}
void ScrollArea::SetVerticalNormalizedPosition(float v) {
  NodeState* s = Scroll(node_);
  if (!s) return;
  // Undoes the formula above: 0.75 gives 0.25 * 600 = 150. The present content height is used, so
  // set the height first; ScrollToBottom does not follow content that grows later.
  s->item()->setProperty("contentY", (1 - std::clamp(v, 0.f, 1.f)) * MaxY(s->item()));
}
void ScrollArea::ScrollToTop() { SetVerticalNormalizedPosition(1); }
void ScrollArea::ScrollToBottom() { SetVerticalNormalizedPosition(0); }
// cancelFlick is called by its name through the meta object, as the item is held here as a plain
// QQuickItem.
void ScrollArea::StopMovement() { if (NodeState* s = Scroll(node_)) QMetaObject::invokeMethod(s->item(), "cancelFlick"); }
int ScrollArea::AddValueChanged(std::function<void(Vec2)> listener) {
  NodeState* s = Scroll(node_);
  return s ? s->scrollListeners.Add(std::move(listener)) : 0;
}
void ScrollArea::RemoveValueChanged(int id) { if (NodeState* s = NodeState::Get(ItemOf(node_))) s->scrollListeners.Remove(id); }

// ================================================================ canvas group

namespace {
NodeState* Group(const Node& n) {
  QQuickItem* i = ItemOf(n);
  if (!i) return nullptr;
  NodeState* s = NodeState::Ensure(i);
  // The group begins with the opacity the item already has, so the first use of a setter for
  // something else does not change how it looks.
  if (!s->hasGroup) {
    s->hasGroup = true;
    s->alpha = static_cast<float>(i->opacity());
  }
  return s;
}
}  // namespace

CanvasGroup CanvasGroup::Of(const Node& node) { return node.Valid() ? CanvasGroup(node) : CanvasGroup(); }
bool CanvasGroup::Valid() const { return node_.Valid(); }
float CanvasGroup::Alpha() const {
  QQuickItem* i = ItemOf(node_);
  return i ? static_cast<float>(i->opacity()) : 0;
}
void CanvasGroup::SetAlpha(float a) {
  if (NodeState* s = Group(node_)) {
    s->alpha = std::clamp(a, 0.f, 1.f);
    s->item()->setOpacity(s->alpha);
    // Alpha also has a part in whether screen readers are told of the content, so that is worked
    // out again after each change.
    s->ApplyReaderHidden();
  }
}
// A node on which no group setter has been called has no group yet and counts as interactable;
// BlocksRaycasts answers in the same way.
bool CanvasGroup::Interactable() const { NodeState* s = NodeState::Get(ItemOf(node_)); return Valid() && (!s || !s->hasGroup || s->groupInteractable); }
void CanvasGroup::SetInteractable(bool on) {
  if (NodeState* s = Group(node_)) {
    s->groupInteractable = on;
    // The flag must be stored first, because both calls work from the state. ApplyEnabled is also
    // what Button, Slider and InputField call after changing their own flag.
    s->ApplyEnabled();
    s->ApplyReaderHidden();
  }
}
bool CanvasGroup::BlocksRaycasts() const { NodeState* s = NodeState::Get(ItemOf(node_)); return Valid() && (!s || !s->hasGroup || s->blocksRaycasts); }
void CanvasGroup::SetBlocksRaycasts(bool on) {
  if (NodeState* s = Group(node_)) {
    s->blocksRaycasts = on;
    s->ApplyEnabled();
    s->ApplyReaderHidden();
  }
}

// ================================================================ pointer events

PointerEvents PointerEvents::Of(const Node& node) { return node.Valid() ? PointerEvents(node) : PointerEvents(); }
bool PointerEvents::Valid() const { return node_.Valid(); }
int PointerEvents::On(PointerKind kind, std::function<void(const PointerEvent&)> listener) {
  QQuickItem* i = ItemOf(node_);
  if (!i) return 0;
  NodeState* s = NodeState::Ensure(i);
  s->ConnectPointer();
  // The kind's number is the index of its listener list.
  return s->pointer[static_cast<int>(kind)].Add(std::move(listener));
}
void PointerEvents::Remove(int id) {
  NodeState* s = NodeState::Get(ItemOf(node_));
  if (!s) return;
  // The id does not tell which kind it belongs to, so all lists are searched, the long presses
  // too. This needs ids that are not shared between lists.
  for (auto& l : s->pointer) l.Remove(id);
  std::erase_if(s->longPresses, [id](const auto& lp) { return lp.id == id; });
}
int PointerEvents::OnLongPress(double seconds, std::function<void()> listener) {
  QQuickItem* i = ItemOf(node_);
  if (!i) return 0;
  NodeState* s = NodeState::Ensure(i);
  s->ConnectPointer();
  // Long presses are kept in a list of their own with their duration, so the id is drawn here and
  // not by a listener list's Add.
  int id = NextListenerId();
  s->longPresses.push_back({id, seconds, std::move(listener)});
  return id;
}
bool PointerEvents::IsPressed() const { NodeState* s = NodeState::Get(ItemOf(node_)); return s && s->pressed; }
void PointerEvents::Emit(PointerKind kind) {
  QQuickItem* i = ItemOf(node_);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  // The event is placed at the middle of the item, in its own coordinates: for an item of 200 by
  // 40 that is 100, 20.
  s->DeliverPointer(kind, QPointF(i->width() / 2, i->height() / 2));
}

}  // namespace platform::ui
