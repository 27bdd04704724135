#pragma once
// Typed access to the stored preferences, the table of every stored key with its
// default, the encrypted save files, and wiping all stored data.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/JsonSaveData.h"
#include "support/Singletons.h"

namespace ZarnGame {

struct StoredKey {
  std::string name;
  std::variant<int, float, std::string> fallback;  // the default a read returns when absent
};

class DataManager : public NormalSingleton<DataManager> {
 public:
  // Every key the app reads or writes with a fixed name, with its default.
  static const std::vector<StoredKey>& KeyTable();
  static const StoredKey* FindKey(const std::string& name);

  int GetIntValue(const std::string& key, int defaultValue);
  float GetFloatValue(const std::string& key, float defaultValue);
  std::string GetStringValue(const std::string& key, const std::string& defaultValue);
  // With the default of the key table (0, 0 or empty for keys not in it).
  int GetIntValue(const std::string& key);
  std::string GetStringValue(const std::string& key);

  void SaveIntValue(const std::string& key, int value);
  void SaveFloatValue(const std::string& key, float value);
  void SaveStringValue(const std::string& key, const std::string& value);
  // Changes whenever the stored value of `key` may have changed: equal numbers mean the
  // value read before is still the stored one.
  uint64_t StoredVersion(const std::string& key);

  void SetEncryptKey(const std::string& key) { data->SetDES_KEY(key); }
  // Deletes every directory and file under the persistent data directory (the store's
  // own database excepted, which is emptied instead), then every stored preference.
  void DeleteGameData();

  IData& Data() { return *data; }

 private:
  friend class NormalSingleton<DataManager>;
  DataManager();
  std::unique_ptr<IData> data;
};

}  // namespace ZarnGame
