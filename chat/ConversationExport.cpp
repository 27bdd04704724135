/*
 * Builds the Markdown text of a stored conversation and hands it to the platform's document
 * writer. The writing step takes an empty text to mean that the conversation was not found, which
 * works because a found one yields at least its heading, even with no messages. Nothing is kept
 * between calls.
 */
#include "chat/ConversationExport.h"

#include "platform/core/AppName.h"
#include "platform/core/ConversationStore.h"
#include "support/StringExtends.h"

namespace ZarnGame {

std::string ConversationExport::KindName(const std::string& kind) {
  if (kind == "pro") return "专家";
  if (kind == "content") return "创作";
  // Covers "chat" and any kind not named above.
  return "对话";
}

std::string ConversationExport::Markdown(platform::ConversationStore& store, int64_t conversation) {
  const auto c = store.Find(conversation);
  if (!c) return {};
  using S = platform::ConversationStore;
  // A Markdown heading ends at its line break, so a title of several lines would spill into the
  // body.
  const std::string title = ZarnGame::StringExtends::OneLine(c->title.empty() ? "新对话" : c->title);
  std::string md = "# " + title + "\n\n";
  md += std::string(platform::kAppName) + " · " + KindName(c->kind) + (c->subject.empty() ? "" : " · " + c->subject) +
        "\n\n";
  md += "开始于 " + S::IsoTime(c->created) + "，最后活动 " + S::IsoTime(c->updated) + "\n\n";
  for (const auto& m : store.All(conversation)) {
    md += "---\n\n";
    if (m.role == "user") {
      md += "**我**（" + S::IsoTime(m.time) + "）\n\n" + m.text + "\n\n";
    } else {
      // Any role other than "user" is shown as the assistant.
      md += "**助手**（" + S::IsoTime(m.time) + "）\n\n" + m.text + "\n\n";
      if (m.reason == "stopped") md += "*（已停止）*\n\n";
    }
  }
  return md;
}

bool ConversationExport::Write(platform::ConversationStore& store, int64_t conversation,
                               platform::ui::DocumentFormat format, const std::string& path, std::string* error) {
  const std::string md = Markdown(store, conversation);
  if (md.empty()) {
    if (error) *error = "no conversation " + std::to_string(conversation);
    return false;
  }
  const auto c = store.Find(conversation);
  return platform::ui::WriteDocument(md, c->title, format, path, error);
}

}  // namespace ZarnGame
