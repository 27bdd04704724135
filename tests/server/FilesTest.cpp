// Pages, images and the update package served beside the API.
#include <fstream>

#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

// All four pages go through one loop against one server; SCOPED_TRACE puts the path into a failure
// message, since the assertions themselves look the same for each case.
TEST(SandboxFiles, AgreementPagesHaveBothHeadings) {
  Harness h;
  struct Case {
    const char* path;
    const char* firstHeading;
  } cases[] = {{"/privacyPolicy", "隐私政策"}, {"/privacyPolicy2", "隐私政策"},
               {"/userAgreement", "用户协议"}, {"/userAgreement2", "用户协议"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const RawResponse r = HttpCall(h.port(), "GET", c.path);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.headers.at("content-type"), "text/html; charset=utf-8");
    const size_t first = r.body.find("<h1>");
    // This has to be an ASSERT: with npos, first + 4 would wrap round to 3 and the compare below
    // would read unrelated text.
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(r.body.compare(first + 4, std::strlen(c.firstHeading), c.firstHeading), 0);
    EXPECT_NE(r.body.find("<h1>", first + 1), std::string::npos);  // a second heading to scroll to
  }
}

TEST(SandboxFiles, UpdateConfigurationServesItsPackage) {
  const std::string apk = std::string(ZARN_BIN_DIR) + "/../sandbox-test-update.apk";
  {
    // The inner block closes the stream, so the bytes are on disk before the harness is given the
    // path.
    std::ofstream out(apk, std::ios::binary);
    out << "PK-not-really-an-apk";
  }
  Harness h(nlohmann::json{{"game_config", {{"success", 1}, {"msg", "请更新"}}}, {"update", {{"apk_file", apk}}}});
  const ApiReply config = h.Call("vxd", {{"verifyinfo", {{"UserID", ""}, {"TokenID", ""}}}});
  ASSERT_EQ(config.Data()["success"], 1);
  EXPECT_EQ(config.Data()["msg"], "请更新");
  const std::string url = config.Data()["apk_url"];
  ASSERT_EQ(url.rfind(h.url(), 0), 0u);
  // The prefix check above makes this cut valid; what is left of the address is the path to fetch
  // from the same server.
  const RawResponse r = HttpCall(h.port(), "GET", "/" + url.substr(h.url().size()));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "PK-not-really-an-apk");
  std::remove(apk.c_str());
}

TEST(SandboxFiles, ImagesAreStablePngsAndNamesAreChecked) {
  Harness h;
  const RawResponse a = HttpCall(h.port(), "GET", "/icons/card_travel.png");
  const RawResponse b = HttpCall(h.port(), "GET", "/icons/card_travel.png");
  const RawResponse c = HttpCall(h.port(), "GET", "/icons/card_mail.png");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, b.body);
  EXPECT_NE(a.body, c.body);
  // %2F is an encoded slash, so the name decodes to ../secret.png and must not lead out of the
  // icons.
  EXPECT_EQ(HttpCall(h.port(), "GET", "/icons/..%2Fsecret.png").status, 404);
}

}  // namespace
}  // namespace sandbox_test
