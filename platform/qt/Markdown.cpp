// Markdown for text elements: Qt's own importer (md4c) reads it, the app's look is put on
// the document (code on a tinted ground in a monospace face, ruled tables), and the scene
// gets it as rich text. Raw HTML is not read as such and images are dropped, so a text
// can never load anything.
#include "platform/qt/Markdown.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <functional>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QAccessible>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QAbstractTextDocumentLayout>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <string_view>
#include <vector>

#include "platform/qt/QtBridge.h"
#include "platform/qt/TextSelection.h"
#include "platform/qt/Theme.h"
#include "platform/qt/ZButton.h"
#include "platform/qt/UiHub.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

namespace platform::ui::qt {
namespace {

constexpr QTextDocument::MarkdownFeatures kFeatures =
    QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);
// The theme in use; the host text's colour changes with it, which renders the answer again.
QColor CodeGround() { return Theme::Inst().Colour("codeGround"); }
QColor Rule() { return Theme::Inst().Colour("rule"); }
QColor Quote() { return Theme::Inst().Colour("quote"); }

bool IsCode(const QTextCharFormat& f) {
  return f.fontFixedPitch() || f.font().fixedPitch() || f.fontFamilies().toStringList().contains("monospace");
}

bool IsCodeBlock(const QTextBlock& b) {
  const QTextBlockFormat bf = b.blockFormat();
  return bf.hasProperty(QTextFormat::BlockCodeFence) || bf.hasProperty(QTextFormat::BlockCodeLanguage);
}

// Code in the element's own size (the importer's fixed font brings a point size of its own).
QTextCharFormat CodeFormat(QTextCharFormat f, bool ground) {
  f.clearProperty(QTextFormat::FontPointSize);
  f.clearProperty(QTextFormat::FontPixelSize);
  // Chinese in code takes the app's own face, not whichever CJK face the system would pick
  // for the fixed font (a Japanese one here, with other forms of some characters).
  QStringList families;
  if (Application* app = Application::Inst(); app && !app->CodeFontFamily().empty()) families << Q(app->CodeFontFamily());
  families << QStringLiteral("monospace");
  if (const QString own = QGuiApplication::font().family(); !own.isEmpty()) families << own;
  f.setFontFamilies(families);
  f.setFontFixedPitch(true);
  if (ground) f.setBackground(CodeGround());
  return f;
}

void Dress(QTextDocument& doc) {
  struct Range {
    int from, to;
    QTextCharFormat format;
  };
  std::vector<Range> code;
  std::vector<int> images;
  QTextCursor cursor(&doc);
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const bool block = IsCodeBlock(b);
    if (block) {
      QTextBlockFormat bf = b.blockFormat();
      bf.setBackground(CodeGround());
      cursor.setPosition(b.position());
      cursor.setBlockFormat(bf);
    }
    if (b.blockFormat().hasProperty(QTextFormat::BlockQuoteLevel) && b.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0) {
      QTextCharFormat grey;
      grey.setForeground(Quote());
      cursor.setPosition(b.position());
      cursor.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(grey);
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat f = frag.charFormat();
      if (f.isImageFormat()) {
        for (int i = frag.length() - 1; i >= 0; --i) images.push_back(frag.position() + i);
      } else if (block || IsCode(f)) {
        code.push_back({frag.position(), frag.position() + frag.length(), CodeFormat(f, !block)});
      }
    }
  }
  for (const Range& r : code) {
    cursor.setPosition(r.from);
    cursor.setPosition(r.to, QTextCursor::KeepAnchor);
    cursor.setCharFormat(r.format);
  }
  // Back to front: a removal does not move the positions still to come.
  std::sort(images.begin(), images.end(), std::greater<int>());
  for (int pos : images) {
    cursor.setPosition(pos);
    cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat tf = table->format();
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(Rule());
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(8);
    table->setFormat(tf);
  }
}

}  // namespace

QString MarkdownToRichText(const std::string& markdown) {
  QTextDocument doc;
  doc.setMarkdown(QString::fromStdString(markdown), kFeatures);
  Dress(doc);
  QString html = doc.toHtml();
  // The scene's element gives the face and size: the document's own defaults are dropped.
  const qsizetype body = html.indexOf("<body");
  if (body >= 0) {
    const qsizetype end = html.indexOf('>', body);
    if (end > body) html.replace(body, end - body + 1, "<body>");
  }
  return html;
}


// ---------------------------------------------------------------- blocks

namespace {
std::string_view TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}
bool Blank(std::string_view line) { return TrimLeft(line).empty() || TrimLeft(line) == "\r"; }

// "- ", "* ", "+ ", "1. ", "1) " (or the mark alone at the end of the line).
bool ListItemLine(std::string_view line) {
  const std::string_view t = TrimLeft(line);
  if (t.empty()) return false;
  if (t[0] == '-' || t[0] == '*' || t[0] == '+') return t.size() == 1 || t[1] == ' ' || t[1] == '\t';
  size_t digits = 0;
  while (digits < t.size() && digits < 10 && t[digits] >= '0' && t[digits] <= '9') ++digits;
  if (digits == 0 || digits >= t.size() || (t[digits] != '.' && t[digits] != ')')) return false;
  return digits + 1 == t.size() || t[digits + 1] == ' ' || t[digits + 1] == '\t';
}
bool Indented(std::string_view line) { return line.starts_with("  ") || line.starts_with("\t"); }

// The fence a line opens or closes: its character and length, or 0.
size_t FenceRun(std::string_view line, char* ch) {
  const std::string_view t = TrimLeft(line);
  if (t.size() < 3 || (t[0] != '`' && t[0] != '~')) return 0;
  const size_t run = std::min(t.find_first_not_of(t[0]), t.size());
  if (run < 3) return 0;
  *ch = t[0];
  return run;
}

