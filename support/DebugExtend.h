/*
 * Forwards values to Log as information, warnings or errors, turning them into text through Format
 * or ToText. A text passed alone is written as it stands, so braces in it are not read as
 * placeholders. The switch saves the formatting but not the caller's arguments, which are
 * evaluated before the call.
 */
#pragma once
// Tagged and formatted log lines. Every call tests the logging switch first, so
// while logging is off no text is built.
#include <string_view>

#include "support/Log.h"
#include "support/TextFormat.h"

namespace ZarnGame {

class DebugExtend {
 public:
  // Info "TAG::<Tag>: <value>".
  template <class T>
  static void LogI(const T& value, std::string_view Tag = {}) {
    // An empty Tag leaves its place blank, so the line starts with "TAG::: ".
    if (Log::IsLog()) Log::Write(LogType::Log, Format("TAG::{0}: {1}", Tag, value));
  }
  // Error "TAG::<Tag>: <value>".
  template <class T>
  static void LogE(const T& value, std::string_view Tag = {}) {
    if (Log::IsLog()) Log::Write(LogType::Error, Format("TAG::{0}: {1}", Tag, value));
  }
  template <class T>
  static void LogW(const T& value) {
    if (Log::IsLog()) Log::Write(LogType::Warning, ToText(value));
  }

  static void LogFormat(std::string_view text) {
    if (Log::IsLog()) Log::Write(LogType::Log, text);
  }
  // Needs at least one argument, so that a text alone goes to the overload without formatting.
  template <class A0, class... A>
  static void LogFormat(std::string_view format, const A0& a0, const A&... args) {
    if (Log::IsLog()) Log::Write(LogType::Log, Format(format, a0, args...));
  }
  template <class A0, class... A>
  static void LogErrorFormat(std::string_view format, const A0& a0, const A&... args) {
    if (Log::IsLog()) Log::Write(LogType::Error, Format(format, a0, args...));
  }
  template <class A0, class... A>
  static void LogWarningFormat(std::string_view format, const A0& a0, const A&... args) {
    if (Log::IsLog()) Log::Write(LogType::Warning, Format(format, a0, args...));
  }
  static void LogError(std::string_view text) {
    if (Log::IsLog()) Log::Write(LogType::Error, text);
  }
  static void LogWarning(std::string_view text) {
    if (Log::IsLog()) Log::Write(LogType::Warning, text);
  }
};

}  // namespace ZarnGame
