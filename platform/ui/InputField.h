#pragma once
// Text input fields (QML TextField / TextArea / TextInput / TextEdit). The character limit
// counts UTF-16 code units and never splits a surrogate pair; integer-only fields keep an
// optional leading '-' and digits. Value listeners run for every change of the text, also
// one made by SetText; end-of-edit listeners run when editing ends (Return in a single-line
// field, or the field losing focus). A multi-line field with a submit action runs it on
// Return (as chat inputs send) and breaks the line on Shift+Return.
#include <functional>
#include <string>

#include "platform/ui/Node.h"

namespace platform::ui {

enum class InputContentType { Standard, IntegerNumber };
// Multi-line fields must be TextArea / TextEdit; Return there inserts a line break.
enum class InputLineType { SingleLine, MultiLineNewline };

class InputField {
 public:
  InputField() = default;
  static InputField Of(const Node& node);
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }

  std::string Text() const;
  // The limit and the content type apply; value listeners run when the text changed.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);
  // 0 = no limit.
  int CharacterLimit() const;
  void SetCharacterLimit(int units);
  InputContentType ContentType() const;
  void SetContentType(InputContentType type);
  InputLineType LineType() const;
  void SetLineType(InputLineType type);
  std::string Placeholder() const;
  void SetPlaceholder(const std::string& text);
  int AddValueChanged(std::function<void(const std::string&)> listener);
  void RemoveValueChanged(int id);
  int AddEndEdit(std::function<void(const std::string&)> listener);
  void RemoveEndEdit(int id);
  // Return or Enter without Shift in a multi-line field runs `onSubmit` instead of breaking
  // the line; nothing (the default) lets Return break it. One action per field.
  void SetOnSubmit(std::function<void()> onSubmit);
  bool Interactable() const;
  void SetInteractable(bool on);
  bool IsFocused() const;
  void Focus();
  // Ends editing (runs the end-of-edit listeners when it was focused).
  void Deactivate();

 private:
  explicit InputField(Node n) : node_(std::move(n)) {}
  Node node_;
};

}  // namespace platform::ui
