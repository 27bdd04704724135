#include "popups/PageLoadWatch.h"

namespace ZarnGame {

void PageLoadWatch::Start(double now) {
  m_since = now;
  m_progress = -1;
  m_stalled = false;
}

bool PageLoadWatch::Update(double now, bool loading, double progress) {
  if (m_stalled) return true;
  // Not loading (loaded, failed, idle) is no stall; the clock starts again with the next load.
  if (!loading || progress > m_progress) {
    m_since = now;
    m_progress = loading ? progress : -1;
    return false;
  }
  m_stalled = now - m_since >= kStallSeconds;
  return m_stalled;
}

}  // namespace ZarnGame
