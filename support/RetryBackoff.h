#pragma once
// The wait before the next attempt of a call that failed: it grows with every failure and
// stays bounded, so a call that may change something on the far side is never repeated
// in a quick burst. failuresBefore counts the failures before the one just seen (0 after
// the first): 1, 2, 3, 4 and then 5 seconds.
namespace ZarnGame {

inline constexpr int kRetryBackoffLongest = 5;

constexpr int RetryBackoffSeconds(int failuresBefore) {
  if (failuresBefore < 0) return 1;
  return failuresBefore < kRetryBackoffLongest - 1 ? failuresBefore + 1 : kRetryBackoffLongest;
}

}  // namespace ZarnGame
