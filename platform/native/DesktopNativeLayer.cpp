#include "platform/native/DesktopNativeLayer.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include <cstdio>
#include <random>

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/JsonRead.h"
#include "platform/ui/Clipboard.h"

namespace platform {
namespace {

// Takes a fresh draw for every digit. The device's range is a multiple of 16, so the remainder
// favours no digit.
std::string RandomHex(size_t digits) {
  std::random_device rd;
  std::string out;
  const char* hex = "0123456789abcdef";
  for (size_t i = 0; i < digits; ++i) out += hex[rd() % 16];
  return out;
}

// The index counts from 0 but the message from 1: a missing args[0] is reported as "missing
// argument 1". The result refers into args and must not outlive it.
const NativeValue& Arg(const NativeArgs& args, size_t i, const std::string& method) {
  if (i >= args.size()) throw NativeError(method + ": missing argument " + std::to_string(i + 1));
  return args[i];
}

// A member that is an object, else an empty object (settings are outside input).
nlohmann::json Section(const nlohmann::json& parent, const char* name) {
  if (parent.is_object()) {
    auto it = parent.find(name);
    if (it != parent.end() && it->is_object()) return *it;
  }
  // Callers go on to value(), which throws on anything but an object, so a missing or mistyped
  // section has to come back as an empty one.
  return nlohmann::json::object();
}

// The texts are taken by value because the coroutine frame must own them across the wait;
// references would dangle once SendLater returns.
Task<> DeliverLater(std::string object, std::string method, std::string argument, double delaySeconds) {
  co_await WaitSeconds(delaySeconds);
  Engine::Inst().SendMessage(std::move(object), std::move(method), std::move(argument));
}

}  // namespace

// The handlers capture this and read settings_ when they are called, not here. Settings that are
// not an object become an empty one, so every lookup falls back to its default.
DesktopNativeLayer::DesktopNativeLayer(nlohmann::json settings)
    : settings_(settings.is_object() ? std::move(settings) : nlohmann::json::object()) {
  classes_[kActivityClass] = {
      {"getApplicationContext", [this](const NativeRef&, const NativeArgs&) -> NativeValue { return Make(kContextClass); }},
      {"getSystemService",
       [this](const NativeRef&, const NativeArgs& a) -> NativeValue {
         // Only "phone" yields an object; any other service name gets the empty value, not an
         // error.
         if (AsText(Arg(a, 0, "getSystemService")) == "phone") return Make(kTelephonyClass);
         return std::monostate{};
       }},
      {"getContentResolver", [this](const NativeRef&, const NativeArgs&) -> NativeValue { return Make(kResolverClass); }},
  };
  classes_[kContextClass] = {
      {"GetC",
       [this](const NativeRef&, const NativeArgs&) -> NativeValue {
         const nlohmann::json native = Section(settings_, "native");
         return native.value("channel", std::string("zarn_desktop"));
       }},
  };
  classes_[kApplicationClass] = {
      {"UmengOpeninstallAliInit", [](const NativeRef&, const NativeArgs&) -> NativeValue { return std::monostate{}; }},
      {"GetOaid",
       [this](const NativeRef&, const NativeArgs&) -> NativeValue {
         const nlohmann::json native = Section(settings_, "native");
         std::string mode = native.value("um_oaid", std::string("id"));
         if (mode == "silent") return std::monostate{};
         // The message follows 0.1 seconds after the call. Mode "short" sends one character, below
         // the two that ReadIdentity demands of an id, and does not load the identity at all.
         SendLater(kEntryObject, "GetUMOaid", mode == "short" ? "x" : InstallOaid(), 0.1);
         return std::monostate{};
       }},
  };
  classes_[kWXBridgeClass] = {
      {"WXInit", [](const NativeRef&, const NativeArgs&) -> NativeValue { return std::monostate{}; }},
      {"getMacAddress", [](const NativeRef&, const NativeArgs&) -> NativeValue { return FirstMacAddress(); }},
  };
  classes_[kOaidClass] = {
      {"inst", [this](const NativeRef&, const NativeArgs&) -> NativeValue { return Make(kOaidClass); }},
      {"GetDeviceID",
       [this](const NativeRef&, const NativeArgs& a) -> NativeValue {
         // The receiving object and its method are the second and third arguments; the first is
         // not read.
         std::string receiver = AsText(Arg(a, 1, "GetDeviceID"));
         std::string message = AsText(Arg(a, 2, "GetDeviceID"));
         const nlohmann::json native = Section(settings_, "native");
         const nlohmann::json oaid = Section(native, "oaid");
         int64_t code = oaid.value("start_code", int64_t{1008614});
         std::string reply = oaid.value("reply", std::string("id"));
         double delay = oaid.value("delay_seconds", 0.0);
         // A message follows only the code 1008614. With a "start_code" of 5, for example, the
         // call returns 5 and nothing is sent. "empty" still sends a message, with no text, while
         // "silent" sends none.
         if (code == 1008614 && reply != "silent") SendLater(receiver, message, reply == "empty" ? "" : InstallOaid(), delay);
         return code;
       }},
  };
  classes_[kTelephonyClass] = {
      // From SDK level 29 on, apps may not read these; the desktop reports 29.
      {"getMeid", [](const NativeRef&, const NativeArgs&) -> NativeValue { return std::monostate{}; }},
      {"getImei", [](const NativeRef&, const NativeArgs&) -> NativeValue { return std::monostate{}; }},
      {"getDeviceId", [](const NativeRef&, const NativeArgs&) -> NativeValue { return std::monostate{}; }},
  };
  // Known but without methods: New succeeds, and a call on the object fails with "no native
  // method" instead of "no native class".
  classes_[kResolverClass] = {};
  classes_[kSecureSettingsClass] = {
      {"getString",
       [this](const NativeRef&, const NativeArgs& a) -> NativeValue {
         // The key is the second argument. Keys other than "android_id" give the empty value.
         if (AsText(Arg(a, 1, "getString")) == "android_id") return AndroidId();
         return std::monostate{};
       }},
  };
  classes_[kClipboardClass] = {
      {"copyTextToClipboard",
       [](const NativeRef&, const NativeArgs& a) -> NativeValue {
         std::string text = AsText(Arg(a, 1, "copyTextToClipboard"));
         // The caller says "copied" only when this returns: a copy that did not reach the
         // desktop's clipboard is an error.
         if (!ui::Clipboard::Write(text)) throw NativeError("copyTextToClipboard: the system clipboard did not take the text");
         return std::monostate{};
       }},
  };
  classes_[kInstallerClass] = {
      {"InstallApk",
       [this](const NativeRef&, const NativeArgs& a) -> NativeValue {
         std::string path = AsText(Arg(a, 1, "InstallApk"));
         {
           // The inner block releases the lock before Report, so logging does not run under
           // mutex_.
           std::lock_guard lock(mutex_);
           installed_.push_back(path);
         }
         // A desktop does not install phone packages: the file is handed over, not run, and
         // the answer says so (the update screen then shows the file to the user).
         Report(LogLevel::Info, "installer: package handed to the desktop, not executed: " + path);
         return false;
       }},
  };
  // These are the first two objects made, so the activity has id 1 and the application id 2 in the
  // call record.
  activity_ = Make(kActivityClass);
  application_ = Make(kApplicationClass);
  // The account is fetched through a callback, so the identity file is not read until WeChat needs
  // it.
  wechat_ = std::make_unique<DesktopWeChat>(settings_, [this] { return AndroidId(); });
  // Listeners are looked up by name at the time of use, so one registered or replaced later is
  // still found.
  ads_ = std::make_unique<DesktopAdSdk>(settings_, [this](const std::string& name) { return Listener(name); });
}

// Ids rise from 1 and are not reused, and entries stay in objects_, so a handle keeps working as
// long as this layer lives.
NativeRef DesktopNativeLayer::Make(const std::string& className) {
  NativeRef ref{nextId_++, className};
  objects_[ref.id] = className;
  return ref;
}

NativeRef DesktopNativeLayer::CurrentActivity() { return activity_; }
NativeRef DesktopNativeLayer::Application() { return application_; }

NativeRef DesktopNativeLayer::New(const std::string& className, const NativeArgs& args) {
  // Recorded before the check, so an attempt to create an unknown class also shows up in the
  // record.
  Record(className, "<init>", args);
  if (!classes_.count(className)) throw NativeError("no native class " + className);
  return Make(className);
}

void DesktopNativeLayer::Record(const std::string& target, const std::string& method, const NativeArgs& args) {
  // Works on a copy, because the handler that runs next needs the full text. A text of 1000 bytes
  // is kept as its first 256.
  NativeArgs kept = args;
  for (auto& a : kept)
    if (auto* text = std::get_if<std::string>(&a); text && text->size() > kRecordedTextBytes) text->resize(kRecordedTextBytes);
  std::lock_guard lock(mutex_);
  // Holds bare method names without the class, and is not trimmed with calls_, so Called() still
  // answers for calls that have left the queue.
  calledMethods_.insert(method);
  calls_.push_back({target, method, std::move(kept)});
  while (calls_.size() > kRecordedCalls) calls_.pop_front();
}

NativeValue DesktopNativeLayer::Dispatch(const std::string& className, const NativeRef& self, const std::string& method,
                                         const NativeArgs& args) {
  if ((className == kActivityClass || className == kApplicationClass) && DesktopAdSdk::Handles(method))
    return ads_->Call(method, args);
  if (className == kWXBridgeClass && DesktopWeChat::Handles(method)) return wechat_->Call(method, args);
  auto cls = classes_.find(className);
  if (cls == classes_.end()) throw NativeError("no native class " + className);
  auto m = cls->second.find(method);
  if (m == cls->second.end()) throw NativeError("no native method " + className + "." + method);
  return m->second(self, args);
}

NativeValue DesktopNativeLayer::CallStatic(const std::string& className, const std::string& method,
                                           const NativeArgs& args) {
  Record(className, method, args);
  // A static call has no object, so the handler gets an empty handle as self.
  return Dispatch(className, {}, method, args);
}

NativeValue DesktopNativeLayer::Call(const NativeRef& object, const std::string& method, const NativeArgs& args) {
  Record(object.className + "#" + std::to_string(object.id), method, args);
  // The class comes from objects_, not from the name inside the handle, which serves only the
  // record. An empty handle and an unknown id fail alike.
  auto it = objects_.find(object.id);
  if (!object || it == objects_.end()) throw NativeError("call of " + method + " on no object");
  return Dispatch(it->second, object, method, args);
}

NativeValue DesktopNativeLayer::GetStatic(const std::string& className, const std::string& field) {
  if (className == kBuildVersionClass && field == "SDK_INT") return int64_t{SdkLevel()};
  throw NativeError("no native field " + className + "." + field);
}

void DesktopNativeLayer::RegisterListener(const NativeRef& target, const std::string& registrar,
                                          const std::string& interfaceName, std::shared_ptr<NativeListener> listener) {
  // Record locks mutex_ itself, so it must run before the lock below; a std::mutex taken twice by
  // one thread would deadlock.
  Record(target.className, registrar, {interfaceName});
  std::lock_guard lock(mutex_);
  // Keyed by interface name alone: a second registration replaces the first, even from another
  // target.
  listeners_[interfaceName] = std::move(listener);
}

void DesktopNativeLayer::RequestPermission(const std::string& permission) {
  std::lock_guard lock(mutex_);
  permissions_.push_back(permission);
}

std::vector<DesktopNativeLayer::CallRecord> DesktopNativeLayer::Calls() const {
  std::lock_guard lock(mutex_);
  // Hands out a copy, so the caller can walk it while new calls are being recorded.
  return {calls_.begin(), calls_.end()};
}

bool DesktopNativeLayer::Called(const std::string& method) const {
  std::lock_guard lock(mutex_);
  return calledMethods_.count(method) > 0;
}

std::vector<std::string> DesktopNativeLayer::Permissions() const {
  std::lock_guard lock(mutex_);
  return permissions_;
}

std::vector<std::string> DesktopNativeLayer::InstalledPackages() const {
  std::lock_guard lock(mutex_);
  return installed_;
}

std::shared_ptr<NativeListener> DesktopNativeLayer::Listener(const std::string& interfaceName) const {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(interfaceName);
  // The shared pointer keeps the listener alive for the caller even if another replaces it
  // meanwhile. It is null when none is registered.
  return it == listeners_.end() ? nullptr : it->second;
}

int DesktopNativeLayer::SdkLevel() const {
  const nlohmann::json native = Section(settings_, "native");
  return native.value("sdk_level", 29);
}

std::optional<nlohmann::json> DesktopNativeLayer::ReadIdentity(const std::string& text) {
  auto j = ReadJson(text);
  if (!j.is_object()) return std::nullopt;
  // Members of another type are no identity, not a reason to stop (value() would throw).
  auto textOf = [&](const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // The 16 matches the RandomHex(16) that LoadIdentity stores. Further members are allowed and are
  // returned with the rest.
  if (textOf("oaid").size() < 2 || textOf("android_id").size() != 16) return std::nullopt;
  return j;
}

void DesktopNativeLayer::LoadIdentity() {
  if (identityLoaded_) return;
  // Set before the work, so the file is read, or an identity made, once per layer object.
  identityLoaded_ = true;
  std::string path = PersistentDataPath() + "/" + kIdentityFile;
  if (auto text = Files::ReadText(path)) {
    if (auto j = ReadIdentity(*text)) {
      identity_ = std::move(*j);
      return;
    }
    // Reached only when the file was read but failed ReadIdentity; a missing file, as on a first
    // start, gives no warning.
    Report(LogLevel::Warning, "native identity file unreadable; making a new identity");
  }
  // Groups of 8-4-4-4-12 digits: 32 digits and 4 hyphens make 36 characters.
  std::string oaid = RandomHex(8) + "-" + RandomHex(4) + "-" + RandomHex(4) + "-" + RandomHex(4) + "-" + RandomHex(12);
  identity_ = {{"oaid", oaid}, {"android_id", RandomHex(16)}};
  Files::WriteText(path, identity_.dump());
}

std::string DesktopNativeLayer::InstallOaid() {
  // Has to come first: until it has run, identity_ is a JSON null, on which value() throws.
  LoadIdentity();
  return identity_.value("oaid", "");
}

std::string DesktopNativeLayer::AndroidId() {
  LoadIdentity();
  return identity_.value("android_id", "");
}

// On Linux an AF_PACKET entry carries an interface's hardware address. The result is empty when
// the list cannot be read or no entry qualifies.
std::string DesktopNativeLayer::FirstMacAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string mac;
  // The test for an empty mac ends the loop at the first match, so control still reaches
  // freeifaddrs.
  for (ifaddrs* it = list; it && mac.empty(); it = it->ifa_next) {
    // ifa_addr may be null for an interface without an address, so it is tested before its family
    // is read.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    if (ll->sll_halen != 6) continue;
    bool allZero = true;
    for (int i = 0; i < 6; ++i) allZero = allZero && ll->sll_addr[i] == 0;
    if (allZero) continue;
    // Six pairs of digits, five colons and the closing null make 18.
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", ll->sll_addr[0], ll->sll_addr[1], ll->sll_addr[2],
                  ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
    mac = buf;
  }
  freeifaddrs(list);
  return mac;
}

void DesktopNativeLayer::SendLater(std::string object, std::string method, std::string argument, double delaySeconds) {
  // The engine is what delivers the message, so without one it is dropped with a warning and the
  // native call still returns normally.
  if (!Engine::Current()) {
    Report(LogLevel::Warning, "native message " + method + " dropped: no engine");
    return;
  }
  Spawn(DeliverLater(std::move(object), std::move(method), std::move(argument), delaySeconds));
}

}  // namespace platform
