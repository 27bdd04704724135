#pragma once
// Copy to the phone's clipboard through the native clipboard class, with a tip.
#include <string>

class ChatAITool {
 public:
  static constexpr const char* kCopiedTip = "已成功复制到剪切板";
  static void OnClickCopyText(const std::string& textMsg);
};
