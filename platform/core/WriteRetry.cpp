/*
 * Turns SQLite result codes into a cause for the user and tracks one episode of failing writes.
 * Failed opens the episode, WhenDue paces the tries, and Stored or Reset ends it. The cause text
 * is also the episode's flag: empty means no failure is open.
 */
#include "platform/core/WriteRetry.h"

#include <sqlite3.h>

#include <algorithm>

namespace platform {

std::string WriteRetry::TroubleOf(int sqliteCode) {
  // The low byte is the primary code, so extended codes match too: SQLITE_IOERR_WRITE is 778, and
  // 778 & 0xff is 10, SQLITE_IOERR.
  switch (sqliteCode & 0xff) {
    case SQLITE_FULL: return "磁盘空间不足";
    case SQLITE_READONLY: return "数据目录只读";
    case SQLITE_IOERR: return "写入数据目录出错";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "数据文件被占用";
    default: return std::string("写入出错（") + sqlite3_errstr(sqliteCode) + "）";
  }
}

bool WriteRetry::IsPassing(int sqliteCode) {
  switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL: return true;
    default: return false;
  }
}

void WriteRetry::Failed(int sqliteCode) {
  const bool first = m_trouble.empty();
  m_trouble = TroubleOf(sqliteCode);
  // A repeated failure only updates the cause; restarting the gap here would defeat the back-off.
  if (!first) return;
  m_retryGap = 1;
  m_nextRetry = -1;  // counted from the next WhenDue
  if (m_listener) m_listener(m_trouble);
}

void WriteRetry::Stored() {
  // Must be read before Reset clears the cause.
  const bool told = !m_trouble.empty();
  Reset();
  if (told && m_listener) m_listener({});
}

bool WriteRetry::WhenDue(double now, const std::function<bool()>& flush) {
  // The first call after a failure only sets the clock: at now = 100 the first try is due at 101.
  // If that fails at 101, the gap becomes 2 and the next is due at 103.
  if (m_nextRetry < 0) m_nextRetry = now + m_retryGap;
  if (now < m_nextRetry) return false;
  if (flush()) return true;
  m_retryGap = std::min(60.0, std::max(1.0, m_retryGap * 2));
  m_nextRetry = now + m_retryGap;
  return false;
}

void WriteRetry::Reset() {
  m_trouble.clear();
  m_retryGap = m_nextRetry = 0;
}

}  // namespace platform
