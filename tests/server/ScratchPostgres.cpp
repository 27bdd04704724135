/*
 * Gives tests PostgreSQL databases of their own, on a server named by the environment or on a
 * scratch cluster started through a script. The single instance is set up on first use; when that
 * fails the URL stays empty, the reason is kept and NewDatabase returns an empty string. A set
 * folder marks a cluster of this process, which the destructor stops and Restart may cycle. One
 * mutex keeps database creation and restarts apart.
 */
#include "tests/server/ScratchPostgres.h"

#include <libpq-fe.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace sandbox_test {

namespace {

const std::string kScript = std::string(ZARN_SOURCE_DIR) + "/scripts/pg-scratch";

// Runs a command; its standard output, and false when it failed.
bool Capture(const std::string& command, std::string* out) {
  // Error output is merged in, so a failure's text can go into the reason shown to the user.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), &pclose);
  if (!pipe) return false;
  std::array<char, 512> chunk{};
  size_t n = 0;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0) out->append(chunk.data(), n);
  // release hands the pipe over, so it is closed once and its exit status can be read.
  const int status = pclose(pipe.release());
  while (!out->empty() && (out->back() == '\n' || out->back() == ' ')) out->pop_back();
  return status == 0;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::mutex g_mutex;

// Clusters of test programs that died before they could stop theirs.
void StopAbandoned(const std::filesystem::path& temp) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
    if (entry.path().filename().string().rfind("zarn-pg-", 0) != 0) continue;
    FILE* f = std::fopen((entry.path() / "owner").c_str(), "r");
    if (!f) continue;
    long pid = 0;
    const bool read = std::fscanf(f, "%ld", &pid) == 1;
    std::fclose(f);
    // Signal 0 is not delivered and only asks whether the process exists; success means the owner
    // still runs and its cluster is left alone. Ids of 0 or below are skipped because kill takes
    // them for process groups.
    if (!read || pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0) continue;
    std::string out;
    Capture(kScript + " stop " + Quoted(entry.path().string()), &out);
    std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace

ScratchPostgres& ScratchPostgres::Get() {
  static ScratchPostgres server;
  return server;
}

ScratchPostgres::ScratchPostgres() {
  // An empty variable counts as unset. With a given server the folder stays empty, so the
  // destructor does not stop it.
  if (const char* given = std::getenv("ZARN_TEST_PG"); given && *given) {
    m_url = given;
    return;
  }
  if (!std::filesystem::exists("/usr/lib/postgresql/15/bin/initdb") && !std::getenv("PG_BIN")) {
    m_reason = "neither ZARN_TEST_PG nor /usr/lib/postgresql/15/bin/initdb (scripts/setup installs postgresql)";
    return;
  }
  StopAbandoned(std::filesystem::temp_directory_path());
  std::string pattern = (std::filesystem::temp_directory_path() / "zarn-pg-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    m_reason = "cannot make a temporary folder";
    return;
  }
  // Set before the start, so the destructor also clears up after a start that failed.
  m_dir = pattern;
  // The owner's id is written before the cluster starts, so a later run can find and stop it if
  // this process dies.
  if (FILE* f = std::fopen((m_dir + "/owner").c_str(), "w")) {
    std::fprintf(f, "%ld\n", static_cast<long>(getpid()));
    std::fclose(f);
  }
  std::string out;
  if (!Capture(kScript + " start " + Quoted(m_dir), &out)) {
    m_reason = "scripts/pg-scratch could not start a cluster: " + out;
    return;
  }
  // The URL is the last line of the output. Capture has trimmed the final line break, without
  // which this would yield an empty string.
  m_url = out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
}

ScratchPostgres::~ScratchPostgres() {
  if (m_dir.empty()) return;
  std::string out;
  Capture(kScript + " stop " + Quoted(m_dir), &out);
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

std::string ScratchPostgres::NewDatabase() {
  std::lock_guard lock(g_mutex);
  if (m_url.empty()) return {};
  // Process 4242 names its first database zarn_test_4242_1, so programs sharing a server do not
  // collide.
  const std::string name = "zarn_test_" + std::to_string(getpid()) + "_" + std::to_string(++m_databases);
  PGconn* conn = PQconnectdb(m_url.c_str());
  std::string error;
  if (PQstatus(conn) != CONNECTION_OK) {
    error = PQerrorMessage(conn);
  } else {
    // A database may be left from an earlier process that had the same id.
    PQclear(PQexec(conn, ("DROP DATABASE IF EXISTS " + name).c_str()));
    PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
    PQclear(r);
  }
  // libpq needs this even for a connection that failed.
  PQfinish(conn);
  if (!error.empty()) {
    m_reason = "cannot create a database: " + error;
    return {};
  }
  // The server's URL with the new database's name in place of its own.
  PQconninfoOption* options = PQconninfoParse(m_url.c_str(), nullptr);
  std::string conninfo;
  for (PQconninfoOption* o = options; o && o->keyword; ++o) {
    // Options without a value are left out, and dbname is replaced at the end.
    if (!o->val || std::string(o->keyword) == "dbname") continue;
    std::string value = o->val;
    std::string escaped;
    for (char c : value) {
      // Inside the quotes a quote or backslash needs a backslash before it: it's becomes 'it\'s'.
      if (c == '\'' || c == '\\') escaped += '\\';
      escaped += c;
    }
    conninfo += std::string(o->keyword) + "='" + escaped + "' ";
  }
  PQconninfoFree(options);
  return conninfo + "dbname=" + name;
}

bool ScratchPostgres::Restart() {
  std::lock_guard lock(g_mutex);
  if (m_dir.empty()) return false;
  std::string out;
  if (!Capture(kScript + " stop " + Quoted(m_dir), &out)) return false;
  out.clear();
  // The URL must come back unchanged, or the connection strings already handed out would no longer
  // lead to this cluster.
  return Capture(kScript + " start " + Quoted(m_dir), &out) && out == m_url;
}

// Returns the first column of the first row. A failed connection or statement, no rows and a NULL
// all give an empty string.
std::string ScratchPostgres::Query(const std::string& database, const std::string& sql) {
  PGconn* conn = PQconnectdb(database.c_str());
  std::string value;
  if (PQstatus(conn) == CONNECTION_OK) {
    PGresult* r = PQexec(conn, sql.c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) value = PQgetvalue(r, 0, 0);
    PQclear(r);
  }
  PQfinish(conn);
  return value;
}

}  // namespace sandbox_test
