#pragma once
// Text elements (QML Text). Rich-text colour tags in the app's form, <color=#FF002E>x</color>,
// and <b>, <i>, <size=N> are shown as such; any other markup is shown literally, so text
// from users or servers can never load anything.
#include <string>

#include "platform/ui/Node.h"

namespace platform::ui {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FitMode { Unconstrained, MinSize, PreferredSize };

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
  // The shown text without tags.
  std::string PlainText() const;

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
