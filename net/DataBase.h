#pragma once
// Answer records of the app server and the lenient way they are read. The server may
// send a number or a text for the same member: integers are read from the text form
// (absent, empty or not a number gives 0), texts from the text form (absent gives "").
// Every record may carry a server pop-up, `popUpContent`.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ZarnGame {

// The members of one answer object. Anything that is not an object reads as empty.
class RecordReader {
 public:
  explicit RecordReader(const nlohmann::json& object) : object_(object) {}

  // The member, or nullptr when it is absent or null.
  const nlohmann::json* Member(std::string_view name) const;
  bool Has(std::string_view name) const { return Member(name) != nullptr; }
  int Int(std::string_view name) const;
  // The member as an integer when it reads as one (a whole number in the int range, or a
  // text of digits with an optional sign); nothing when it is absent, null or of another
  // kind (true, "abc", "", 1.5, an object, a list), where Int gives 0.
  std::optional<int> IntIf(std::string_view name) const;
  int64_t Int64(std::string_view name) const;
  std::string Text(std::string_view name) const;
  // The member as it came (null when absent), for members kept but not read here.
  nlohmann::json Raw(std::string_view name) const;
  // A list of records: each object of the member's array, read as an R; other entries
  // are skipped, and a member that is no array gives an empty list.
  template <class R>
  std::vector<R> List(std::string_view name) const {
    std::vector<R> out;
    const nlohmann::json* m = Member(name);
    if (!m || !m->is_array()) return out;
    for (const auto& entry : *m) {
      if (!entry.is_object()) continue;
      R r;
      r.Read(RecordReader(entry));
      out.push_back(std::move(r));
    }
    return out;
  }
  const nlohmann::json& Object() const { return object_; }

 private:
  const nlohmann::json& object_;
};

// Marker of every answer record.
class IDataBase {
 public:
  virtual ~IDataBase() = default;
};

class DataBase : public IDataBase {
 public:
  // The server pop-up record (an object); null when the answer has none.
  nlohmann::json popUpContent;
  bool HasPopUp() const { return popUpContent.is_object(); }

  // Whether the answer object had this member (and it was not null).
  bool Has(std::string_view member) const { return present_.count(std::string(member)) > 0; }
  // Whether the member came and reads as an integer (RecordReader::IntIf). An integer
  // member without it (absent, or of the wrong type) holds 0 that the server never sent:
  // a caller keeps its stored value then, e.g.
  //   if (answer->HasInt("subscribe_daily_num")) stored = answer->subscribe_daily_num;
  bool HasInt(std::string_view member) const { return ints_.count(std::string(member)) > 0; }

  // Records read their own members after the base's.
  virtual void Read(const RecordReader& r);

 private:
  std::set<std::string> present_;
  std::set<std::string> ints_;
};

// Reads an answer object as a T (a DataBase).
template <class T>
std::shared_ptr<T> ReadRecord(const nlohmann::json& object) {
  auto record = std::make_shared<T>();
  record->Read(RecordReader(object));
  return record;
}

// The answer envelope: the server's code and message, and `data` read as the caller's record.
template <class T = IDataBase>
struct DataBaseAll {
  nlohmann::json code;    // any scalar; null when absent
  nlohmann::json msg;     // any scalar; null when absent
  nlohmann::json status;  // not read
  std::shared_ptr<T> data;
};

// A whole number of 64 bits from its text (white space around allowed); 0 otherwise.
int64_t ToInt64(std::string_view text);

}  // namespace ZarnGame
