/*
 * Turns the text of a UI driver script into a list of steps, one per script line, and checks the
 * arguments without running anything. Load reads the file and hands its text to Parse, which trims
 * a line, takes its first word as the verb and lets that verb's branch check the rest and fill the
 * step's args. The position of a value in args carries its meaning, and SecondsArgument relies on
 * it to find the time to check. The first bad line ends parsing with an error that gives its line
 * number.
 */
#include "platform/qt/DriverScript.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/core/Files.h"
#include "platform/ui/Driver.h"

namespace platform::ui {

namespace driver_script {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  // A blank text must leave here, because substr throws when its start is npos.
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool IsNumber(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it cannot read, so "2.5" passes while "2.5s" leaves end
  // short of the text's end and fails. It also reads "inf" and "nan", which isfinite turns away.
  // On failure *out keeps its old value.
  if (end != s.c_str() + s.size() || !std::isfinite(v) || v < 0) return false;
  if (out) *out = v;
  return true;
}

}  // namespace driver_script

namespace {
using driver_script::IsNumber;
using driver_script::Trim;

// Splits "a b c" at spaces; a "quoted text" is one token (\" inside it is a quote).
std::vector<std::string> Tokens(const std::string& line, std::vector<bool>* quoted) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string tok;
    bool q = false;
    if (line[i] == '"') {
      q = true;
      ++i;
      while (i < line.size() && line[i] != '"') {
        // The backslash is dropped and the next character taken as it is. One at the very end of
        // the line has nothing to escape and stays in the token.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        tok += line[i++];
      }
      // Steps over the closing quote. When that quote is missing, i is already at the end and
      // moves one past it, which ends the outer loop, so the token runs to the end of the line.
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') tok += line[i++];
    }
    out.push_back(tok);
    if (quoted) quoted->push_back(q);
  }
  return out;
}

// The text argument of a step: a quoted token, else the rest of the line; then an optional timeout.
bool TextAndTimeout(const std::string& rest, std::string& text, std::string& timeout) {
  std::vector<bool> quoted;
  auto toks = Tokens(rest, &quoted);
  if (toks.empty()) return false;
  // Quotes settle where the text ends: "Level 5" 2 is the text Level 5 with a timeout of 2.
  // Anything after the timeout is an error.
  if (quoted[0]) {
    text = toks[0];
    if (toks.size() > 2) return false;
    timeout = toks.size() == 2 ? toks[1] : "";
    return timeout.empty() || IsNumber(timeout);
  }
  std::string r = Trim(rest);
  size_t sp = r.find_last_of(" \t");
  // Without quotes a last word that is a number counts as the timeout: Save file 5 gives Save file
  // and 5. A lone 5 holds no blank, so it is the text.
  if (sp != std::string::npos && IsNumber(r.substr(sp + 1))) {
    text = Trim(r.substr(0, sp));
    timeout = r.substr(sp + 1);
  } else {
    text = r;
    timeout.clear();
  }
  return !text.empty();
}

// The step's SECONDS or TIMEOUT argument (maybe empty), or nothing for a step without one.
const std::string* SecondsArgument(const DriverStep& s) {
  const auto& v = s.verb;
  // These positions must match the order in which Parse fills args for the same verb.
  size_t index = 0;
  if (v == "wait") index = 0;
  else if (v == "wait-frame") index = 1;
  else if (v == "wait-until") index = 2;
  else if (v == "expect-text") index = 2;
  else if (v == "expect-property") index = 3;
  else if (v == "expect-inside") index = 1;
  else if (v == "expect-visible-text" || v == "expect-tip" || v == "expect-clipboard") index = 1;
  else return nullptr;
  // wait-until keeps just the arguments that were given, so its third one may not exist.
  return index < s.args.size() ? &s.args[index] : nullptr;
}

}  // namespace

