#pragma once
// Text elements (QML Text). Rich-text colour tags in the app's form, <color=#FF002E>x</color>,
// and <b>, <i>, <size=N> are shown as such; any other markup is shown literally, so text
// from users or servers can never load anything. A text in the Markdown format shows
// headings, emphasis, lists, code (monospace on a tinted ground), quotes, tables and links
// (opened in the system browser); raw HTML in it shows as written and images are not loaded.
#include <string>

#include "platform/ui/Node.h"

namespace platform::ui {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FitMode { Unconstrained, MinSize, PreferredSize };
enum class TextFormat { Tagged, Markdown };

// The rich text (the scene's HTML subset) a Markdown text is shown as.
std::string MarkdownRichText(const std::string& markdown);
// The text a reader sees in Markdown, without its marks (for speaking or sharing).
std::string MarkdownPlainText(const std::string& markdown);
// What of a Markdown text still being typed is shown: everything typed so far except the
// marks whose meaning is still open (an unfinished table row, a header row without its
// rule, a lone emphasis or fence opener), and with open emphasis and code spans closed.
// Each further character only adds to the layout, it never turns it over.
std::string MarkdownWhileTyping(const std::string& typed);

class TextElement {
 public:
  TextElement() = default;
  // Invalid when the node is not a text.
  static TextElement Of(const Node& node);
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }

  // The text as set (with its tags).
  std::string Text() const;
  void SetText(const std::string& text);
  // A prefix of a longer Markdown text: shown as MarkdownWhileTyping(text); Text() gives
  // the text as passed. Elements in the tagged format show it as SetText does.
  void SetTypingText(const std::string& text);
  // The shown text without tags or Markdown marks.
  std::string PlainText() const;
  TextFormat Format() const;
  void SetFormat(TextFormat format);

  // Whether the reader may select the words of a Markdown text with the mouse, as in any
  // desktop program: a press and drag selects (painted under the words, across blocks),
  // Ctrl+C copies the selection without marks, Ctrl+A selects the whole text once it has
  // the keyboard. A press that does not move is still a tap or a long press of the
  // listeners above the text. Tagged texts are not selectable.
  bool Selectable() const;
  void SetSelectable(bool on);
  // The selected words as a reader sees them ("" when nothing is selected).
  std::string SelectedText() const;
  void ClearSelection();

  Color GetColor() const;
  void SetColor(Color c);
  int FontSize() const;
  void SetFontSize(int size);
  void SetAlignment(TextAnchor anchor);
  bool RichText() const;
  void SetRichText(bool on);
  // Outline of the glyphs; width is in layout units (the scene draws a one-unit outline).
  void SetOutline(Color c, float width);
  void ClearOutline();
  bool HasOutline() const;

  // Layout sizes: preferred = the unwrapped width and the height at the current width;
  // minimum = the template's `minimumWidth`/`minimumHeight` when declared, else 0 wide and
  // one line high.
  float PreferredWidth() const;
  float PreferredHeight() const;
  float MinWidth() const;
  float MinHeight() const;
  int LineCount() const;

  // Content size fitting: the node's size follows the text in each fitted axis.
  void SetFit(FitMode horizontal, FitMode vertical);
  FitMode HorizontalFit() const;
  FitMode VerticalFit() const;
  // Applies the fit now (it is also applied whenever the text or its width changes).
  void Fit();

 private:
  explicit TextElement(Node n) : node_(std::move(n)) {}
  Node node_;
};

}  // namespace platform::ui
