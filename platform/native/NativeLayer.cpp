/*
 * Holds the process's single native layer and the helpers that read a NativeValue. The As
 * functions convert very little and otherwise throw an error that quotes the value through
 * Describe.
 */
#include "platform/native/NativeLayer.h"

#include <mutex>

#include "platform/native/DesktopNativeLayer.h"

namespace platform {
namespace {
std::mutex g_layerMutex;
std::unique_ptr<NativeLayer> g_layer;
}  // namespace

// The lock covers only the lookup, not the use of the returned reference, which ends with the next
// Install.
NativeLayer& NativeLayer::Inst() {
  std::lock_guard lock(g_layerMutex);
  if (!g_layer) g_layer = std::make_unique<DesktopNativeLayer>();
  return *g_layer;
}

void NativeLayer::Install(std::unique_ptr<NativeLayer> layer) {
  std::lock_guard lock(g_layerMutex);
  // The previous layer is destroyed here under the lock, so its destructor must not call Inst.
  // After a null layer, the next Inst makes a desktop one.
  g_layer = std::move(layer);
}

bool IsNull(const NativeValue& v) { return std::holds_alternative<std::monostate>(v); }

std::string Describe(const NativeValue& v) {
  // Quotes keep the text "5" apart from the number 5 in error messages.
  struct {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return std::to_string(d); }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const NativeRef& r) const { return r.className + "#" + std::to_string(r.id); }
  } describe;
  return std::visit(describe, v);
}

// A double is refused even when whole: 2.0 throws "expected an integer, got 2.000000". Null throws
// too.
int64_t AsInt(const NativeValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  throw NativeError("expected an integer, got " + Describe(v));
}

std::string AsText(const NativeValue& v) {
  if (IsNull(v)) return {};
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  throw NativeError("expected a text, got " + Describe(v));
}

NativeRef AsRef(const NativeValue& v) {
  // Null becomes a reference with id 0, which tests as false.
  if (IsNull(v)) return {};
  if (const auto* r = std::get_if<NativeRef>(&v)) return *r;
  throw NativeError("expected an object, got " + Describe(v));
}

}  // namespace platform
