#pragma once
// The version update: the update screen's open data, and the piece that downloads the new
// package, checks it and hands it on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "popups/FileDownLoad.h"

struct UpdateData {
  std::string url;  // the package's address (configuration apk_url)
  std::string msg;  // the message to show (configuration msg)
  // The installer step for the whole, checked package: true when the system installer took
  // it; false when the file stays for the user to open (a desktop installs no phone package).
  std::function<bool()> DownSuccessCallBack;
  std::string apkPath;  // where the package is written
  // Filled in by the screen.
  platform::ui::TextElement msgText;
  platform::ui::ImageElement progress;
  platform::ui::Button startUpdateButton;
  platform::ui::Button exitButton;
  // The package's SHA-256 (hex) when the configuration gives one (apk_sha256).
  std::string apkSha256;
};

class VersionUpdateUtil {
 public:
  // Set at start-up ("UI/TOP_UI_UP/VerUpdateView") before the screen opens.
  static inline std::string VersionViewPath;

  static constexpr const char* kDownloading = "正在下载新版本…";
  static constexpr const char* kDownloadFailed = "下载失败，请检查网络后点击重试";
  static constexpr const char* kIncomplete = "下载不完整，请点击重试";
  static constexpr const char* kBadDigest = "安装包校验失败，请点击重试";
  static constexpr const char* kUntrusted = "更新地址不在本应用的服务器上：";  // followed by the address
  static constexpr const char* kUntrustedWayOn = "。为安全起见应用内不下载，可在浏览器中打开该地址，或关闭应用。";
  static constexpr const char* kBadAddress = "更新地址无效，无法下载新版本。请关闭应用，稍后再试。";
  static constexpr const char* kInstalling = "下载完成，正在安装…";
  static constexpr const char* kDownloaded = "新版本已下载：";  // followed by the file's path
  static constexpr const char* kDownloadedWayOn = "\n本机不能直接安装，请在文件夹中打开安装包。";
  // The button's labels.
  static constexpr const char* kUpdateLabel = "立即更新";
  static constexpr const char* kRetryLabel = "重试";
  static constexpr const char* kBrowserLabel = "在浏览器中打开";
  static constexpr const char* kQuitLabel = "关闭应用";
  static constexpr const char* kFolderLabel = "打开所在文件夹";
  static constexpr const char* kInstallLabel = "重新安装";

  // What the update button does next.
  enum class Next { Update, Retry, OpenInBrowser, Quit, OpenFolder, Install };

  // What the user reads after a download that did not give a whole package.
  static std::string FailureText(const ZarnGame::DownloadResult& result);

  explicit VersionUpdateUtil(UpdateData data);
  ~VersionUpdateUtil();
  VersionUpdateUtil(const VersionUpdateUtil&) = delete;
  VersionUpdateUtil& operator=(const VersionUpdateUtil&) = delete;

  void UpdateGame();
  void ExitGame();
  void UpdataProgress(float value);
  // The download's end: checks the file and hands it on, or reports why not.
  void CompleteFun(const ZarnGame::DownloadResult& result);

  // Whether an address lies on the app server this build talks to (scheme, host, port).
  static bool FromAppServer(const std::string& url);
  // Both http(s) addresses name the same scheme, host and port (an address with a user
  // name in it names no origin).
  static bool SameOrigin(const std::string& a, const std::string& b);
  // The SHA-256 of a file as lower-case hex; "" when it cannot be read.
  static std::string FileSha256(const std::string& path);

  UpdateData m_UpdateData;
  std::unique_ptr<ZarnGame::FileDownLoad> fileDownLoad;
  Next NextStep() const { return _next; }

 private:
  static platform::Task<> Follow(std::shared_ptr<bool> alive, VersionUpdateUtil* self);
  void Fail(const std::string& text, const std::string& why, Next next = Next::Retry);
  // The update button's label and whether it can be pressed follow the next step.
  void SetNext(Next next, bool interactable = true);
  void StartDownload();
  void HandOver();

  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  int64_t _received = 0, _total = -1;
  bool _running = false;
  int _shownTenth = 0;
  Next _next = Next::Update;
};
