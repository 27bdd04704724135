/*
 * Passes typed reads and writes to the shared preference store and wipes the app's data. Nothing
 * is cached here, so each read sees what the store holds now. Reads given a default use that one;
 * the shorter forms look theirs up in KeyTable. DeleteGameData clears the data folder around the
 * files of the two stores and the lock, then empties the stores through their own objects.
 */
#include "app/DataManager.h"

#include "platform/core/Files.h"
#include "platform/core/InstanceLock.h"
#include "platform/core/ConversationStore.h"
#include "platform/core/PrefsStore.h"
#include "support/Log.h"
#include "support/Settings.h"

namespace ZarnGame {

DataManager::DataManager() : data(std::make_unique<JsonSaveData>()) {}

// Built on the first call and constant afterwards: the shareUrl default is the settings text of
// that moment, and pointers from FindKey stay valid.
const std::vector<StoredKey>& DataManager::KeyTable() {
  static const std::vector<StoredKey> table = [] {
    std::vector<StoredKey> t = {
        {"musicOn", 1},
        {"soundOn", 1},
        {"GETPriv", 2},
        {"GUIDE_KEY_OVER", 0},
        {"userID", std::string()},
        {"tokenID", std::string()},
        {"shareUrl", Settings::Text("/share_url")},
        {"oaid", std::string()},
        {"meid", std::string()},
        {"imei1", std::string()},
        {"imei2", std::string()},
        {"mac", std::string()},
        {"android_ID", std::string()},
        {"nickName", std::string()},
        {"wxHeadImgurl", std::string()},
        {"WX_out_trade_no", std::string()},
        {"Current_subscribe_id", std::string()},
        {"CHAT_DATA_KEY", std::string()},
        {"PRO_DATA_KEY", std::string()},
        // The folder the conversation list last exported to.
        {"EXPORT_FOLDER", std::string()},
        {"ClientMoreGameUrlBtnShow", 0},
        {"ClientNoticePushContentShow", 0},
        {"DATA_KEY", 0},
        // Written when a volume is set; never read without the caller's own default.
        {"VolumeSound_KEY", 1.0f},
        {"VolumeMusic_KEY", 1.0f},
        // The look chosen in the settings: light; standard text.
        {"themeMode", 0},
        {"fontSize", 1},
    };
    return t;
  }();
  return table;
}

// Matches the exact name; a name not in the table gives null, which the callers turn into 0 or an
// empty string.
const StoredKey* DataManager::FindKey(const std::string& name) {
  for (const auto& k : KeyTable())
    if (k.name == name) return &k;
  return nullptr;
}

// The default is only returned, not written, so an absent key stays absent.
int DataManager::GetIntValue(const std::string& key, int defaultValue) {
  return platform::PrefsStore::Default().GetInt(key).value_or(defaultValue);
}

float DataManager::GetFloatValue(const std::string& key, float defaultValue) {
  return platform::PrefsStore::Default().GetFloat(key).value_or(defaultValue);
}

std::string DataManager::GetStringValue(const std::string& key, const std::string& defaultValue) {
  return platform::PrefsStore::Default().GetString(key).value_or(defaultValue);
}

// The default counts only if the table holds it as an int: an absent "musicOn" reads 1, while
// "userID" (text), "VolumeSound_KEY" (float) and unknown names read 0.
int DataManager::GetIntValue(const std::string& key) {
  const StoredKey* k = FindKey(key);
  const int* fallback = k ? std::get_if<int>(&k->fallback) : nullptr;
  return GetIntValue(key, fallback ? *fallback : 0);
}

// The same rule for text: an absent "shareUrl" gives the settings text, while "musicOn", whose
// default is an int, gives an empty string.
std::string DataManager::GetStringValue(const std::string& key) {
  const StoredKey* k = FindKey(key);
  const std::string* fallback = k ? std::get_if<std::string>(&k->fallback) : nullptr;
  return GetStringValue(key, fallback ? *fallback : std::string());
}

uint64_t DataManager::StoredVersion(const std::string& key) { return platform::PrefsStore::Default().Version(key); }

void DataManager::SaveIntValue(const std::string& key, int value) { platform::PrefsStore::Default().SetInt(key, value); }

void DataManager::SaveFloatValue(const std::string& key, float value) {
  platform::PrefsStore::Default().SetFloat(key, value);
}

void DataManager::SaveStringValue(const std::string& key, const std::string& value) {
  platform::PrefsStore::Default().SetString(key, value);
}

void DataManager::DeleteGameData() {
  namespace F = platform::Files;
  const std::string root = platform::PersistentDataPath();
  platform::PrefsStore& store = platform::PrefsStore::Default();
  const std::string storePath = store.Path();
  // The store's files and the running app's lock stay: a lock file removed while held
  // would let a second start make a new one and share the store.
  const std::string lockPath = root + "/" + platform::InstanceLock::kFileName;
  // So does a broken store this run moved aside: the user was told where it is kept.
  const std::string asidePath = store.MovedAsidePath();
  platform::ConversationStore& conversations = platform::ConversationStore::Default();
  const std::string conversationsPath = conversations.Path();
  // Spares each kept path and its "-wal" and "-shm" companions, which SQLite keeps beside a
  // database and which can hold data not yet in the main file. Paths are compared as exact text,
  // so the listing must spell them as the stores do. An empty path names no file and is skipped.
  auto isStoreFile = [&](const std::string& path) {
    for (const std::string& kept : {storePath, asidePath, conversationsPath})
      if (!kept.empty() && (path == kept || path == kept + "-wal" || path == kept + "-shm")) return true;
    return path == lockPath;
  };
  // Only the file list is filtered. Directories go with all their contents, so a file that must
  // survive has to lie directly in the root.
  auto dirs = F::ListDirectories(root);
  auto files = F::ListFiles(root);
  std::erase_if(files, isStoreFile);
  Log::I("Dirs::::" + std::to_string(dirs.size()));
  Log::I("FIles::::" + std::to_string(files.size()));
  for (const auto& dir : dirs) {
    Log::I("Dir::::: " + dir);
    F::RemoveAll(dir);
  }
  for (const auto& file : files) {
    Log::I("FileS::::::  " + file);
    F::Remove(file);
  }
  // Listed again just for the log: "0 0" means that nothing but the kept files remains.
  auto dirsAfter = F::ListDirectories(root);
  auto filesAfter = F::ListFiles(root);
  std::erase_if(filesAfter, isStoreFile);
  Log::I("Length::: " + std::to_string(dirsAfter.size()) + " " + std::to_string(filesAfter.size()));
  // The stores' files were spared above, so their contents are removed here, through the objects
  // that own them.
  store.DeleteAll();
  conversations.DeleteAll();
  Log::I("DEL OVER *************** ");
}

}  // namespace ZarnGame
