/*
 * Downloads the new package, checks it and hands it to the installer step, with one button driven
 * by a stored next step. A press reaches UpdateGame, which acts on _next. StartDownload admits
 * http(s) addresses on the app server's origin; the downloader's callbacks then store byte counts,
 * which Follow draws once a frame, and end in CompleteFun. That method checks and moves the file
 * before HandOver, and both failure and hand-over choose the next step through SetNext. Callbacks
 * and Follow hold weak references to _alive, so they stop once the object is gone.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/GameConfig.h"
#include "app/GameManager.h"
#include "app/Global.h"
#include "net/ProjectID.h"
#include "crypto/Digest.h"
#include "platform/core/Awaitables.h"
#include "platform/core/Engine.h"
#include "popups/SystemBrowser.h"
#include "popups/UpdateData.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"

namespace {

struct Origin {
  std::string scheme, host;
  int port = 0;
  friend bool operator==(const Origin&, const Origin&) = default;
};

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// scheme://host[:port]/... of an http(s) address; nothing for any other form, or one
// carrying a user name (which hides the real host from a reader).
std::optional<Origin> OriginOf(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return std::nullopt;
  Origin o;
  o.scheme = Lower(url.substr(0, colon));
  if (o.scheme != "http" && o.scheme != "https") return std::nullopt;
  const auto start = colon + 3;
  // The authority ends at the first slash, question mark or hash, so an address inside the path or
  // query has no part in the host.
  const auto end = url.find_first_of("/?#", start);
  const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  const auto portAt = authority.rfind(':');
  const bool bracketed = authority.front() == '[';
  // A bracketed IPv6 host has colons of its own, so there only a colon after the closing bracket
  // starts a port: [::1]:8080 gives port 8080, while [::1] takes the scheme's default.
  if (portAt != std::string::npos && (!bracketed || authority.find(']') < portAt)) {
    o.host = Lower(authority.substr(0, portAt));
    const std::string port = authority.substr(portAt + 1);
    // With one to five digits and nothing else, std::stoi can neither throw nor overflow; a bare
    // trailing colon is refused.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return std::nullopt;
    o.port = std::stoi(port);
  } else {
    o.host = Lower(authority);
    o.port = o.scheme == "https" ? 443 : 80;
  }
  if (o.host.empty()) return std::nullopt;
  return o;
}

}  // namespace

bool VersionUpdateUtil::FromAppServer(const std::string& url) {
  const ZarnGame::ProjectID* id = ZarnGame::ProjectIDUtil::GetProjectID();
  if (!id) return false;
  const bool debug = Global::DevolopType == static_cast<int>(ZarnGame::DevelopType::Debug);
  return SameOrigin(debug ? id->DebugUri() : id->ReleaseUri(), url);
}

bool VersionUpdateUtil::SameOrigin(const std::string& a, const std::string& b) {
  const auto first = OriginOf(a);
  const auto second = OriginOf(b);
  // An address that does not parse matches nothing, not even an identical one.
  return first && second && *first == *second;
}

// Holds the whole file in memory while hashing. The empty result for an unreadable file cannot
// equal a configured digest, so CompleteFun rejects it.
std::string VersionUpdateUtil::FileSha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) return {};
  return ZarnGame::Encryption::Digest::HexLower(ZarnGame::Encryption::Digest::Sha256(bytes.str()));
}

VersionUpdateUtil::VersionUpdateUtil(UpdateData data) : m_UpdateData(std::move(data)) {
  fileDownLoad = std::make_unique<ZarnGame::FileDownLoad>();
  std::weak_ptr<bool> alive = _alive;
  ExtendUtil::ButtonAction(m_UpdateData.startUpdateButton, [this, alive] {
    if (!alive.expired()) UpdateGame();
  });
  ExtendUtil::ButtonAction(m_UpdateData.exitButton, [this, alive] {
    if (!alive.expired()) ExitGame();
  });
  UpdataProgress(0);
  SetNext(Next::Update);
  if (m_UpdateData.msgText) m_UpdateData.msgText.SetText(m_UpdateData.msg);
}

VersionUpdateUtil::~VersionUpdateUtil() { *_alive = false; }

void VersionUpdateUtil::UpdataProgress(float value) {
  if (m_UpdateData.progress) m_UpdateData.progress.SetFillAmount(std::clamp(value, 0.f, 1.f));
}

void VersionUpdateUtil::SetNext(Next next, bool interactable) {
  // Stored before the button check, so UpdateGame follows the step even when no button was given.
  _next = next;
  platform::ui::Button& button = m_UpdateData.startUpdateButton;
  if (!button) return;
  const char* label = kUpdateLabel;
  switch (next) {
    case Next::Update: label = kUpdateLabel; break;
    case Next::Retry: label = kRetryLabel; break;
    case Next::OpenInBrowser: label = kBrowserLabel; break;
    case Next::Quit: label = kQuitLabel; break;
    case Next::OpenFolder: label = kFolderLabel; break;
    case Next::Install: label = kInstallLabel; break;
  }
  if (auto text = platform::ui::TextElement::Of(button.node().Find("Text"))) text.SetText(label);
  button.SetInteractable(interactable);
}

void VersionUpdateUtil::UpdateGame() {
  switch (_next) {
    case Next::OpenInBrowser:
      ZarnGame::PopUp::OpenInBrowser(m_UpdateData.url);
      return;
    case Next::Quit:
      ExitGame();
      return;
    case Next::OpenFolder:
      ZarnGame::PopUp::OpenFolderOf(m_UpdateData.apkPath);
      return;
    case Next::Install:
      HandOver();
      return;
    case Next::Update:
    case Next::Retry:
      StartDownload();
      return;
  }
}

void VersionUpdateUtil::StartDownload() {
  if (_running) return;
  if (!OriginOf(m_UpdateData.url)) {
    Fail(kBadAddress, "the package address is no http(s) address: \"" + m_UpdateData.url + "\"", Next::Quit);
    return;
  }
  // The package is installed as an app: this app downloads it only from its own server.
  if (!FromAppServer(m_UpdateData.url)) {
    Fail(kUntrusted + m_UpdateData.url + kUntrustedWayOn,
         "the package address is not on the app server: " + m_UpdateData.url, Next::OpenInBrowser);
    return;
  }
  // Keeps the step but disables the button while the download runs; Fail and HandOver enable it
  // again through SetNext's default argument.
  SetNext(_next, false);
  if (m_UpdateData.msgText) m_UpdateData.msgText.SetText(kDownloading);
  _received = 0;
  // Follow leaves the bar alone until the downloader reports a size, so a retry goes on showing
  // the part already kept.
  _total = -1;
  _shownTenth = 0;
  std::weak_ptr<bool> alive = _alive;
  const bool started = fileDownLoad->DownAsyn(
      m_UpdateData.url, m_UpdateData.apkPath,
      [this, alive](const ZarnGame::DownloadResult& r) {
        if (!alive.expired()) CompleteFun(r);
      },
      [this, alive](int64_t received, int64_t total) {
        if (alive.expired()) return;
        _received = received;
        _total = total;
      });
  if (!started) return;
  _running = true;
  platform::Spawn(Follow(_alive, this));
}

platform::Task<> VersionUpdateUtil::Follow(std::shared_ptr<bool> alive, VersionUpdateUtil* self) {
  std::weak_ptr<bool> weak = alive;
  // The coroutine gives up its own share of the flag. Holding it would keep weak from ever
  // expiring, and the loop would read self after its destruction.
  alive.reset();
  // Once a frame while the download runs: the bar shows the bytes received of the total.
  while (true) {
    co_await platform::NextFrame();
    if (weak.expired() || !self->_running) co_return;
    if (self->_total <= 0) continue;
    const float value = static_cast<float>(static_cast<double>(self->_received) / static_cast<double>(self->_total));
    self->UpdataProgress(value);
    // At most one log line for a tenth: 37 of 100 bytes gives 0.37 and tenth 3; at 39 bytes the
    // tenth is still 3 and nothing is logged.
    const int tenth = static_cast<int>(value * 10);
    if (tenth != self->_shownTenth && value > 0 && value < 1) {
      self->_shownTenth = tenth;
      char line[96];
      std::snprintf(line, sizeof line, "update: progress %.2f shown (%lld of %lld bytes)", value,
                    static_cast<long long>(self->_received), static_cast<long long>(self->_total));
      ZarnGame::Log::I(line);
    }
  }
}

void VersionUpdateUtil::Fail(const std::string& text, const std::string& why, Next next) {
  ZarnGame::Log::E("update: " + why);
  if (m_UpdateData.msgText) m_UpdateData.msgText.SetText(text);
  SetNext(next);
}

std::string VersionUpdateUtil::FailureText(const ZarnGame::DownloadResult& r) {
  auto megabytes = [](int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return std::string(text);
  };
  // The server's refusal is reported ahead of kept bytes, so a 404 names the missing package even
  // when an earlier part is still there.
  if (r.status >= 400) {
    return "下载失败：服务器返回 " + std::to_string(r.status) + (r.status == 404 ? "，找不到安装包" : "") +
           "。请稍后点击重试。";
  }
  // 5242880 bytes kept of 20971520 read as 5.0 MB / 20.0 MB; the total is left out when it is not
  // above the kept part.
  if (r.kept > 0) {
    return "下载中断，已下载 " + megabytes(r.kept) + (r.total > r.kept ? " / " + megabytes(r.total) : std::string()) +
           "。点击重试从中断处继续。";
  }
  if (r.error.find("incomplete") != std::string::npos || (r.total > 0 && r.received < r.total)) return kIncomplete;
  return kDownloadFailed;
}

void VersionUpdateUtil::CompleteFun(const ZarnGame::DownloadResult& r) {
  // Cleared first on success and failure alike: Follow ends at its next frame, and StartDownload
  // accepts a retry.
  _running = false;
  if (!r.ok) {
    // The bar shows what a resume goes on from.
    if (r.kept > 0 && r.total > 0) UpdataProgress(static_cast<float>(static_cast<double>(r.kept) / r.total));
    Fail(FailureText(r), "download failed (status " + std::to_string(r.status) + ", " + std::to_string(r.kept) +
                             " bytes kept): " + r.error);
    return;
  }
  if (r.resumedFrom > 0) ZarnGame::Log::I("update: the download went on from byte " + std::to_string(r.resumedFrom));
  if (!m_UpdateData.apkSha256.empty()) {
    // The digest is taken from the temporary file, so a package that fails the check never reaches
    // apkPath. The configured value is lowered because FileSha256 gives lower-case hex.
    const std::string digest = FileSha256(r.tempPath);
    if (digest != Lower(m_UpdateData.apkSha256)) {
      std::remove(r.tempPath.c_str());
      Fail(kBadDigest, "the package's SHA-256 " + digest + " is not the configured " + m_UpdateData.apkSha256);
      return;
    }
  }
  std::error_code ec;
  std::filesystem::remove(m_UpdateData.apkPath, ec);
  // The rename overwrites the error code of the removal, so only a failed move counts as a
  // failure.
  std::filesystem::rename(r.tempPath, m_UpdateData.apkPath, ec);
  if (ec) {
    std::remove(r.tempPath.c_str());
    Fail(kDownloadFailed, "the package cannot be put at " + m_UpdateData.apkPath + ": " + ec.message());
    return;
  }
  UpdataProgress(1);
  ZarnGame::Log::I("update: package complete (" + std::to_string(r.received) + " bytes) at " + m_UpdateData.apkPath);
  HandOver();
}

// Also runs when the button is on Install, using the file already at apkPath without a new
// download. A missing callback counts as not taken over and leads to the folder step.
void VersionUpdateUtil::HandOver() {
  const bool tookOver = m_UpdateData.DownSuccessCallBack && m_UpdateData.DownSuccessCallBack();
  if (tookOver) {
    if (m_UpdateData.msgText) m_UpdateData.msgText.SetText(kInstalling);
    SetNext(Next::Install);
    return;
  }
  ZarnGame::Log::I("update: the package stays a file for the user: " + m_UpdateData.apkPath);
  if (m_UpdateData.msgText) m_UpdateData.msgText.SetText(kDownloaded + m_UpdateData.apkPath + kDownloadedWayOn);
  SetNext(Next::OpenFolder);
}

void VersionUpdateUtil::ExitGame() { ZarnGame::GameManager::Inst()->QuitApplicationGame(); }
