/*
 * Reads the members of an answer object leniently and remembers which ones arrived and which read
 * as integers. The reader's getters go through Member, so absent and null look the same to them.
 */
#include "net/DataBase.h"

#include <charconv>

#include "support/ExtendUtil.h"

namespace ZarnGame {

const nlohmann::json* RecordReader::Member(std::string_view name) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(name);
  if (it == object_.end() || it->is_null()) return nullptr;
  // Points into the caller's JSON, so it is valid only while that object lives unchanged.
  return &*it;
}

int RecordReader::Int(std::string_view name) const { return ExtendUtil::ToInt(Member(name)); }

std::optional<int> RecordReader::IntIf(std::string_view name) const {
  const nlohmann::json* m = Member(name);
  return m ? ExtendUtil::IntIf(*m) : std::nullopt;
}

int64_t RecordReader::Int64(std::string_view name) const { return ToInt64(ExtendUtil::ToSelfString(Member(name))); }

int64_t ToInt64(std::string_view text) {
  size_t begin = 0, end = text.size();
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  // from_chars takes a minus but no plus, so "+5" needs this step to give 5.
  if (begin < end && text[begin] == '+') ++begin;
  if (begin == end) return 0;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, value);
  // The whole text must be used up: "12a" gives 0, not 12, and so does a value beyond 64 bits.
  if (ec != std::errc() || ptr != text.data() + end) return 0;
  return value;
}

std::string RecordReader::Text(std::string_view name) const { return ExtendUtil::ToSelfString(Member(name)); }

nlohmann::json RecordReader::Raw(std::string_view name) const {
  const nlohmann::json* m = Member(name);
  return m ? *m : nlohmann::json();
}

void DataBase::Read(const RecordReader& r) {
  // Cleared so that a second Read keeps no names from the first.
  present_.clear();
  ints_.clear();
  if (r.Object().is_object())
    for (auto it = r.Object().begin(); it != r.Object().end(); ++it) {
      if (it->is_null()) continue;
      present_.insert(it.key());
      // A member holding 1.5 is present but not an integer: Has is true and HasInt false.
      if (ExtendUtil::IntIf(*it)) ints_.insert(it.key());
    }
  const nlohmann::json* pop = r.Member("popUpContent");
  popUpContent = pop && pop->is_object() ? *pop : nlohmann::json();
}

}  // namespace ZarnGame
