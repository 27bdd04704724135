/*
 * Maps each device identifier to one preference key in the default PrefsStore, with no copy in
 * memory. The key texts are the storage format: renaming one makes the value already stored on a
 * device unreachable.
 */
#include "account/EquipmentParametersData.h"

#include "platform/core/PrefsStore.h"

namespace ZarnGame::Data {
namespace {
// A key that was never written reads as an empty text, so callers cannot tell "unknown" from
// "stored empty"; ForgetAccount treats both alike.
std::string Read(const char* key) { return platform::PrefsStore::Default().GetString(key).value_or(""); }
void Write(const char* key, const std::string& v) { platform::PrefsStore::Default().SetString(key, v); }
}  // namespace

std::string EquipmentParametersData::Oaid() { return Read("oaid"); }
void EquipmentParametersData::SetOaid(const std::string& v) { Write("oaid", v); }
std::string EquipmentParametersData::Meid() { return Read("meid"); }
void EquipmentParametersData::SetMeid(const std::string& v) { Write("meid", v); }
std::string EquipmentParametersData::Imei1() { return Read("imei1"); }
void EquipmentParametersData::SetImei1(const std::string& v) { Write("imei1", v); }
std::string EquipmentParametersData::Imei2() { return Read("imei2"); }
void EquipmentParametersData::SetImei2(const std::string& v) { Write("imei2", v); }
std::string EquipmentParametersData::Mac() { return Read("mac"); }
void EquipmentParametersData::SetMac(const std::string& v) { Write("mac", v); }
std::string EquipmentParametersData::Android_ID() { return Read("android_ID"); }
void EquipmentParametersData::SetAndroid_ID(const std::string& v) { Write("android_ID", v); }

}  // namespace ZarnGame::Data