// The code of a fenced block (its lines between the fences) and the fence's language.
bool CodeOf(std::string_view block, QString* language, QString* code) {
  char ch = 0;
  const size_t nl = block.find('\n');
  const std::string_view first = block.substr(0, nl);
  const size_t run = FenceRun(first, &ch);
  if (run == 0) return false;
  std::string_view info = TrimLeft(first).substr(run);
  info = TrimLeft(info);
  *language = QString::fromUtf8(info.substr(0, info.find_first_of(" \t")));
  std::string_view rest = nl == std::string_view::npos ? std::string_view() : block.substr(nl + 1);
  // Without its closing fence (still typing), the code is all that follows the opening one.
  const size_t lastNl = rest.rfind('\n');
  const std::string_view lastLine = lastNl == std::string_view::npos ? rest : rest.substr(lastNl + 1);
  char closeCh = 0;
  if (FenceRun(lastLine, &closeCh) >= run && closeCh == ch && TrimLeft(TrimLeft(lastLine).substr(FenceRun(lastLine, &closeCh))).empty())
    rest = lastNl == std::string_view::npos ? std::string_view() : rest.substr(0, lastNl);
  *code = QString::fromUtf8(rest);
  return true;
}

std::vector<MarkdownBlocks*>& LiveElements() {
  static auto* all = new std::vector<MarkdownBlocks*>();
  return *all;
}

// The words of the answers are made for screen readers only while one listens: made for
// every answer, they cost a parse of each block and a second copy of its text (tens of
// megabytes for a history of long answers). A reader starting later gets every answer's
// words then.
class ReadersListening final : public QAccessible::ActivationObserver {
 public:
  static ReadersListening& Inst() {
    static ReadersListening* observer = [] {
      auto* o = new ReadersListening;
      QAccessible::installActivationObserver(o);
      return o;
    }();
    return *observer;
  }
  // The platform's word (a reader on the accessibility bus), or the last change told.
  bool Listening() const { return m_told || QAccessible::isActive(); }
  void accessibilityActiveChanged(bool active) override {
    m_told = active;
    if (!active) return;
    const auto all = LiveElements();
    for (MarkdownBlocks* b : all) b->TellReaders();
  }

 private:
  bool m_told = false;
};

}  // namespace

