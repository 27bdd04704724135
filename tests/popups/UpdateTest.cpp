// The version update's download and hand-over: which addresses count as the app server,
// a download's progress and its refusal when short, and the package checks before the
// installer step runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "crypto/Digest.h"
#include "platform/core/Files.h"
#include "platform/net/HttpClient.h"
#include "popups/FileDownLoad.h"
#include "popups/UpdateData.h"
#include "tests/ui/UiTest.h"

using namespace ZarnGame;
namespace fs = std::filesystem;

namespace {

// Holds each download until the test answers it: the bytes land in the client's file
// and the progress and completion arrive as the Qt client would send them.
class HeldDownloads : public platform::net::IHttpClient {
 public:
  struct Held {
    std::string url, file;
    bool resume = false;
    platform::net::HttpDone done;
    platform::net::HttpProgress progress;
  };
  void Send(platform::net::HttpRequest, platform::net::HttpDone, platform::net::HttpProgress) override {}
  void Download(platform::net::HttpRequest request, std::string filePath, platform::net::HttpDone done,
                platform::net::HttpProgress progress) override {
    held.push_back({request.url, filePath, request.resume, std::move(done), std::move(progress)});
  }
  void AbortAll() override { held.clear(); }
  size_t InFlight() const override { return held.size(); }

  // A cut: `bytes` came and stay in the client's partial file; the connection closed.
  void Cut(size_t i, const std::string& bytes, int64_t total) {
    Held h = held.at(i);
    std::ofstream(platform::net::PartialPath(h.file), std::ios::binary) << bytes;
    h.progress(static_cast<int64_t>(bytes.size()), total);
    platform::net::HttpResponse r;
    r.status = 200;
    r.networkError = true;
    r.error = "Connection closed";
    h.done(r);
  }
  // An answer with an HTTP error status and no package.
  void Refuse(size_t i, int status) {
    platform::net::HttpResponse r;
    r.status = status;
    r.httpError = true;
    r.error = "HTTP/1.1 " + std::to_string(status);
    held.at(i).done(r);
  }
  // Delivers `bytes` of a body the server announced as `total` bytes long.
  void Answer(size_t i, const std::string& bytes, int64_t total, bool networkError = false) {
    Held h = held.at(i);
    std::ofstream(h.file, std::ios::binary) << bytes;
    h.progress(static_cast<int64_t>(bytes.size()) / 2, total);
    h.progress(static_cast<int64_t>(bytes.size()), total);
    platform::net::HttpResponse r;
    r.status = networkError ? 0 : 200;
    r.networkError = networkError;
    if (networkError) r.error = "Connection closed";
    h.done(r);
  }
  std::vector<Held> held;
};

std::string Sha256Hex(const std::string& bytes) {
  return Encryption::Digest::HexLower(Encryption::Digest::Sha256(bytes));
}

class UpdateTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dir = fs::temp_directory_path() / ("zarn-update-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::net::SetHttp(client);
  }
  void TearDown() override {
    platform::net::SetHttp(nullptr);
    fs::remove_all(dir);
    UiTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  std::shared_ptr<HeldDownloads> client = std::make_shared<HeldDownloads>();
  fs::path dir;
};

TEST(UpdateOrigin, OnlyTheSameSchemeHostAndPortCount) {
  const std::string server = "http://127.0.0.1:8080/";
  struct Case {
    const char* url;
    bool same;
  } cases[] = {
      {"http://127.0.0.1:8080/download/zarn-update.apk", true},
      {"HTTP://127.0.0.1:8080/x.apk", true},                // scheme case does not matter
      {"http://127.0.0.1:8081/x.apk", false},               // another port
      {"https://127.0.0.1:8080/x.apk", false},              // another scheme
      {"http://127.0.0.1:8080.evil.example/x.apk", false},  // a host that only starts alike
      {"http://127.0.0.1:8080@evil.example/x.apk", false},  // a user name hiding the host
      {"http://evil.example/?u=http://127.0.0.1:8080/", false},
      {"ftp://127.0.0.1:8080/x.apk", false},                // not http(s)
      {"127.0.0.1:8080/x.apk", false},                      // no scheme
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(VersionUpdateUtil::SameOrigin(server, c.url), c.same);
  }
  EXPECT_TRUE(VersionUpdateUtil::SameOrigin("https://App.Example/", "https://app.example:443/a.apk"));
  EXPECT_TRUE(VersionUpdateUtil::SameOrigin("http://app.example/", "http://app.example:80/a.apk"));
}

TEST_F(UpdateTest, ADownloadGoesThroughATemporaryNameAndOneRunsPerAddress) {
  FileDownLoad down;
  std::vector<std::pair<int64_t, int64_t>> seen;
  DownloadResult result;
  const std::string save = Path("test1.2.3.apk");
  ASSERT_TRUE(down.DownAsyn("http://h/a.apk", save, [&](const DownloadResult& r) { result = r; },
                            [&](int64_t got, int64_t total) { seen.push_back({got, total}); }));
  EXPECT_FALSE(down.DownAsyn("http://h/a.apk", save, {})) << "one download per address";
  ASSERT_EQ(client->held.size(), 1u);
  EXPECT_EQ(client->held[0].file, FileDownLoad::TempPath(save));

  client->Answer(0, std::string(1000, 'x'), 1000);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.received, 1000);
  EXPECT_EQ(seen, (std::vector<std::pair<int64_t, int64_t>>{{500, 1000}, {1000, 1000}}));
  EXPECT_TRUE(fs::exists(result.tempPath));
  EXPECT_FALSE(fs::exists(save)) << "the save path is the caller's to fill once it accepts the file";
  EXPECT_FALSE(down.Running("http://h/a.apk"));
}

