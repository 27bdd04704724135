#pragma once
#include <string>

// What a chat screen shows in place of an answer that did not come. One set for the main
// chat, the expert chat and the creation screens, so each failure reads the same on all.
struct AnswerTexts {
  // No answer within the exchange's time-out.
  static constexpr const char* TimeOut = "回答超时，请稍后重试";
  // The app server answered, but with an error, without success, or without a usable record.
  static constexpr const char* ServerFailure = "回答失败，请稍后重试";
  // The app server or the moderation service could not be reached; the question was not
  // judged, so it may be sent again.
  static constexpr const char* NetworkFailure = "网络异常，请稍后重试";
  // The moderation service's own verdict: rejected.
  static constexpr const char* Sensitive = "您输入的内容包含敏感词汇，请检查后并重新输入";
  // After the part of an answer shown when the user stopped it.
  static constexpr const char* StoppedMark = "（已停止）";
  // An answer's shown text: a stopped one carries the mark.
  static std::string Shown(const std::string& answer, const std::string& reason) {
    if (reason != "stopped") return answer;
    return answer.empty() ? StoppedMark : answer + "\n\n" + StoppedMark;
  }
};