std::vector<std::string_view> MarkdownBlocksOf(std::string_view md) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= md.size();) {
    const size_t nl = md.find('\n', start);
    const size_t end = nl == std::string_view::npos ? md.size() : nl;
    lines.push_back(md.substr(start, end - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::vector<std::string_view> blocks;
  const char* const base = md.data();
  size_t i = 0;
  while (i < lines.size()) {
    while (i < lines.size() && Blank(lines[i])) ++i;
    if (i >= lines.size()) break;
    const size_t first = i;
    const bool list = ListItemLine(lines[first]);
    size_t last = i;  // the last line that belongs to the block
    char fenceChar = 0;
    size_t fenceLen = 0;
    for (; i < lines.size(); ++i) {
      const std::string_view line = lines[i];
      char ch = 0;
      const size_t run = FenceRun(line, &ch);
      if (fenceLen > 0) {
        if (run >= fenceLen && ch == fenceChar && TrimLeft(TrimLeft(line).substr(run)).empty()) fenceLen = 0;
        // Blank lines at the end of a fence still open are not code yet.
        if (fenceLen == 0 || !Blank(line)) last = i;
        continue;
      }
      if (run > 0) {
        fenceChar = ch;
        fenceLen = run;
        last = i;
        continue;
      }
      if (!Blank(line)) {
        last = i;
        continue;
      }
      // A blank line ends the block, unless the list goes on after it.
      size_t next = i;
      while (next < lines.size() && Blank(lines[next])) ++next;
      if (!list || next >= lines.size() || !(ListItemLine(lines[next]) || Indented(lines[next]))) break;
      i = next - 1;
    }
    const char* from = lines[first].data();
    const char* to = lines[last].data() + lines[last].size();
    blocks.emplace_back(base + (from - base), static_cast<size_t>(to - from));
  }
  return blocks;
}

MarkdownBlocks::MarkdownBlocks(QQuickItem* host) : QObject(host), host_(host) {
  LiveElements().push_back(this);
  UiHub::Ensure();
  // Nothing is laid out until a size is asked for or the frame is drawn: an element set up
  // in several steps (its text, then its width) measures its blocks once. Shown or hidden,
  // the blocks follow at the frame's cull, so an item hidden and shown again within a frame
  // (a list refreshing it) keeps them.
  connect(host, &QQuickItem::widthChanged, this, [this] { dirty_ = true; });
}

MarkdownBlocks::~MarkdownBlocks() { std::erase(LiveElements(), this); }

void MarkdownBlocks::FollowReaders() { ReadersListening::Inst(); }

void MarkdownBlocks::TellReaders() {
  QQmlContext* context = host_ ? qmlContext(host_) : nullptr;
  if (!context || !ReadersListening::Inst().Listening()) return;
  QString words;
  for (Block& b : blocks_) {
    if (!b.plainMade) {
      b.plain = Q(MarkdownPlainText(b.source));
      b.plainMade = true;
    }
    if (b.plain.isEmpty()) continue;
    if (!words.isEmpty()) words += QLatin1Char('\n');
    words += b.plain;
  }
  QQmlProperty(host_, QStringLiteral("Accessible.role"), context).write(static_cast<int>(QAccessible::StaticText));
  QQmlProperty(host_, QStringLiteral("Accessible.name"), context).write(words);
}

void MarkdownBlocks::CullAll() {
  const auto all = LiveElements();
  for (MarkdownBlocks* b : all) b->Cull();
}

int MarkdownBlocks::LiveBlocks() const {
  int n = 0;
  for (const Block& b : blocks_) n += b.item ? 1 : 0;
  return n;
}

namespace {
QQmlComponent* BlockComponent() {
  return InlineComponent("MarkdownBlock", "import QtQuick\nText { textFormat: Text.RichText; wrapMode: Text.Wrap }");
}

// One text item outside any window that sizes the blocks out of reach: it draws nothing
// and holds its layout only while it measures.
QQuickItem* Measurer() {
  static QPointer<QQuickItem> measurer;
  if (!measurer)
    if (QQmlComponent* c = BlockComponent()) measurer = qobject_cast<QQuickItem*>(c->create());
  return measurer;
}
}  // namespace

const QString& MarkdownBlocks::Html(Block& b) {
  if (b.html.isEmpty() && !b.source.empty()) b.html = MarkdownToRichText(b.source);
  return b.html;
}

void MarkdownBlocks::Look(QQuickItem* item) const {
  for (const char* p : {"font", "color", "wrapMode", "horizontalAlignment", "linkColor"})
    if (host_->metaObject()->indexOfProperty(p) >= 0) item->setProperty(p, host_->property(p));
}

QQuickItem* MarkdownBlocks::NewItem(const QString& html) {
  QQmlComponent* c = BlockComponent();
  if (!c || !host_) return nullptr;
  QQmlContext* ctx = qmlContext(host_);
  QObject* o = c->beginCreate(ctx ? ctx : c->engine()->rootContext());
  auto* item = qobject_cast<QQuickItem*>(o);
  if (!item) {
    delete o;
    return nullptr;
  }
  item->setObjectName(QStringLiteral("__markdownBlock"));
  // The element says the words of all its blocks.
  if (QQmlContext* own = qmlContext(item)) QQmlProperty(item, QStringLiteral("Accessible.ignored"), own).write(true);
  item->setParent(this);
  item->setParentItem(host_);
  Look(item);
  item->setWidth(host_->width());
  item->setProperty("text", html);
  c->completeCreate();
  connect(item, SIGNAL(linkActivated(QString)), host_, SIGNAL(linkActivated(QString)));
  return item;
}

QQuickItem* MarkdownBlocks::Make(Block& b) {
  if (!host_) return nullptr;
  while (!b.code && !spare_.empty()) {
    QPointer<QQuickItem> item = spare_.back();
    spare_.pop_back();
    if (!item) continue;
    Look(item);
    item->setWidth(host_->width());
    item->setProperty("text", Html(b));
    item->setVisible(true);
    return item;
  }
  QQuickItem* item = NewItem(Html(b));
  if (!item) return nullptr;
  if (b.code) {
    // A line of code keeps its shape; the block scrolls sideways instead.
    item->setProperty("wrapMode", static_cast<int>(QTextOption::NoWrap));
    b.frame = MakeCodeFrame(b, item);
  }
  return item;
}

namespace {
QQmlComponent* CodeFrameComponent() {
  return InlineComponent("MarkdownCodeFrame", R"(import QtQuick
import Zarn
Rectangle {
    objectName: "CodeBlock"
    property real header: 40
    property font labelFont
    property alias language: lang.text
    property alias copyText: copyLabel.text
    color: "#EEF1F7"
    radius: 8
    Text { id: lang; objectName: "CodeLanguage"; x: 12; height: parent.header; verticalAlignment: Text.AlignVCenter; font: parent.labelFont; color: "#6B758E" }
    Button {
        objectName: "CopyCodeBtn"
        Accessible.name: "复制代码"
        anchors.right: parent.right
        height: parent.header
        padding: 12
        contentItem: Text { id: copyLabel; objectName: "BtnText"; text: "复制代码"; font: parent.parent.labelFont; color: "#4C7CF3"; verticalAlignment: Text.AlignVCenter }
    }
    Flickable {
        objectName: "CodeScroll"
        y: parent.header
        width: parent.width
        height: parent.height - parent.header
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
    }
}
)");
}
}  // namespace

// The code stands this far in from the frame's sides.
constexpr qreal kCodePad = 12;

qreal MarkdownBlocks::CodeHeader() const { return std::ceil(QFontMetricsF(font_).height() * 1.4); }

// The frame of a code block, its text inside the frame's sideways scroll.
QQuickItem* MarkdownBlocks::MakeCodeFrame(Block& b, QQuickItem* text) {
  QQmlComponent* c = CodeFrameComponent();
  QQmlContext* ctx = qmlContext(host_);
  QObject* o = c ? c->create(ctx ? ctx : c->engine()->rootContext()) : nullptr;
  auto* frame = qobject_cast<QQuickItem*>(o);
  if (!frame) {
    delete o;
    return nullptr;
  }
  frame->setParent(this);
  frame->setParentItem(host_);
  QFont label = font_;
  if (label.pixelSize() > 0) label.setPixelSize(std::max(1, label.pixelSize() * 4 / 5));
  frame->setProperty("labelFont", label);
  frame->setProperty("header", CodeHeader());
  frame->setProperty("language", b.language);
  auto* scroll = frame->findChild<QQuickItem*>(QStringLiteral("CodeScroll"));
  if (auto* content = scroll ? scroll->property("contentItem").value<QQuickItem*>() : nullptr) text->setParentItem(content);
  text->setPosition({kCodePad, 0});
  if (auto* copy = frame->findChild<ZButton*>(QStringLiteral("CopyCodeBtn"))) {
    QPointer<QQuickItem> self(frame);
    // The block's code as it is when pressed (an answer may still be typing it).
    connect(copy, &ZButton::clicked, frame, [this, self] {
      for (const Block& k : blocks_) {
        if (k.frame != self) continue;
        if (!Clipboard::Write(k.codeText.toStdString())) return;
        self->setProperty("copyText", QStringLiteral("已复制"));
        QTimer::singleShot(1500, self, [self] { self->setProperty("copyText", QStringLiteral("复制代码")); });
        return;
      }
    });
  }
  return frame;
}

void MarkdownBlocks::Measure(Block& b) {
  const qreal w = host_->width();
  if (b.item) {
    if (b.item->width() != w) b.item->setWidth(w);
    const qreal real = Shown(b)->implicitHeight() + (b.code ? CodeHeader() : 0);
    if (b.estimated && w > 0) {
      // How far off the guesses run for this text and look: the next ones learn from it.
      m_realSum += real;
      m_guessSum += Guess(b, w).height;
      b.estimated = false;
    }
    b.height = real;
    b.lines = -1;  // counted when asked: the item's own count is not the document's
  } else if (b.measuredWidth == w) {
    return;
  } else if (auto* known = std::find_if(std::begin(b.sizes), std::end(b.sizes), [w](const Size& s) { return s.width == w; });
             known != std::end(b.sizes)) {
    b.height = known->height;
    b.lines = known->lines;
    b.estimated = false;
  } else if (m_estimating) {
    const Size guess = Guess(b, w);
    b.height = std::round(guess.height * (m_guessSum > 0 ? m_realSum / m_guessSum : 1.0));
    b.lines = guess.lines;
    b.estimated = true;
  } else {
    const Size size = LayOut(b, w);
    b.height = size.height;
    b.lines = size.lines;
    b.estimated = false;
  }
  b.measuredWidth = w;
  if (!b.estimated && std::none_of(std::begin(b.sizes), std::end(b.sizes), [w](const Size& s) { return s.width == w; })) {
    std::move_backward(std::begin(b.sizes), std::end(b.sizes) - 1, std::end(b.sizes));
    b.sizes[0] = {w, b.height, b.lines};
  }
}

namespace {
// The advance of each source line of `text` in the face's wide (CJK) and narrow widths:
// a lead byte of three or four bytes is a wide character, any other a narrow one.
template <typename Each>
void LineAdvances(std::string_view text, qreal wide, qreal narrow, Each each) {
  qreal line = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      each(line);
      line = 0;
    } else if (c >= 0xE0) {
      line += wide;
    } else if (c < 0x80 || c >= 0xC0) {
      line += narrow;
    }
  }
  each(line);
}
}  // namespace

