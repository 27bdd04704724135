#pragma once
// Lenient value readers for server answers and the relative-time text.
//
// ExtendUtil is a namespace so that other folders can add their own helpers to it
// (the UI's button binding lives in ui/), called the same way: ExtendUtil::ToInt(v).
//
// Every value is read through its text form, as the server may send a number or a
// text for the same member: ToInt takes an optional sign and digits with white space
// around ("12", " -3 "), in the int range; ToFloat also takes a fraction and an
// exponent ("12.5", "1e3"); anything else, an absent value and JSON null give 0.
// ToSelfString gives the text form: a JSON text as it stands (no quotes), a number
// as written ("12", "12.5"), true/false as "True"/"False", null or absent as "".
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "support/DateTime.h"

namespace ExtendUtil {

int ToInt(std::string_view text);
int ToInt(const char* text);
int ToInt(const std::string& text);
int ToInt(const std::optional<std::string>& text);
int ToInt(const nlohmann::json& value);
int ToInt(const nlohmann::ordered_json& value);
int ToInt(const nlohmann::json* value);  // nullptr: absent
int ToInt(const nlohmann::ordered_json* value);
// A member of a JSON object; absent when the object has no such member.
int ToInt(const nlohmann::json& object, std::string_view key);
int ToInt(const nlohmann::ordered_json& object, std::string_view key);
// ToInt, but nothing where its 0 stands for "unreadable" (absent, null, of another type,
// not whole, out of range): only a written zero is 0.
std::optional<int> IntIf(const nlohmann::json& value);

float ToFloat(std::string_view text);
float ToFloat(const char* text);
float ToFloat(const std::string& text);
float ToFloat(const std::optional<std::string>& text);
float ToFloat(const nlohmann::json& value);
float ToFloat(const nlohmann::ordered_json& value);
float ToFloat(const nlohmann::json* value);
float ToFloat(const nlohmann::ordered_json* value);
float ToFloat(const nlohmann::json& object, std::string_view key);
float ToFloat(const nlohmann::ordered_json& object, std::string_view key);

std::string ToSelfString(const nlohmann::json& value);
std::string ToSelfString(const nlohmann::ordered_json& value);
std::string ToSelfString(const nlohmann::json* value);
std::string ToSelfString(const nlohmann::ordered_json* value);
std::string ToSelfString(const std::optional<std::string>& text);
std::string ToSelfString(const nlohmann::json& object, std::string_view key);
std::string ToSelfString(const nlohmann::ordered_json& object, std::string_view key);

// Relative time of an elapsed time: "{0}天前", "{0}小时前", "{0}分钟前", "{0}秒前" or "刚刚".
std::string ToTime(ZarnGame::Ticks elapsed);
std::string ToTime(int64_t ticks);

}  // namespace ExtendUtil
