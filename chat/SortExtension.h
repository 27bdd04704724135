#pragma once
// Sorting of catalogue entries, plans and cards by their `sort` key, largest first.
//
// The sort is a plain bubble sort that swaps neighbours whose keys are equal too, so
// entries with the same key come out in the reverse of their order before sorting. The
// catalogues rely on exactly that order (it is what every earlier build showed), so it
// must not be replaced by std::sort or std::stable_sort.
#include <memory>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

#include "support/ExtendUtil.h"

// An entry with a read-write sort key: a boxed number (JSON number or numeric text) or a
// plain number. Also satisfied through a pointer to such an entry.
template <class T>
concept ISort = requires(T& t) { t.sort; };

class SortExtension {
 public:
  // The key as a number; absent or unreadable counts as 0.
  static double KeyOf(const nlohmann::json& sort) { return ExtendUtil::ToFloat(sort); }
  static double KeyOf(const nlohmann::ordered_json& sort) { return ExtendUtil::ToFloat(sort); }
  template <class N>
    requires std::is_arithmetic_v<N>
  static double KeyOf(N sort) {
    return static_cast<double>(sort);
  }

  template <class Item>
  static double SortKey(const Item& item) {
    if constexpr (requires { item->sort; })
      return item ? KeyOf(item->sort) : 0.0;
    else
      return KeyOf(item.sort);
  }

  // Sorts in place and returns the same collection.
  template <class List>
  static List& SortList(List& list) {
    const size_t n = list.size();
    for (size_t k = 0; k < n; ++k) {
      for (size_t j = 0; j + 1 < n - k; ++j) {
        if (SortKey(list[j]) <= SortKey(list[j + 1])) std::swap(list[j], list[j + 1]);
      }
    }
    return list;
  }
  template <class Array>
  static Array& SortArray(Array& array) {
    return SortList(array);
  }
};