MarkdownBlocks::Size MarkdownBlocks::Guess(const Block& b, qreal width) const {
  const QFontMetricsF fm(font_);
  const qreal wide = fm.horizontalAdvance(QChar(0x4E2D)), narrow = fm.averageCharWidth();
  int rows = 0;
  if (b.code) {
    // Its lines never wrap; the fences are not shown.
    rows = std::max<int>(1, static_cast<int>(std::count(b.codeText.begin(), b.codeText.end(), QLatin1Char('\n'))) + 1);
    return {width, rows * fm.lineSpacing() + CodeHeader(), rows};
  }
  LineAdvances(b.source, wide, narrow, [&](qreal advance) {
    rows += std::max(1, static_cast<int>(std::ceil(advance / std::max<qreal>(width, 1))));
  });
  return {width, rows * fm.lineSpacing(), rows};
}

qreal MarkdownBlocks::GuessedWidth(const Block& b) const {
  const QFontMetricsF fm(font_);
  qreal widest = 0;
  LineAdvances(b.source, fm.horizontalAdvance(QChar(0x4E2D)), fm.averageCharWidth(),
               [&](qreal advance) { widest = std::max(widest, advance); });
  return widest;
}

void MarkdownBlocks::ScrollBy(qreal dy) {
  for (QQuickItem* p = host_ ? host_->parentItem() : nullptr; p; p = p->parentItem()) {
    if (!p->inherits("QQuickFlickable")) continue;
    p->setProperty("contentY", p->property("contentY").toDouble() + dy);
    return;
  }
}

// The block laid out once at the width as its text item would lay it out, without an item.
MarkdownBlocks::Size MarkdownBlocks::LayOut(Block& b, qreal width) {
  QTextDocument doc;
  Prepare(doc, b, width);
  return {width, doc.size().height() + (b.code ? CodeHeader() : 0), doc.lineCount()};
}

void MarkdownBlocks::Prepare(QTextDocument& doc, Block& b, qreal width) {
  doc.setDocumentMargin(0);
  doc.setDefaultFont(font_);
  QTextOption option = doc.defaultTextOption();
  option.setWrapMode(b.code ? QTextOption::NoWrap : static_cast<QTextOption::WrapMode>(host_->property("wrapMode").toInt()));
  doc.setDefaultTextOption(option);
  doc.setHtml(Html(b));
  doc.setTextWidth(width);
}

void MarkdownBlocks::Release(Block& b) {
  Unhold(b);
  if (!b.item) return;
  constexpr size_t kSpare = 2;
  if (b.frame) {
    delete b.item.data();
    delete b.frame.data();
  } else if (spare_.size() < kSpare && host_ && host_->isVisible()) {
    b.item->setVisible(false);
    b.item->setProperty("text", QString());
    spare_.push_back(b.item);
  } else {
    delete b.item.data();
  }
  b.item = nullptr;
  b.frame = nullptr;
}

namespace {
// Whether `now` reads as `before` with more at its end: the markup of `before` without the
// tags that close it starts `now`. A mark closed or a line turned into another kind of
// block changes what came before, and fails.
bool GrowsFrom(const QString& before, const QString& now) {
  qsizetype end = before.size();
  for (;;) {
    while (end > 0 && before[end - 1].isSpace()) --end;
    if (end < 3 || before[end - 1] != QLatin1Char('>')) break;
    const qsizetype open = before.lastIndexOf(QLatin1Char('<'), end - 1);
    if (open < 0 || open + 1 >= end || before[open + 1] != QLatin1Char('/')) break;
    end = open;
  }
  return now.size() >= end && QStringView(now).first(end) == QStringView(before).first(end);
}

}  // namespace

