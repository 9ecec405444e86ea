#pragma once
// A copy of a list to walk while the list itself may change (a callback adds to it, removes from it or moves
// it), made in room kept from earlier copies of the same kind instead of a new vector each time. Copies nest
// (a callback invokes another event, a handler activates a child), so each depth of nesting on a thread has
// a vector of its own; the copy's elements are destroyed when it goes, its room is kept.
#include <cstddef>
#include <deque>
#include <vector>

namespace engine {

template <class T>
class ScratchList {
 public:
  explicit ScratchList(const std::vector<T>& from) : list_(take()) {
    try {
      list_.assign(from.begin(), from.end());
    } catch (...) {
      list_.clear();
      --depth();
      throw;
    }
  }
  ~ScratchList() {
    list_.clear();
    --depth();
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  typename std::vector<T>::const_iterator begin() const { return list_.cbegin(); }
  typename std::vector<T>::const_iterator end() const { return list_.cend(); }
  size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  const T& operator[](size_t i) const { return list_[i]; }

 private:
  // A deque, so that a deeper copy's new vector leaves the shallower ones where they are.
  static std::deque<std::vector<T>>& lists() {
    thread_local std::deque<std::vector<T>> kept;
    return kept;
  }
  static size_t& depth() {
    thread_local size_t d = 0;
    return d;
  }
  // Room each depth's vector starts with: more than a list usually holds, so a longer list seen for the
  // first time later on finds it.
  static constexpr size_t kRoom = 16;
  static std::vector<T>& take() {
    std::deque<std::vector<T>>& kept = lists();
    if (depth() == kept.size()) kept.emplace_back().reserve(kRoom);
    return kept[depth()++];
  }

  std::vector<T>& list_;
};

}  // namespace engine
