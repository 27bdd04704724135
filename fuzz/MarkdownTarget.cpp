// An answer's Markdown: cut into blocks, each block and the whole made into rich text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/qt/Markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string markdown(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  for (std::string_view block : platform::ui::qt::MarkdownBlocksOf(markdown)) {
    if (block.data() < markdown.data() || block.data() + block.size() > markdown.data() + markdown.size())
      __builtin_trap();  // blocks are views into the text
    total += block.size();
    platform::ui::qt::MarkdownToRichText(std::string(block));
  }
  if (total > markdown.size()) __builtin_trap();
  platform::ui::qt::MarkdownToRichText(markdown);
  return 0;
}