QQuickItem* MarkdownBlocks::MakeClip() {
  auto* clip = new QQuickItem(host_);
  clip->setParent(this);
  clip->setClip(true);
  return clip;
}

// A held text this many lines tall is kept as it is from then on, and a new one holds
// the lines below it: a new line repaints no more of the block than that.
constexpr int kHeldLines = 6;

void MarkdownBlocks::Hold(Block& b) {
  if (!b.item || !host_) return;
  const QString& html = Html(b);
  const qreal width = host_->width();
  const qreal height = Shown(b)->implicitHeight();
  const qreal before = b.typedHeight;
  b.typedHeight = height;
  if (b.cut.held.text && b.cut.held.text->width() != width) Unhold(b);
  // A line came and the next character has not: nothing changed since.
  if (b.cut.pending) return;
  // The lines above still read the same and no line came: only the last one changed.
  if (b.cut.held.text && height == b.cut.heldHeight && GrowsFrom(b.cut.heldHtml, html)) return;
  const qreal line = QFontMetricsF(font_).lineSpacing();
  // Shorter, a table (whose columns widen with any cell, moving the rows above too), or
  // the text above reads otherwise (a mark closed): the last line may lie above the
  // split, or the held lines be out of date; the whole block is drawn again.
  const bool newLine = before > 0 && height - before >= line - 0.5;
  if (height < before || html.contains(QLatin1String("<table")) || (b.cut.held.text && !newLine)) {
    Unhold(b);
    return;
  }
  // A whole line more: the last line starts where the text ended before (a glyph that
  // makes its line taller adds less). The typed item, laid out as it is, holds the lines
  // from now on, and the next character goes to another item below them: a new line lays
  // the text out no more often than typing does.
  if (!newLine) return;
  if (!b.cut.tail) b.cut.tail = MakeClip();
  Block::Piece was = b.cut.held;
  QQuickItem* next = nullptr;
  Block::Piece now;
  if (was.text && b.cut.at - was.top > kHeldLines * line) {
    was.bottom = b.cut.at;
    b.cut.frozen.push_back(was);
    now.top = b.cut.at;
  } else if (was.text) {
    next = was.text;
    now.box = was.box;
    now.top = was.top;
  }
  if (!next) next = NewItem(QString());
  if (!now.box) now.box = MakeClip();
  if (!next || !now.box) return;
  QQuickItem* typed = b.item;
  typed->setParentItem(now.box);
  typed->setObjectName(QStringLiteral("__markdownHeld"));
  next->setParentItem(b.cut.tail);
  next->setWidth(width);
  next->setProperty("text", QString());
  next->setVisible(false);
  next->setObjectName(QStringLiteral("__markdownBlock"));
  now.text = typed;
  b.cut.held = now;
  b.item = next;
  b.cut.pending = true;
  b.cut.at = before;
  b.cut.heldHeight = height;
  b.cut.heldHtml = html;
}

void MarkdownBlocks::Unhold(Block& b) {
  if (b.cut.pending && b.cut.held.text) {
    // The held text is the text as it is: it is the block's item again.
    QPointer<QQuickItem> blank = b.item;
    b.item = b.cut.held.text;
    b.cut.held.text = blank;
    b.cut.pending = false;
  }
  if (b.item && b.cut.tail) {
    b.item->setParentItem(host_);
    b.item->setVisible(true);
    b.item->setObjectName(QStringLiteral("__markdownBlock"));
    b.item->setPosition({0, b.y});
  }
  b.cut.frozen.push_back(b.cut.held);
  for (Block::Piece& piece : b.cut.frozen) {
    delete piece.text.data();
    delete piece.box.data();
  }
  delete b.cut.tail.data();
  b.cut = {};
}

void MarkdownBlocks::Place(Block& b, qreal y) {
  if (!b.item) return;
  if (!b.cut.held.text || !b.cut.held.box || !b.cut.tail) {
    b.item->setY(y);
    return;
  }
  const qreal width = host_->width();
  const qreal height = Shown(b)->implicitHeight();
  for (Block::Piece& piece : b.cut.frozen) {
    if (!piece.box || !piece.text) continue;
    piece.box->setPosition({0, y + piece.top});
    piece.box->setSize({width, piece.bottom - piece.top});
    piece.text->setPosition({0, -piece.top});
  }
  b.cut.held.box->setPosition({0, y + b.cut.held.top});
  b.cut.held.box->setSize({width, std::max<qreal>(0, (b.cut.pending ? height : b.cut.at) - b.cut.held.top)});
  b.cut.held.text->setPosition({0, -b.cut.held.top});
  b.cut.tail->setPosition({0, y + b.cut.at});
  b.cut.tail->setSize({width, std::max<qreal>(0, height - b.cut.at)});
  b.item->setPosition({0, -b.cut.at});
}

void MarkdownBlocks::EndTyping() {
  for (Block& b : blocks_) {
    b.typing = false;
    Unhold(b);
  }
}

void MarkdownBlocks::ApplyLook() {
  for (Block& b : blocks_) {
    if (b.cut.held.text) Look(b.cut.held.text);
    for (Block::Piece& piece : b.cut.frozen)
      if (piece.text) Look(piece.text);
  }
  for (Block& b : blocks_)
    if (b.item) {
      Look(b.item);
      if (b.code) b.item->setProperty("wrapMode", static_cast<int>(QTextOption::NoWrap));
    }
}

