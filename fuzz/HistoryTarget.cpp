// The stored history: the pairs of the main chat and of every expert, as the app reads
// them back from its store; what reads must write back to the same pairs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/QuestionAllData.h"

#include "fuzz/FuzzSupport.h"

namespace {
bool Same(const QuestionAllData::QueueList& a, const QuestionAllData::QueueList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->question != b[i]->question || a[i]->answer != b[i]->answer) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);
  QuestionAllData::QueueList pairs;
  if (QuestionAllData::ReadPairs(text, &pairs)) {
    QuestionAllData::QueueList again;
    if (!QuestionAllData::ReadPairs(QuestionAllData::WritePairs(pairs), &again) || !Same(pairs, again)) __builtin_trap();
  }
  QuestionAllData::QueueMap experts;
  if (QuestionAllData::ReadProPairs(text, &experts)) QuestionAllData::WriteProPairs(experts);
  return 0;
}
