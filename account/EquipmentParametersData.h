#pragma once
// Device identifiers, each kept in the stored preferences as soon as it is known; the
// request bodies read the stored values.
#include <string>

namespace ZarnGame::Data {

class EquipmentParametersData {
 public:
  static std::string Oaid();
  static void SetOaid(const std::string& v);
  static std::string Meid();
  static void SetMeid(const std::string& v);
  static std::string Imei1();
  static void SetImei1(const std::string& v);
  static std::string Imei2();
  static void SetImei2(const std::string& v);
  static std::string Mac();
  static void SetMac(const std::string& v);
  static std::string Android_ID();
  static void SetAndroid_ID(const std::string& v);
};

}  // namespace ZarnGame::Data
