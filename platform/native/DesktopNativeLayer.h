#pragma once
// The desktop stand-in for the phone's native layer. It implements the native classes the
// app calls, answering from the settings ("native" member) and from a small per-install
// identity file in the persistent data directory; what a phone would do outside the app
// (installing a package, showing a permission dialog) is recorded and logged, not done.
//
// Settings, all optional:
//   "native": {"channel": "zarn_desktop", "sdk_level": 29,
//              "oaid": {"start_code": 1008614, "reply": "id" | "empty" | "silent",
//                       "delay_seconds": 0},   // the id is at hand here; a phone's SDK
//                                              // takes a moment, which a delay stands for
//              "um_oaid": "id" | "short" | "silent"}
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>

#include "platform/native/DesktopAdSdk.h"
#include "platform/native/DesktopWeChat.h"
#include "platform/native/NativeClassNames.h"
#include "platform/native/NativeLayer.h"

namespace platform {

class DesktopNativeLayer : public NativeLayer {
 public:
  // Class names: see NativeClassNames.h.
  static constexpr const char* kActivityClass = NativeClass::Activity;
  static constexpr const char* kContextClass = NativeClass::Context;
  static constexpr const char* kApplicationClass = NativeClass::Application;
  static constexpr const char* kWXBridgeClass = NativeClass::WXBridge;
  static constexpr const char* kOaidClass = NativeClass::Oaid;
  static constexpr const char* kTelephonyClass = NativeClass::Telephony;
  static constexpr const char* kResolverClass = NativeClass::Resolver;
  static constexpr const char* kSecureSettingsClass = NativeClass::SecureSettings;
  static constexpr const char* kBuildVersionClass = NativeClass::BuildVersion;
  static constexpr const char* kClipboardClass = NativeClass::Clipboard;
  static constexpr const char* kInstallerClass = NativeClass::Installer;
  // The engine object the application object's analytics answers ("GetUMOaid") go to.
  static constexpr const char* kEntryObject = "LaunchGame";
  static constexpr const char* kIdentityFile = "native-identity.json";

  struct CallRecord {
    std::string target;  // class name, or class name + "#" + object id
    std::string method;
    NativeArgs args;
  };

  explicit DesktopNativeLayer(nlohmann::json settings = nlohmann::json::object());

  NativeRef CurrentActivity() override;
  NativeRef Application() override;
  NativeRef New(const std::string& className, const NativeArgs& args) override;
  NativeValue CallStatic(const std::string& className, const std::string& method, const NativeArgs& args) override;
  NativeValue Call(const NativeRef& object, const std::string& method, const NativeArgs& args) override;
  NativeValue GetStatic(const std::string& className, const std::string& field) override;
  void RegisterListener(const NativeRef& target, const std::string& registrar, const std::string& interfaceName,
                        std::shared_ptr<NativeListener> listener) override;
  void RequestPermission(const std::string& permission) override;

  // What the app asked of the native side lately, in order (tests and the demo read it):
  // the last kRecordedCalls calls, each text argument cut to kRecordedTextBytes, so a long
  // run (or a long copied answer) does not keep growing the record. Called() remembers
  // every method ever called.
  static constexpr size_t kRecordedCalls = 256;
  static constexpr size_t kRecordedTextBytes = 256;
  std::vector<CallRecord> Calls() const;
  bool Called(const std::string& method) const;
  std::vector<std::string> Permissions() const;
  std::vector<std::string> InstalledPackages() const;
  std::shared_ptr<NativeListener> Listener(const std::string& interfaceName) const;
  // The ad SDK behind the activity's and the application's ad methods (settings "desktop.ads").
  DesktopAdSdk& Ads() { return *ads_; }
  // WeChat's sheets behind the bridge's authorise, share and pay methods ("desktop.wechat").
  DesktopWeChat& WeChat() { return *wechat_; }

  // The stable identifiers of this install (made once, kept in the identity file).
  std::string InstallOaid();
  std::string AndroidId();
  static std::string FirstMacAddress();
  // The identity file's record: an object with an "oaid" text of at least 2 characters and
  // an "android_id" text of 16; nothing for any other text.
  static std::optional<nlohmann::json> ReadIdentity(const std::string& text);

 private:
  using Method = std::function<NativeValue(const NativeRef& self, const NativeArgs& args)>;
  NativeRef Make(const std::string& className);
  NativeValue Dispatch(const std::string& className, const NativeRef& self, const std::string& method,
                       const NativeArgs& args);
  void Record(const std::string& target, const std::string& method, const NativeArgs& args);
  void LoadIdentity();
  void SendLater(std::string object, std::string method, std::string argument, double delaySeconds);
  int SdkLevel() const;

  nlohmann::json settings_;
  std::map<std::string, std::map<std::string, Method>> classes_;
  std::map<int64_t, std::string> objects_;
  int64_t nextId_ = 1;
  NativeRef activity_, application_;
  nlohmann::json identity_;
  bool identityLoaded_ = false;

  mutable std::mutex mutex_;
  std::deque<CallRecord> calls_;
  std::set<std::string> calledMethods_;
  std::vector<std::string> permissions_;
  std::vector<std::string> installed_;
  std::map<std::string, std::shared_ptr<NativeListener>> listeners_;
  std::unique_ptr<DesktopWeChat> wechat_;
  std::unique_ptr<DesktopAdSdk> ads_;  // last: its listener thread stops before the rest goes
};

}  // namespace platform