// Each block in its place; the ones in reach of the window live, the others are only sizes.
void MarkdownBlocks::Layout() {
  if (!host_ || layingOut_) return;
  layingOut_ = true;
  // The look may have changed since the sizes were taken: a new face or size is a new layout.
  const QFont font = host_->property("font").value<QFont>();
  const QColor color = host_->property("color").value<QColor>();
  if (font != font_) {
    font_ = font;
    for (Block& b : blocks_) Unhold(b);
    for (Block& b : blocks_) {
      b.measuredWidth = -1;
      b.naturalWidth = -1;
      for (Size& size : b.sizes) size = {};
      b.doc.reset();
    }
    ApplyLook();
  } else if (color != color_) {
    ApplyLook();
  }
  color_ = color;
  // In view: the window, within the list that scrolls the element.
  QRectF view, reach, keep;
  if (QQuickWindow* w = host_->window(); w && host_->isVisible()) {
    QRectF scene(0, 0, w->width(), w->height());
    for (QQuickItem* p = host_->parentItem(); p; p = p->parentItem())
      if (p->inherits("QQuickFlickable")) {
        scene &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        break;
      }
    view = host_->mapRectFromScene(scene);
    // Blocks come half a view ahead and go a whole view behind, so a small scroll back and
    // forth makes and drops nothing.
    reach = view.adjusted(0, -view.height() / 2, 0, view.height() / 2);
    keep = view.adjusted(0, -view.height(), 0, view.height());
  }
  if (reach.isEmpty()) {
    for (QPointer<QQuickItem>& item : spare_) delete item.data();
    spare_.clear();
  }
  // The first block in view, where the element starts above the view: a guess above it made
  // real must not move it on the screen.
  int anchor = -1;
  qreal anchorWas = 0;
  if (!view.isEmpty() && view.top() > 0)
    for (size_t k = 0; k < blocks_.size(); ++k)
      if (blocks_[k].measuredWidth == host_->width() && blocks_[k].y + blocks_[k].height > view.top()) {
        anchor = static_cast<int>(k);
        anchorWas = blocks_[k].y;
        break;
      }
  qreal y = 0;
  for (Block& b : blocks_) {
    Measure(b);
    const bool inReach = !reach.isEmpty() && y < reach.bottom() && y + b.height > reach.top();
    const bool kept = !keep.isEmpty() && y < keep.bottom() && y + b.height > keep.top();
    if (inReach && !b.item) {
      b.item = Make(b);
      if (b.item) Measure(b);
    } else if (!kept && b.item) {
      Release(b);
    }
    if (b.frame && b.item) {
      b.frame->setPosition({0, y});
      b.frame->setSize({host_->width(), b.height});
      b.frame->setProperty("header", CodeHeader());
      if (QQuickItem* scroll = b.item->parentItem() ? b.item->parentItem()->parentItem() : nullptr) {
        scroll->setProperty("contentWidth", std::max(b.item->implicitWidth() + 2 * kCodePad, host_->width()));
        scroll->setProperty("contentHeight", b.item->implicitHeight());
      }
    } else if (b.item) {
      if (b.typing)
        Hold(b);
      else
        Unhold(b);
      Place(b, y);
    }
    b.y = y;
    y += b.height;
  }
  // Sized and placed: the rich text of a block out of reach is made again when it comes back.
  for (Block& b : blocks_)
    if (!b.item) b.html = QString();
  if (anchor >= 0 && anchor < static_cast<int>(blocks_.size()) && std::abs(blocks_[anchor].y - anchorWas) >= 0.5)
    ScrollBy(blocks_[anchor].y - anchorWas);
  dirty_ = false;
  laidOutShown_ = !reach.isEmpty();
  laidOutAt_ = laidOutShown_ ? host_->mapToScene(QPointF(0, 0)) : QPointF();
  if (QQuickWindow* w = host_->window()) laidOutWindow_ = QSizeF(w->width(), w->height());
  layingOut_ = false;
  // A new width or face moves the selected words.
  if (m_selected) SelectionChanged();
}

void MarkdownBlocks::Show(const std::string& markdown, bool typing) {
  std::vector<std::string_view> parts = MarkdownBlocksOf(markdown);
  // A fence that opens the last block and holds no code yet shows nothing until its first
  // line: an empty code block would stand taller than one line of code.
  if (char ch = 0; !parts.empty() && parts.back().find('\n') == std::string_view::npos && FenceRun(parts.back(), &ch) > 0)
    parts.pop_back();
  std::vector<Block> next(parts.size());
  size_t firstChanged = std::min(parts.size(), blocks_.size());
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k < blocks_.size() && blocks_[k].source == parts[k]) {
      next[k] = std::move(blocks_[k]);
      continue;
    }
    firstChanged = std::min(firstChanged, k);
    next[k].source.assign(parts[k]);
    next[k].code = CodeOf(parts[k], &next[k].language, &next[k].codeText);
    if (k < blocks_.size() && blocks_[k].item && blocks_[k].code == next[k].code) {
      // The block being typed: the same item, its new text.
      next[k].item = blocks_[k].item;
      next[k].frame = blocks_[k].frame;
      next[k].cut = std::exchange(blocks_[k].cut, {});
      next[k].typedHeight = blocks_[k].typedHeight;
      blocks_[k].item = nullptr;
      blocks_[k].frame = nullptr;
      next[k].item->setProperty("text", Html(next[k]));
      if (next[k].cut.pending) {
        // The character after a new line: the held lines end where it starts.
        next[k].cut.pending = false;
        next[k].item->setVisible(true);
        if (next[k].cut.held.box) next[k].cut.held.box->setHeight(next[k].cut.at - next[k].cut.held.top);
      }
      if (next[k].frame) next[k].frame->setProperty("language", next[k].language);
    } else if (k < blocks_.size()) {
      Release(blocks_[k]);  // a block of another kind now
    }
  }
  for (size_t k = next.size(); k < blocks_.size(); ++k) Release(blocks_[k]);
  // Only the last block grows while an answer types; a code block scrolls in its frame.
  for (size_t k = 0; k < next.size(); ++k) next[k].typing = typing && k + 1 == next.size() && !next[k].code;
  if (next.size() == blocks_.size() && firstChanged == next.size()) firstChanged = SIZE_MAX;
  blocks_ = std::move(next);
  constexpr size_t kLaidOutWhole = 32 * 1024;
  m_estimating = markdown.size() > kLaidOutWhole;
  dirty_ = true;
  if (firstChanged != SIZE_MAX || next.empty()) TellReaders();
  // A selection holds while the words it spans stay (an answer typing on below it).
  if (m_selected && static_cast<size_t>(m_to.block) >= firstChanged) ClearSelection();
}

