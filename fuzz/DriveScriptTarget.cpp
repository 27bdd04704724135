// The UI driver's script parser: any text either parses into steps the runner can carry
// out (each verb with the arguments the runner reads) or is refused with a reason that
// names its line. No window is needed for parsing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Driver.h"

namespace {

struct Arity {
  int least = -1;  // -1: no such verb
  int most = -1;
};

// How many arguments the runner reads for a verb.
Arity ArgumentsOf(const std::string& verb) {
  if (verb == "tap" || verb == "screenshot" || verb == "wait" || verb == "key" || verb == "wait-raised" ||
      verb == "expect-focus")
    return {1, 1};
  if (verb == "type" || verb == "toggle" || verb == "wait-frame" || verb == "expect-visible-text" ||
      verb == "expect-tip" || verb == "expect-clipboard")
    return {2, 2};
  if (verb == "expect-text") return {3, 3};
  if (verb == "wait-until") return {2, 3};
  if (verb == "drag") return {5, 5};
  if (verb == "window" || verb == "expect-inside") return {2, 2};  // WIDTH HEIGHT; PATH TIMEOUT
  if (verb == "expect-property") return {4, 4};
  if (verb == "back" || verb == "quit") return {0, 0};
  if (verb == "dump") return {0, 1};
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<platform::ui::DriverStep> steps;
  std::string error;
  if (!platform::ui::Driver::Parse(script, steps, &error)) {
    if (error.rfind("line ", 0) != 0) __builtin_trap();  // a refusal names its line
    return 0;
  }
  if (!error.empty()) __builtin_trap();
  int lastLine = 0;
  for (const auto& step : steps) {
    if (step.line <= lastLine || step.source.empty() || step.source[0] == '#') __builtin_trap();
    lastLine = step.line;
    const Arity wanted = ArgumentsOf(step.verb);
    const auto got = static_cast<int>(step.args.size());
    if (wanted.least < 0) __builtin_trap();  // an unknown verb was let through
    if (got < wanted.least || got > wanted.most) __builtin_trap();
    if (step.verb == "toggle" && step.args[1] != "on" && step.args[1] != "off") __builtin_trap();
    if (step.verb == "wait-until" && step.args[1] != "visible" && step.args[1] != "hidden") __builtin_trap();
  }
  return 0;
}
