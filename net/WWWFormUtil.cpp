/*
 * Seals call bodies into forms and remembers the key of the last 32, along with a hash and the
 * size of the sealed text, so that KeyOf can find a form's key after Global::HttpDESKEY has moved
 * on.
 */
#include "net/WWWFormUtil.h"

#include <deque>
#include <functional>

#include "app/Global.h"
#include "net/SerParaAppend.h"

namespace ZarnGame {
namespace {

// Forms are usually sent right after they are made; a few dozen cover any gap.
constexpr size_t kKeptForms = 32;

struct SealedForm {
  size_t hash;
  size_t size;
  std::string key;
};

std::deque<SealedForm>& Sealed() {
  static std::deque<SealedForm> forms;
  return forms;
}

const std::string* FieldC(const platform::net::Form& form) {
  for (const auto& [name, value] : form)
    if (name == "C") return &value;
  return nullptr;
}

}  // namespace

platform::net::Form WWWFormUtil::CustomData(const std::string& postType, bool needHead) {
  platform::net::Form form{{"C", SerParaAppend::SerParaEncrypt(postType)}};
  const std::string& sealed = form.front().second;
  auto& forms = Sealed();
  // Global::HttpDESKEY may be read only after SerParaEncrypt has set it; earlier it would still
  // hold the previous form's key.
  forms.push_back({std::hash<std::string>{}(sealed), sealed.size(), Global::HttpDESKEY});
  if (forms.size() > kKeptForms) forms.pop_front();
  return form;
}

std::optional<std::string> WWWFormUtil::KeyOf(const platform::net::Form& form) {
  const std::string* sealed = FieldC(form);
  if (!sealed) return std::nullopt;
  const size_t hash = std::hash<std::string>{}(*sealed);
  const auto& forms = Sealed();
  // Newest first, so if two entries match, the later key wins.
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if (it->hash == hash && it->size == sealed->size()) return it->key;
  return std::nullopt;
}

}  // namespace ZarnGame
