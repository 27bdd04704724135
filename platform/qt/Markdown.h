#pragma once
// Markdown for the scene's text items. A Markdown text is shown block by block: each
// top-level block (a paragraph, a list, a code block, a table, a quote) is converted to rich
// text and laid out in a text item of its own below the element, so a block that does not
// change is never converted or laid out again (while an answer types, only its last block
// is), and a block far from the window holds no layout and no glyphs, only its size. In a
// long text that size is at first an estimate from the block's length and the width, made
// real when the block comes into view (what is in view keeps its place on the screen).
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QQuickItem>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui::qt {

QString MarkdownToRichText(const std::string& markdown);

// The top-level blocks of a Markdown text, in order, each without its trailing blank lines.
// A list stays one block across the blank lines between its items; a fenced code block is
// one block whatever blank lines it holds. Concatenating the blocks with "\n\n" between them
// gives a text that reads as the original.
std::vector<std::string_view> MarkdownBlocksOf(std::string_view markdown);

class TextSelection;

// The blocks of one Markdown text element (its `host`, whose own text stays empty).
class MarkdownBlocks : public QObject {
 public:
  explicit MarkdownBlocks(QQuickItem* host);
  ~MarkdownBlocks() override;

  // Shows `markdown`: the blocks whose source is unchanged keep their items. `typing`: the
  // text is an answer typing out, so the block that grows paints only its last lines again.
  void Show(const std::string& markdown, bool typing = false);
  // The answer has finished typing: its last block is one item again.
  void EndTyping();
  // The stacked blocks' natural width (the widest unwrapped block), height and lines.
  qreal ImplicitWidth();
  qreal ImplicitHeight();
  int LineCount();
  // Blocks within reach of the window get their items, the others give theirs up (and a
  // text or width changed since is laid out).
  void Cull();
  // Every live element's Cull() (once a frame, before it is drawn).
  static void CullAll();
  // How many blocks have an item now (for tests and benchmarks).
  int LiveBlocks() const;
  // Gives a screen reader the element's words (its own text stays empty), while one listens.
  void TellReaders();
  // From the start of the app: a reader that starts later gets every element's words then.
  static void FollowReaders();

  // ---- selection: from one place in the text to another, across blocks
  // A place between two characters: a block and a position in its document.
  struct Caret {
    int block = 0;
    int pos = 0;
    auto operator<=>(const Caret&) const = default;
  };
  // Whether the reader may select the words with the mouse (TextSelection).
  void SetSelectable(bool on);
  bool Selectable() const;
  // The place nearest a point of the element (its own coordinates).
  Caret CaretAt(QPointF point);
  // The place after the last character.
  Caret End();
  // Selects between two places, in either order; nothing when they meet.
  void Select(Caret anchor, Caret focus);
  void ClearSelection();
  bool HasSelection() const { return m_selected && m_from != m_to; }
  // The selected words as a reader sees them, without marks; the blocks' parts one a line.
  QString SelectedText();
  // Where the selection lies, in the element's coordinates.
  std::vector<QRectF> SelectionRects();

 private:
  struct Size {
    qreal width = -1, height = 0;
    int lines = 0;
  };
  struct Block {
    std::string source;
    QString html;  // kept only while the block is being sized or shown
    QPointer<QQuickItem> item;
    // A fenced code block: its item sits in a frame with the fence's language and a copy
    // button above it, and scrolls sideways inside it (its lines never wrap).
    bool code = false;
    QString language, codeText;
    QPointer<QQuickItem> frame;
    QString plain;  // the words a reader hears, made once a reader listens
    bool plainMade = false;
    qreal naturalWidth = -1;  // unwrapped; taken when asked (it lays the text out again)
    qreal measuredWidth = -1;  // the width `height` and `lines` are for
    qreal height = 0;
    int lines = 0;  // -1: not counted yet
    bool estimated = false;  // `height` and `lines` are a guess, not a layout
    Size sizes[3];  // the last widths it was sized at (a bubble tries a few while it fits)
    qreal y = 0;  // where it starts below the element's top, as last laid out
    // While the block types: its lines above `cut.at` are shown by `cut.held` (and, higher
    // up, by `cut.frozen`), texts as they were when those lines were laid out, each in a
    // clip of its own, and the typed item shows only the lines from `cut.at` down, inside
    // `cut.tail`, which clips it there. The renderer paints again what changed, so a
    // character typed repaints the last line, and a new line the held lines nearest it,
    // not the block.
    struct Piece {
      QPointer<QQuickItem> box, text;  // the clip, and the text inside it
      qreal top = 0, bottom = 0;  // the lines it shows, from the block's top
    };
    struct Cut {
      Piece held;
      std::vector<Piece> frozen;
      QPointer<QQuickItem> tail;
      qreal at = 0;
      qreal heldHeight = 0;  // the typed item's height when `held` was laid out
      // A line just came: the held text, the typed item until then, shows the whole text
      // below its top, and the item for the next character waits empty below it.
      bool pending = false;
      QString heldHtml;
    };
    bool typing = false;
    qreal typedHeight = 0;  // the typed item's height at the last layout
    Cut cut;  // moves with the typed item; empty while the block is one item
    // The block laid out as its item lays it out, kept while a selection needs it for
    // finding places and the words between them.
    std::shared_ptr<QTextDocument> doc;
  };
  const QString& Html(Block& b);
  // A new text item in the element, with its look, showing `html`.
  QQuickItem* NewItem(const QString& html);
  QQuickItem* Make(Block& b);
  QQuickItem* MakeCodeFrame(Block& b, QQuickItem* text);
  // Above the code of a code block: the language and the copy button.
  qreal CodeHeader() const;
  // Where the block's document starts, in the element's coordinates.
  QPointF Origin(const Block& b) const;
  void Look(QQuickItem* item) const;
  void Measure(Block& b);
  Size LayOut(Block& b, qreal width);
  // A block's height and lines from its length at `width`, unscaled, without a layout.
  Size Guess(const Block& b, qreal width) const;
  qreal GuessedWidth(const Block& b) const;
  // Moves the scrolling list around the element by `dy` (what is in view stays in view).
  void ScrollBy(qreal dy);
  void Prepare(QTextDocument& doc, Block& b, qreal width);
  QTextDocument* Document(Block& b);
  void SelectionChanged();
  qreal NaturalWidth(Block& b);
  void Release(Block& b);
  // Splits the typed block at the top of its last line, or keeps the split it has when
  // the text above still reads the same; a block that has not grown a line is not split.
  void Hold(Block& b);
  // The block in one item again.
  void Unhold(Block& b);
  // The item that shows the block's text as it is now.
  static QQuickItem* Shown(const Block& b) { return b.cut.pending ? b.cut.held.text.data() : b.item.data(); }
  QQuickItem* MakeClip();
  // Places the block's item (and, split, its held lines and its clip) at `y`.
  void Place(Block& b, qreal y);
  void Layout();
  // Lays out when the text, the width or the look changed since the last layout.
  void Settle();
  bool LookChanged() const;
  void ApplyLook();

  QQuickItem* host_;
  std::vector<Block> blocks_;
  QFont font_;
  QColor color_;
  // Items of blocks that went away, kept empty for the next block that needs one (while
  // an answer types, its last block comes and goes with the marks still open).
  std::vector<QPointer<QQuickItem>> spare_;
  bool layingOut_ = false;
  // Where the element was on the scene at the last layout: an element that has not moved
  // keeps its blocks as they are.
  QPointF laidOutAt_;
  QSizeF laidOutWindow_;
  bool laidOutShown_ = false;
  // The text or the width changed since the last layout.
  bool dirty_ = true;

  // A text this long is sized by estimate out of reach; a shorter one is laid out whole.
  bool m_estimating = false;
  // What the real heights came to against their guesses so far (the next guesses follow).
  qreal m_realSum = 0, m_guessSum = 0;

  QPointer<TextSelection> m_selection;
  bool m_selected = false;
  Caret m_from, m_to;  // in order
};

}  // namespace platform::ui::qt
