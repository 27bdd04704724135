#pragma once
// Encrypted save files: one line holding DES (local key, upper-case hex) over the Base64
// of AES (local key) of the value's JSON text. The same two keys open the project
// identifier resource.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace ZarnGame {

class IData {
 public:
  virtual ~IData() = default;
  virtual const std::string& DES_KEY() const = 0;
  virtual void SetDES_KEY(std::string key) = 0;
  virtual const std::string& AES_KEY() const = 0;
  virtual void SetAES_KEY(std::string key) = 0;
  virtual void SaveJson(const std::string& path, const nlohmann::ordered_json& value) = 0;
  // Nothing when the file is missing, empty or does not decrypt to JSON.
  virtual std::optional<nlohmann::ordered_json> ReadJson(const std::string& path) = 0;
  virtual void DeleteData(const std::string& path) = 0;

  // T converts to JSON through to_json/from_json for ordered_json (member order kept) or,
  // failing that, for json.
  template <class T>
  void SaveData(const std::string& path, const T& value) {
    if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>)
      SaveJson(path, nlohmann::ordered_json(value));
    else
      SaveJson(path, nlohmann::ordered_json::parse(nlohmann::json(value).dump()));
  }
  template <class T>
  std::optional<T> ReadData(const std::string& path) {
    auto json = ReadJson(path);
    if (!json) return std::nullopt;
    try {
      if constexpr (requires { json->template get<T>(); })
        return json->template get<T>();
      else
        return nlohmann::json::parse(json->dump()).template get<T>();
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
  }
};

}  // namespace ZarnGame

class JsonSaveData : public ZarnGame::IData {
 public:
  // The keys are settings: "local_des_key" and "local_aes_key"; none is built in, and
  // nothing is written or read without them.
  JsonSaveData();
  const std::string& DES_KEY() const override { return des_key; }
  void SetDES_KEY(std::string key) override { des_key = std::move(key); }
  const std::string& AES_KEY() const override { return aes_key; }
  void SetAES_KEY(std::string key) override { aes_key = std::move(key); }
  void SaveJson(const std::string& path, const nlohmann::ordered_json& value) override;
  std::optional<nlohmann::ordered_json> ReadJson(const std::string& path) override;
  void DeleteData(const std::string& path) override;

 private:
  std::string des_key;
  std::string aes_key;
};
