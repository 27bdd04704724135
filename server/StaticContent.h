#pragma once
// What the sandbox serves as plain files: the agreement pages, the landing and share
// pages, the generated icons and head images, and the update package.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "server/HttpTypes.h"
#include "server/SandboxConfig.h"

namespace sandbox {

class StaticContent {
 public:
  explicit StaticContent(const SandboxConfig& config) : config_(config) {}

  // The page, image or package at a path; nothing when the path is none of them. Any thread.
  // `range`: the request's Range header; the package is served in part (206) for one
  // range "bytes=N-" or "bytes=N-M", and every package answer says it accepts ranges.
  std::optional<HttpResponse> Get(const std::string& path, const std::string& range = {});
  // The first and last byte of one such range of a body of `size` bytes; nothing for any
  // other form or a range past the end.
  static std::optional<std::pair<long long, long long>> ByteRange(const std::string& header, long long size);

  static std::string AgreementPage(bool privacyFirst);
  // An empty ZIP archive: what the update download gives when no package file is configured.
  static std::string EmptyPackage();
  // The update package the configuration names ("/update/apk_file", else "/update/apk_size"
  // bytes of a fixed pattern, else the empty archive); nothing when the file is unreadable.
  static std::optional<std::string> Package(const SandboxConfig& config);

 private:
  HttpResponse Image(const std::string& name, bool round);
  HttpResponse PackageAnswer(const std::string& path, std::string package, const std::string& range);

  const SandboxConfig& config_;
  std::mutex imagesMutex_;
  std::map<std::string, std::string> images_;
};

}  // namespace sandbox