bool Driver::Parse(const std::string& script, std::vector<DriverStep>& steps, std::string* error) {
  steps.clear();
  std::istringstream in(script);
  std::string raw;
  int lineNo = 0;
  // Holds lineNo and raw by reference, so the message describes the line being read when it is
  // called. It returns false so that a branch can fail and leave Parse in one statement; steps
  // from earlier lines stay in the list.
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why + ": " + Trim(raw);
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find_first_of(" \t");
    DriverStep s;
    s.line = lineNo;
    s.source = line;
    s.verb = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : Trim(line.substr(sp + 1));
    auto toks = Tokens(rest, nullptr);
    const std::string& v = s.verb;
    if (v == "tap" || v == "screenshot" || v == "key" || v == "expect-focus") {
      if (toks.size() != 1) return fail(v + " takes one argument");
      s.args = toks;
    } else if (v == "type") {
      size_t p = rest.find_first_of(" \t");
      if (rest.empty()) return fail("type needs PATH TEXT");
      s.args.push_back(rest.substr(0, p));
      // A path with nothing after it is accepted and gives an empty text.
      std::string text = p == std::string::npos ? "" : Trim(rest.substr(p + 1));
      // The size check keeps a single quote character from counting as both the opening and the
      // closing quote.
      if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = Tokens(text, nullptr)[0];
      s.args.push_back(text);
    } else if (v == "toggle") {
      if (toks.size() != 2 || (toks[1] != "on" && toks[1] != "off")) return fail("toggle takes PATH on|off");
      s.args = toks;
    } else if (v == "back" || v == "quit") {
      if (!toks.empty()) return fail(v + " takes no argument");
    } else if (v == "wait") {
      if (toks.size() != 1 || !IsNumber(toks[0])) return fail("wait takes SECONDS");
      s.args = toks;
    } else if (v == "wait-raised") {
      if (toks.size() > 1 || (toks.size() == 1 && !IsNumber(toks[0]))) return fail("wait-raised takes [TIMEOUT]");
      s.args = {toks.empty() ? "" : toks[0]};
    } else if (v == "wait-frame") {
      // [PATH] [TIMEOUT]: a lone number is the time-out (no path is a number).
      const bool lastIsTimeout = !toks.empty() && IsNumber(toks.back());
      const size_t paths = toks.size() - (lastIsTimeout ? 1 : 0);
      if (toks.size() > 2 || paths > 1 || (toks.size() == 2 && !lastIsTimeout))
        return fail("wait-frame takes [PATH] [TIMEOUT]");
      // Both places are filled in any case: Panel 5 gives Panel and 5, Panel alone gives Panel and
      // "", and 5 alone gives "" and 5.
      s.args = {paths ? toks[0] : "", lastIsTimeout ? toks.back() : ""};
    } else if (v == "wait-until") {
      if (toks.size() < 2 || toks.size() > 3 || (toks[1] != "visible" && toks[1] != "hidden") ||
          (toks.size() == 3 && !IsNumber(toks[2])))
        return fail("wait-until takes PATH visible|hidden [TIMEOUT]");
      s.args = toks;
    } else if (v == "expect-text") {
      size_t p = rest.find_first_of(" \t");
      if (p == std::string::npos) return fail("expect-text takes PATH TEXT [TIMEOUT]");
      std::string text, timeout;
      if (!TextAndTimeout(rest.substr(p + 1), text, timeout)) return fail("expect-text takes PATH TEXT [TIMEOUT]");
      s.args = {rest.substr(0, p), text, timeout};
    } else if (v == "expect-property") {
      if (toks.size() < 3 || toks.size() > 4 || (toks.size() == 4 && !IsNumber(toks[3])))
        return fail("expect-property takes PATH NAME VALUE [TIMEOUT]");
      s.args = toks;
      // Adds an empty timeout when none was given, so args has four entries either way.
      s.args.resize(4);
    } else if (v == "expect-visible-text" || v == "expect-tip") {
      std::string text, timeout;
      if (!TextAndTimeout(rest, text, timeout)) return fail(v + " takes TEXT [TIMEOUT]");
      s.args = {text, timeout};
    } else if (v == "expect-clipboard") {
      // A copied text may hold line breaks: \n stands for one.
      std::string text, timeout;
      if (!TextAndTimeout(rest, text, timeout)) return fail("expect-clipboard takes TEXT [SECONDS]");
      for (size_t p = text.find("\\n"); p != std::string::npos; p = text.find("\\n", p + 1)) text.replace(p, 2, "\n");
      s.args = {text, timeout};
    } else if (v == "drag") {
      // PATH X,Y X,Y: from one point of the element to another.
      std::vector<std::string> numbers;
      // Map 10,20 30,40 collects 10, 20, 30 and 40. A point without a comma stops the loop and
      // leaves too few numbers, and a second comma stays in the Y part, which then is not a
      // number.
      for (size_t k = 1; k < toks.size(); ++k) {
        const size_t comma = toks[k].find(',');
        if (comma == std::string::npos) break;
        numbers.push_back(toks[k].substr(0, comma));
        numbers.push_back(toks[k].substr(comma + 1));
      }
      bool ok = toks.size() == 3 && numbers.size() == 4;
      for (const std::string& n : numbers) ok = ok && IsNumber(n);
      if (!ok) return fail("drag takes PATH FROMX,FROMY TOX,TOY");
      s.args = {toks[0]};
      s.args.insert(s.args.end(), numbers.begin(), numbers.end());
    } else if (v == "window") {
      // WIDTHxHEIGHT in logical pixels.
      const size_t x = toks.size() == 1 ? toks[0].find('x') : std::string::npos;
      if (x == std::string::npos || !IsNumber(toks[0].substr(0, x)) || !IsNumber(toks[0].substr(x + 1)))
        return fail("window takes WIDTHxHEIGHT");
      s.args = {toks[0].substr(0, x), toks[0].substr(x + 1)};
    } else if (v == "expect-inside") {
      if (toks.size() < 1 || toks.size() > 2 || (toks.size() == 2 && !IsNumber(toks[1])))
        return fail("expect-inside takes PATH [TIMEOUT]");
      s.args = {toks[0], toks.size() == 2 ? toks[1] : ""};
    } else if (v == "dump") {
      if (toks.size() > 1) return fail("dump takes at most a PATH");
      s.args = toks;
    } else {
      return fail("unknown step");
    }
    // The verb's branch has already proved the argument to be a number, so IsNumber is called here
    // for its value alone. A time equal to kMaxSeconds passes.
    if (const std::string* seconds = SecondsArgument(s); seconds && !seconds->empty()) {
      double value = 0;
      IsNumber(*seconds, &value);
      if (value > kMaxSeconds)
        return fail("SECONDS and TIMEOUT are at most " + std::to_string(static_cast<int>(kMaxSeconds)));
    }
    // v and seconds point into s, so neither may be used after this move.
    steps.push_back(std::move(s));
  }
  return true;
}

bool Driver::Load(const std::string& scriptFile, std::vector<DriverStep>& steps, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(scriptFile, ec)) {
    if (error) *error = "cannot read " + scriptFile + ": it is a folder";
    return false;
  }
  auto text = platform::Files::ReadText(scriptFile);
  if (!text) {
    if (error) *error = "cannot read " + scriptFile;
    return false;
  }
  if (!Parse(*text, steps, error)) return false;
  // Parse succeeds on a script of blank lines and # lines, but a script file without a step is an
  // error.
  if (steps.empty()) {
    if (error) *error = scriptFile + " has no steps";
    return false;
  }
  return true;
}

}  // namespace platform::ui
