#pragma once
// The built-in offline answerer: deterministic Chinese answers shaped by the question.
// It picks an answer plan by the question's topic (greeting, arithmetic, how-to, why,
// comparison, recommendation, definition, or a general plan), builds the plan around
// the question's own words, and hands out at most `budget` words of it. An answer cut
// at the budget ends with reason "length"; the question "继续" hands out the next part
// of the same answer, from where the last one stopped.
//
// Words are counted as a writer counts Chinese text: every character outside ASCII
// (punctuation included) is one word, a run of ASCII letters and digits is one word,
// other ASCII punctuation is one word each, white space is none.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sandbox {

struct ContextEntry {
  std::string role;  // "user" or "assistant"
  std::string text;
};

// What the answerer remembers of a conversation between two questions.
struct AnswerState {
  std::string topic;   // the question the answer belongs to
  std::string full;    // the whole planned answer
  size_t offset = 0;   // bytes of `full` handed out so far
};

struct AnswerInput {
  std::string position;  // "chat", "pro" or "content"
  std::vector<ContextEntry> context;  // oldest first; the last entry is the user's question
  std::string persona;   // the expert's title in "pro"
  std::string templateTitle;     // the creation template's title in "content"
  std::string templateCategory;  // its category ("essay", "report", "copy", "poem", "mail", "speech")
  int budget = 300;      // words one answer may have
  std::optional<AnswerState> previous;  // what this conversation was last given
};

struct AnswerOutput {
  std::string text;
  std::string reason;  // "length" or "stop"
  AnswerState state;   // to remember for the next question of the conversation
};

class Answerer {
 public:
  static AnswerOutput Answer(const AnswerInput& input);

  static bool IsContinue(std::string_view question);
  // The words of a text (see above).
  static int CountWords(std::string_view text);
  // The end (a byte offset) of the longest piece of text from `start` with at most
  // `budget` words, moved back to the last sentence end or line break when one lies in
  // the piece's last third. Always on a character boundary; `start` when budget <= 0.
  static size_t CutAt(std::string_view text, size_t start, int budget);
  // The subject of a question: the question without asking words, politeness and
  // end punctuation ("如何学好英语？" gives "学好英语").
  static std::string Topic(std::string_view question);

  // The whole planned answer of one question (no budget).
  static std::string PlanChat(std::string_view question, std::string_view persona);
  static std::string PlanCreation(std::string_view topic, std::string_view title, std::string_view category,
                                  int budget);
};

}  // namespace sandbox
