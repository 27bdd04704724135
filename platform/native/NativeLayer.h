#pragma once
// The bridge to the phone's native layer: objects of named classes, static and instance
// calls by method name with typed arguments and results, the current activity and the
// application object, listener interfaces the app implements, runtime permissions, and
// messages back to named engine objects (Engine::SendMessage). On the desktop a stand-in
// implements the classes the app uses (DesktopNativeLayer).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// A reference to a native object; empty for "no object".
struct NativeRef {
  int64_t id = 0;
  std::string className;
  explicit operator bool() const { return id != 0; }
  bool operator==(const NativeRef& other) const { return id == other.id; }
};

using NativeValue = std::variant<std::monostate, bool, int64_t, double, std::string, NativeRef>;
using NativeArgs = std::vector<NativeValue>;

// A native call that failed (no such class or method, wrong arguments, a native exception).
struct NativeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reading results: the value as that type, or throws NativeError naming what it was.
int64_t AsInt(const NativeValue& v);
std::string AsText(const NativeValue& v);  // null reads as ""
NativeRef AsRef(const NativeValue& v);
bool IsNull(const NativeValue& v);
std::string Describe(const NativeValue& v);

// An interface implemented by the app and called by the native side (ad listeners).
class NativeListener {
 public:
  virtual ~NativeListener() = default;
  virtual void Invoke(const std::string& method, const NativeArgs& args) = 0;
};

class NativeLayer {
 public:
  virtual ~NativeLayer() = default;

  // The layer of this process (the desktop stand-in unless another is installed).
  static NativeLayer& Inst();
  static void Install(std::unique_ptr<NativeLayer> layer);

  virtual NativeRef CurrentActivity() = 0;
  virtual NativeRef Application() = 0;
  virtual NativeRef New(const std::string& className, const NativeArgs& args) = 0;
  virtual NativeValue CallStatic(const std::string& className, const std::string& method, const NativeArgs& args) = 0;
  virtual NativeValue Call(const NativeRef& object, const std::string& method, const NativeArgs& args) = 0;
  virtual NativeValue GetStatic(const std::string& className, const std::string& field) = 0;
  // Registers a listener object for a native listener interface; `registrar` names the
  // native method that takes it (the ad SDK's listener setters).
  virtual void RegisterListener(const NativeRef& target, const std::string& registrar,
                                const std::string& interfaceName, std::shared_ptr<NativeListener> listener) = 0;
  virtual void RequestPermission(const std::string& permission) = 0;
};

}  // namespace platform
