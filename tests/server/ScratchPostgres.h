#pragma once
// A PostgreSQL server for the store's tests: the one the environment variable
// ZARN_TEST_PG names (a URL or libpq connection string of a user that may create
// databases), else a throwaway cluster that scripts/pg-scratch starts in a temporary
// folder, stopped and removed when the test program ends. Each test takes a database
// of its own on it.
#include <string>

namespace sandbox_test {

class ScratchPostgres {
 public:
  // The test program's one server, started on first use.
  static ScratchPostgres& Get();

  // False when there is none; Reason() says why, for the test's skip message.
  bool Available() const { return !m_url.empty(); }
  const std::string& Reason() const { return m_reason; }
  // A new empty database: its URL, or empty with Reason() set.
  std::string NewDatabase();
  // Stops the server and starts it again on the same port: false when the server is not
  // this program's own (ZARN_TEST_PG) or did not come back.
  bool Restart();
  // Runs one statement on a database and returns the first column of the first row
  // ("" for none); for tests that look at the rows themselves.
  static std::string Query(const std::string& database, const std::string& sql);

  ~ScratchPostgres();

 private:
  ScratchPostgres();
  std::string m_url;  // the server's own database, for CREATE DATABASE
  std::string m_dir;  // the throwaway cluster's folder, when this program made it
  std::string m_reason;
  int m_databases = 0;
};

// Skips the test when no PostgreSQL server can be had; else `url` names a fresh database.
#define ZARN_NEW_PG_DATABASE(url)                                               \
  const std::string url = ::sandbox_test::ScratchPostgres::Get().NewDatabase(); \
  if (url.empty()) GTEST_SKIP() << "no PostgreSQL: " << ::sandbox_test::ScratchPostgres::Get().Reason()

}  // namespace sandbox_test