void MarkdownBlocks::Cull() {
  if (!host_) return;
  QQuickWindow* w = host_->window();
  const bool shown = w && host_->isVisible();
  const QPointF at = shown ? host_->mapToScene(QPointF(0, 0)) : QPointF();
  const QSizeF window = w ? QSizeF(w->width(), w->height()) : QSizeF();
  if (dirty_ || shown != laidOutShown_ || at != laidOutAt_ || window != laidOutWindow_ || LookChanged()) Layout();
}

bool MarkdownBlocks::LookChanged() const {
  return host_->property("font").value<QFont>() != font_ || host_->property("color").value<QColor>() != color_;
}

void MarkdownBlocks::Settle() {
  if (host_ && (dirty_ || LookChanged())) Layout();
}

qreal MarkdownBlocks::NaturalWidth(Block& b) {
  if (b.naturalWidth >= 0) return b.naturalWidth;
  if (b.item) {
    b.naturalWidth = Shown(b)->implicitWidth();
  } else if (m_estimating) {
    b.naturalWidth = GuessedWidth(b);
  } else if (QQuickItem* m = Measurer()) {
    Look(m);
    m->setWidth(host_->width());
    m->setProperty("text", Html(b));
    b.naturalWidth = m->implicitWidth();
    m->setProperty("text", QString());
  }
  return std::max<qreal>(b.naturalWidth, 0);
}

qreal MarkdownBlocks::ImplicitWidth() {
  Settle();
  qreal w = 0;
  for (Block& b : blocks_) w = std::max(w, NaturalWidth(b));
  return w;
}

qreal MarkdownBlocks::ImplicitHeight() {
  Settle();
  qreal h = 0;
  for (const Block& b : blocks_) h += b.height;
  return h;
}

int MarkdownBlocks::LineCount() {
  Settle();
  int n = 0;
  for (Block& b : blocks_) {
    if (b.lines < 0 && host_) {
      b.lines = LayOut(b, host_->width()).lines;
      for (Size& size : b.sizes)
        if (size.width == b.measuredWidth) size.lines = b.lines;
    }
    n += std::max(b.lines, 0);
  }
  return n;
}

// ---------------------------------------------------------------- selection

void MarkdownBlocks::SetSelectable(bool on) {
  if (on == Selectable()) return;
  if (on) {
    m_selection = new TextSelection(host_, this);
  } else {
    ClearSelection();
    delete m_selection.data();
  }
}

bool MarkdownBlocks::Selectable() const { return m_selection != nullptr; }

QTextDocument* MarkdownBlocks::Document(Block& b) {
  const qreal width = host_->width();
  if (!b.doc || b.doc->textWidth() != width) {
    b.doc = std::make_shared<QTextDocument>();
    Prepare(*b.doc, b, width);
  }
  return b.doc.get();
}

QPointF MarkdownBlocks::Origin(const Block& b) const {
  if (!b.code) return {0, b.y};
  const QQuickItem* scroll = b.item && b.item->parentItem() ? b.item->parentItem()->parentItem() : nullptr;
  return {kCodePad - (scroll ? scroll->property("contentX").toDouble() : 0), b.y + CodeHeader()};
}

MarkdownBlocks::Caret MarkdownBlocks::CaretAt(QPointF point) {
  Settle();
  if (blocks_.empty() || !host_) return {};
  size_t k = 0;
  while (k + 1 < blocks_.size() && point.y() >= blocks_[k].y + blocks_[k].height) ++k;
  Block& b = blocks_[k];
  QTextDocument* doc = Document(b);
  const int pos = doc->documentLayout()->hitTest(point - Origin(b), Qt::FuzzyHit);
  return {static_cast<int>(k), std::clamp(pos, 0, doc->characterCount() - 1)};
}

MarkdownBlocks::Caret MarkdownBlocks::End() {
  if (blocks_.empty() || !host_) return {};
  const int last = static_cast<int>(blocks_.size()) - 1;
  return {last, Document(blocks_[last])->characterCount() - 1};
}

void MarkdownBlocks::Select(Caret anchor, Caret focus) {
  const Caret from = std::min(anchor, focus), to = std::max(anchor, focus);
  if (m_selected && from == m_from && to == m_to) return;
  m_selected = true;
  m_from = from;
  m_to = to;
  SelectionChanged();
}

void MarkdownBlocks::ClearSelection() {
  if (!m_selected) return;
  m_selected = false;
  m_from = m_to = {};
  for (Block& b : blocks_) b.doc.reset();
  SelectionChanged();
}

void MarkdownBlocks::SelectionChanged() {
  if (m_selection) m_selection->SelectionChanged();
}

namespace {
// The positions of block `k` that a selection from `from` to `to` takes.
std::pair<int, int> Span(int k, MarkdownBlocks::Caret from, MarkdownBlocks::Caret to, const QTextDocument& doc) {
  return {k == from.block ? from.pos : 0, k == to.block ? to.pos : doc.characterCount() - 1};
}
}  // namespace

