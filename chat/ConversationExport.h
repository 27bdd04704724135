#pragma once
// One stored conversation as a document: the app's name, its title and times, then every
// question and answer in order, as Markdown (answers are Markdown already). The document
// writer of the platform turns it into a file of any of its formats.
#include <cstdint>
#include <string>

#include "platform/ui/DocumentWriter.h"

namespace platform {
class ConversationStore;
}

namespace ZarnGame {

struct ConversationExport {
  // Empty when there is no such conversation.
  static std::string Markdown(platform::ConversationStore& store, int64_t conversation);
  // False with *error for an unknown conversation or a file that cannot be written.
  static bool Write(platform::ConversationStore& store, int64_t conversation, platform::ui::DocumentFormat format,
                    const std::string& path, std::string* error);
  // The text a kind of conversation goes by: "对话", "专家", "创作".
  static std::string KindName(const std::string& kind);
};

}  // namespace ZarnGame
