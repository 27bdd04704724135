#include "account/DeviceIDHelper.h"

#include <memory>

#include "account/DeviceIDHelperObject.h"
#include "account/EquipmentParametersData.h"
#include "account/NativeBridge.h"
#include "account/OAIDSdkErrorCode.h"
#include "app/Global.h"
#include "platform/native/NativeClassNames.h"
#include "support/Log.h"

using ZarnGame::Log;
using ZarnGame::Data::EquipmentParametersData;
namespace NativeClass = platform::NativeClass;

DeviceIDHelper::DeviceIDHelper() {
  helper = DeviceIDHelperObject::Inst();
  // Without the receiver object the helper still works: helperName keeps its default and realGet
  // skips the timed wait.
  if (!helper) {
    Log::E("DeviceIDHelper: no receiver object for the OAID answer");
    return;
  }
  helperName = helper->gameObject()->Name();
  helper->setCbFunc([this](const std::string& oaid) {
    // An empty cbFunc means no delayed query is open, for example when the start code was already
    // an error; the timeout that still follows is then ignored.
    if (!cbFunc) return;
    // The callback runs from a copy, since it may start a new query, and realGet clears cbFunc.
    auto pending = cbFunc;
    // An empty text is how the receiver reports a timeout.
    if (!oaid.empty()) {
      EquipmentParametersData::SetOaid(oaid);
      pending(std::nullopt, {oaid});
    } else {
      pending(std::string("unknow error."), {DeviceUniqueIdentifier()});
    }
  });
}

std::string DeviceIDHelper::DeviceUniqueIdentifier() {
  try {
    return NativeBridge::GetAndroidID();
  } catch (const std::exception&) {
    // Error reports call this, one of them from a catch block, so a failed read becomes an empty
    // id instead of a second exception.
    return {};
  }
}

void DeviceIDHelper::ObtainOaid() {
  getDeviceID([this](const std::optional<std::string>& error, const std::vector<std::string>& ids) {
    std::string joined;
    for (const auto& id : ids) joined += (joined.empty() ? "" : ",") + Log::MaskedId(id);
    if (error)
      Log::I("获取OAID失败: " + *error + " " + joined);
    else
      Log::I("获取OAID: " + joined);
    isGetID = true;
  });
}

void DeviceIDHelper::getDeviceID(Callback cb) {
  if (Global::local_gameConfig.NoQuestionUser)
    platform::NativeLayer::Inst().RequestPermission(NativeClass::ReadPhoneState);
  // realGet catches standard exceptions itself, so a failed OAID or telephony call does not keep
  // the Android ID below from being stored.
  realGet(std::move(cb));
  try {
    EquipmentParametersData::SetAndroid_ID(NativeBridge::GetAndroidID());
  } catch (const std::exception& e) {
    Log::E(std::string("Android ID: ") + e.what());
  }
}

int DeviceIDHelper::GetSdkLevel() {
  return static_cast<int>(platform::AsInt(platform::NativeLayer::Inst().GetStatic(NativeClass::BuildVersion, "SDK_INT")));
}

void DeviceIDHelper::GetIdResult(const std::string& id) {
  if (id.size() >= 2) EquipmentParametersData::SetOaid(id);
}

void DeviceIDHelper::realGet(Callback cb) {
  cbFunc = nullptr;
  auto& layer = platform::NativeLayer::Inst();
  try {
    int sdk = GetSdkLevel();
    platform::NativeRef activity = NativeBridge::CurrentActivity();
    platform::NativeRef phone = platform::AsRef(layer.Call(activity, "getSystemService", {std::string("phone")}));

    // The wait of 5 seconds must be open before the query starts, because the receiver drops an
    // answer that comes while it is not waiting.
    if (helper) helper->waitResult(5);
    platform::NativeRef oaid = platform::AsRef(layer.CallStatic(NativeClass::Oaid, "inst", {}));
    int64_t code = platform::AsInt(layer.Call(oaid, "GetDeviceID", {activity, helperName, std::string("onOAIDRecv")}));
    switch (code) {
      // Only this code keeps the callback for later; the other cases answer at once.
      case OAIDSdkErrorCode::INIT_ERROR_RESULT_DELAY: cbFunc = cb; break;
      case OAIDSdkErrorCode::INIT_ERROR_MANUFACTURER_NOSUPPORT: cb(std::string("不支持的设备厂商"), {DeviceUniqueIdentifier()}); break;
      case OAIDSdkErrorCode::INIT_ERROR_DEVICE_NOSUPPORT: cb(std::string("不支持的设备"), {DeviceUniqueIdentifier()}); break;
      case OAIDSdkErrorCode::INIT_ERROR_LOAD_CONFIGFILE: cb(std::string("加载配置文件出错"), {DeviceUniqueIdentifier()}); break;
      case OAIDSdkErrorCode::INIT_HELPER_CALL_ERROR: cb(std::string("反射调用出错"), {DeviceUniqueIdentifier()}); break;
      default: cb(std::string("unknow err."), {DeviceUniqueIdentifier()}); break;
    }

    std::string meid = platform::AsText(layer.Call(phone, "getMeid", {int64_t{0}}));
    // The second slot is asked only when the first has no MEID.
    if (meid.empty()) meid = platform::AsText(layer.Call(phone, "getMeid", {int64_t{1}}));
    EquipmentParametersData::SetMeid(meid);

    std::string imei1, imei2;
    // getImei exists from SDK 26 on, and from SDK 29 ordinary apps may no longer read IMEIs. So
    // SDK 25 uses getDeviceId, 28 uses getImei, and 30 asks nothing and stores two empty texts.
    if (sdk < 26) {
      imei1 = platform::AsText(layer.Call(phone, "getDeviceId", {int64_t{0}}));
      imei2 = platform::AsText(layer.Call(phone, "getDeviceId", {int64_t{1}}));
    } else if (sdk < 29) {
      imei1 = platform::AsText(layer.Call(phone, "getImei", {int64_t{0}}));
      imei2 = platform::AsText(layer.Call(phone, "getImei", {int64_t{1}}));
    }
    EquipmentParametersData::SetImei1(imei1);
    EquipmentParametersData::SetImei2(imei2);
  } catch (const std::exception& e) {
    cb(std::string(e.what()), {DeviceUniqueIdentifier()});
  }
}