QString MarkdownBlocks::SelectedText() {
  if (!HasSelection()) return {};
  QStringList parts;
  for (int k = m_from.block; k <= m_to.block && k < static_cast<int>(blocks_.size()); ++k) {
    QTextDocument* doc = Document(blocks_[k]);
    const auto [a, z] = Span(k, m_from, m_to, *doc);
    if (a >= z) continue;
    QTextCursor cursor(doc);
    cursor.setPosition(a);
    cursor.setPosition(z, QTextCursor::KeepAnchor);
    QString part = cursor.selection().toPlainText();
    part.replace(QChar(0x2029), '\n').replace(QChar(0x2028), '\n').replace(QChar(0xFFFC), QString());
    parts << part;
  }
  return parts.join('\n');
}

std::vector<QRectF> MarkdownBlocks::SelectionRects() {
  std::vector<QRectF> rects;
  if (!HasSelection()) return rects;
  for (int k = m_from.block; k <= m_to.block && k < static_cast<int>(blocks_.size()); ++k) {
    Block& b = blocks_[k];
    QTextDocument* doc = Document(b);
    const auto [from, to] = Span(k, m_from, m_to, *doc);
    for (QTextBlock tb = doc->begin(); tb.isValid(); tb = tb.next()) {
      const int start = tb.position(), end = start + tb.length() - 1;
      if (end < from || start >= to) continue;
      QTextLayout* layout = tb.layout();
      // Lines are placed in the block's layout; the block in its frame (a table cell).
      const QPointF at = doc->documentLayout()->blockBoundingRect(tb).topLeft() + Origin(b);
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const int lineStart = start + line.textStart(), lineEnd = lineStart + line.textLength();
        const int a = std::max(from, lineStart), z = std::min(to, lineEnd);
        if (a >= z) continue;
        const qreal x1 = line.cursorToX(a - start), x2 = line.cursorToX(z - start);
        rects.emplace_back(QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height()).translated(at));
      }
    }
  }
  return rects;
}

}  // namespace platform::ui::qt

namespace platform::ui {

std::string MarkdownRichText(const std::string& markdown) { return qt::MarkdownToRichText(markdown).toStdString(); }

std::string MarkdownPlainText(const std::string& markdown) {
  QTextDocument doc;
  doc.setMarkdown(QString::fromStdString(markdown), qt::kFeatures);
  QString text = doc.toPlainText();
  text.replace(QChar(0x2029), '\n').replace(QChar(0x2028), '\n').replace(QChar(0xFFFC), QString());
  return text.trimmed().toStdString();
}

namespace {
std::string_view LTrim(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}
bool AllOf(std::string_view s, char c) { return !s.empty() && s.find_first_not_of(c) == std::string_view::npos; }
bool TableLine(std::string_view s) { return !LTrim(s).empty() && LTrim(s).front() == '|'; }
bool FenceLine(std::string_view s) { return s.substr(0, 3) == "```" || s.substr(0, 3) == "~~~"; }

// A line that is only the mark of a block to come (a list item, a heading, a quote) makes
// an empty block until its text arrives: it waits for the first character of that text.
bool LoneBlockMark(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return false;
  if (s == "-" || s == "+" || s == ">" || s.find_first_not_of('#') == std::string_view::npos) return s.size() <= 6;
  size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return false;
  return digits == s.size() || (digits + 1 == s.size() && (s.back() == '.' || s.back() == ')'));
}
}  // namespace

std::string MarkdownWhileTyping(const std::string& typed) {
  std::vector<std::string_view> lines;
  const std::string_view all(typed);
  for (size_t start = 0;;) {
    const size_t nl = all.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(all.substr(start));
      break;
    }
    lines.push_back(all.substr(start, nl - start));
    start = nl + 1;
  }
  std::string tail(lines.back());  // the line being typed ("" right after a line break)
  lines.pop_back();

  bool inFence = false;
  char fenceChar = 0;
  size_t fenceLen = 0;
  for (std::string_view line : lines) {
    const std::string_view t = LTrim(line);
    if (t.size() < 3 || (t[0] != '`' && t[0] != '~')) continue;
    const size_t run = t.find_first_not_of(t[0]);
    const size_t n = run == std::string_view::npos ? t.size() : run;
    if (n < 3) continue;
    if (!inFence) {
      inFence = true;
      fenceChar = t[0];
      fenceLen = n;
    } else if (t[0] == fenceChar && n >= fenceLen && LTrim(t.substr(n)).empty()) {
      inFence = false;
    }
  }

  const std::string_view lt = LTrim(tail);
  if (inFence) {
    // A closing fence on its way shows as nothing rather than as code.
    if (AllOf(lt, fenceChar)) tail.clear();
  } else {
    if (AllOf(lt, '`') || AllOf(lt, '~') || TableLine(lt) || LoneBlockMark(lt)) tail.clear();
    // A table's header row waits for its rule: until then it would read as a paragraph.
    if (tail.empty() && !lines.empty() && TableLine(lines.back()) &&
        (lines.size() < 2 || !TableLine(lines[lines.size() - 2])))
      lines.pop_back();
    if (!tail.empty() && !FenceLine(LTrim(tail))) {
      // A run of stars at the end is emphasis opening or closing: the balance below closes it.
      while (!tail.empty() && (tail.back() == '*' || tail.back() == ' ')) tail.pop_back();
      size_t ticks = 0, strong = 0;
      for (size_t i = 0; i < tail.size(); ++i) {
        if (tail[i] == '`') {
          ++ticks;
        } else if (ticks % 2 == 0 && tail[i] == '*' && i + 1 < tail.size() && tail[i + 1] == '*') {
          ++strong;
          ++i;
        }
      }
      if (ticks % 2 == 1) {
        tail += '`';
      } else if (strong % 2 == 1) {
        tail += "**";
      }
    }
  }

  std::string out;
  out.reserve(typed.size() + 4);
  for (std::string_view line : lines) {
    out.append(line);
    out += '\n';
  }
  out += tail;
  return out;
}

}  // namespace platform::ui
