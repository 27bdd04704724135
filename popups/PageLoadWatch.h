#pragma once
// Whether a page load has stalled: a server that takes the connection and never answers
// leaves the web view loading for minutes. A load that has made no progress for
// kStallSeconds counts as failed, so the page can say so and offer a retry.
namespace ZarnGame {

class PageLoadWatch {
 public:
  static constexpr double kStallSeconds = 15;

  // A new load starts at `now` (seconds of any steady clock).
  void Start(double now);
  // Each frame: whether the page is loading and how far (0..1). True from the moment the
  // load has gone kStallSeconds without progress, until the next Start.
  bool Update(double now, bool loading, double progress);
  bool Stalled() const { return m_stalled; }

 private:
  double m_since = 0;
  double m_progress = -1;
  bool m_stalled = false;
};

}  // namespace ZarnGame