TEST_F(UpdateTest, AShortOrFailedDownloadIsRefusedAndLeavesNoFile) {
  struct Case {
    const char* what;
    size_t bytes;
    int64_t total;
    bool networkError;
  } cases[] = {
      {"fewer bytes than announced", 400, 1000, false},
      {"the connection closed", 400, 1000, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    FileDownLoad down;
    DownloadResult result;
    result.ok = true;
    ASSERT_TRUE(down.DownAsyn("http://h/a.apk", Path("a.apk"), [&](const DownloadResult& r) { result = r; }));
    client->Answer(client->held.size() - 1, std::string(c.bytes, 'x'), c.total, c.networkError);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(fs::exists(FileDownLoad::TempPath(Path("a.apk"))));
    EXPECT_TRUE(down.DownAsyn("http://h/a.apk", Path("a.apk"), {})) << "a failed address may be tried again";
  }
}

TEST_F(UpdateTest, OnlyAWholePackageMatchingItsDigestReachesTheInstallerStep) {
  const std::string package = "PK\x03\x04 a package of some bytes";
  struct Case {
    const char* what;
    std::string digest;
    bool handed;
  } cases[] = {
      {"matching digest", Sha256Hex(package), true},
      {"matching digest in capitals", [&] {
         std::string d = Sha256Hex(package);
         for (char& ch : d) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return d;
       }(), true},
      {"no digest configured", "", true},
      {"another digest", Sha256Hex(package + "x"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string apk = Path("test1.0.3.apk");
    fs::remove(apk);
    int installs = 0;
    UpdateData data;
    data.url = "http://h/a.apk";
    data.apkPath = apk;
    data.apkSha256 = c.digest;
    data.DownSuccessCallBack = [&] {
      ++installs;
      return true;
    };
    VersionUpdateUtil update(data);
    const std::string temp = FileDownLoad::TempPath(apk);
    std::ofstream(temp, std::ios::binary) << package;
    DownloadResult r;
    r.ok = true;
    r.tempPath = temp;
    r.received = r.total = static_cast<int64_t>(package.size());
    update.CompleteFun(r);
    EXPECT_EQ(installs, c.handed ? 1 : 0);
    EXPECT_EQ(fs::exists(apk), c.handed);
    EXPECT_FALSE(fs::exists(temp));
  }
}

TEST_F(UpdateTest, ACutDownloadKeepsItsBytesAndTheNextOneAsksToGoOn) {
  FileDownLoad down;
  DownloadResult result;
  const std::string save = Path("a.apk");
  ASSERT_TRUE(down.DownAsyn("http://h/a.apk", save, [&](const DownloadResult& r) { result = r; }));
  EXPECT_TRUE(client->held[0].resume) << "the client keeps a cut download's bytes";
  client->Cut(0, std::string(512 * 1024, 'x'), 1024 * 1024);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.kept, 512 * 1024);
  EXPECT_EQ(VersionUpdateUtil::FailureText(result), "下载中断，已下载 0.5 MB / 1.0 MB。点击重试从中断处继续。");
  ASSERT_TRUE(down.DownAsyn("http://h/a.apk", save, [&](const DownloadResult& r) { result = r; }));
  EXPECT_TRUE(client->held[1].resume);
  EXPECT_EQ(client->held[1].file, client->held[0].file) << "into the same file, where the kept bytes lie";
  down.Dispose("http://h/a.apk");
  EXPECT_FALSE(fs::exists(platform::net::PartialPath(FileDownLoad::TempPath(save)))) << "a stopped download keeps nothing";
}

TEST_F(UpdateTest, TheFailureTextSaysWhatFailed) {
  struct Case {
    const char* what;
    int status;
    int64_t kept, total;
    const char* error;
    const char* text;
  } cases[] = {
      {"no package", 404, 0, -1, "HTTP/1.1 404", "下载失败：服务器返回 404，找不到安装包。请稍后点击重试。"},
      {"server error", 503, 0, -1, "HTTP/1.1 503", "下载失败：服务器返回 503。请稍后点击重试。"},
      {"cut, kept", 200, 1048576, 3145728, "closed", "下载中断，已下载 1.0 MB / 3.0 MB。点击重试从中断处继续。"},
      {"short, nothing kept", 200, 0, 1000, "the download is incomplete (400 of 1000 bytes)",
       VersionUpdateUtil::kIncomplete},
      {"no connection", 0, 0, -1, "Connection refused", VersionUpdateUtil::kDownloadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DownloadResult r;
    r.status = c.status;
    r.kept = c.kept;
    r.total = c.total;
    r.error = c.error;
    EXPECT_EQ(VersionUpdateUtil::FailureText(r), c.text);
  }
}

TEST_F(UpdateTest, EveryEndLeavesTheButtonAWayOn) {
  auto Update = [&](const std::string& url, std::function<bool()> installer) {
    UpdateData data;
    data.url = url;
    data.apkPath = Path("test1.0.3.apk");
    data.DownSuccessCallBack = std::move(installer);
    return std::make_unique<VersionUpdateUtil>(data);
  };
  using Next = VersionUpdateUtil::Next;
  auto bad = Update("not an address", {});
  bad->UpdateGame();
  EXPECT_EQ(bad->NextStep(), Next::Quit);
  EXPECT_TRUE(client->held.empty());

  auto elsewhere = Update("http://elsewhere.example/a.apk", {});
  elsewhere->UpdateGame();
  EXPECT_EQ(elsewhere->NextStep(), Next::OpenInBrowser);
  EXPECT_TRUE(client->held.empty()) << "nothing downloaded from another host";

  // The checks after a whole download: the desktop keeps the file, a phone installs it.
  for (const bool phone : {false, true}) {
    SCOPED_TRACE(phone ? "phone" : "desktop");
    int handed = 0;
    auto update = Update("http://h/a.apk", [&] {
      ++handed;
      return phone;
    });
    const std::string temp = FileDownLoad::TempPath(update->m_UpdateData.apkPath);
    std::ofstream(temp, std::ios::binary) << "PK";
    DownloadResult r;
    r.ok = true;
    r.tempPath = temp;
    r.received = r.total = 2;
    update->CompleteFun(r);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(update->NextStep(), phone ? Next::Install : Next::OpenFolder);
    update->UpdateGame();
    EXPECT_EQ(handed, phone ? 2 : 1) << "a phone can hand the file again; the desktop opens its folder";

    DownloadResult failed;
    failed.status = 404;
    update->CompleteFun(failed);
    EXPECT_EQ(update->NextStep(), Next::Retry);
  }
}

}  // namespace

