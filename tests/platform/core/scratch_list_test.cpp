// Copies of lists to walk while the lists change: each stays as it was taken, nested ones included, and the
// room of a finished copy serves the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/scratch_list.h"

namespace engine {
namespace {

std::vector<std::string> contents(const ScratchList<std::string>& list) {
  return {list.begin(), list.end()};
}

TEST(ScratchList, EachCopyKeepsWhatItTookWhileTheListsAndDeeperCopiesChange) {
  std::vector<std::string> outer{"a", "b", "c"};
  std::vector<std::string> inner{"a long entry that does not fit in a string's own room", "y"};
  ScratchList<std::string> first(outer);
  outer.push_back("d");
  outer.erase(outer.begin());
  {
    ScratchList<std::string> second(inner);
    inner.clear();
    {
      // A third depth: the deque of kept lists grows while the first two are walked.
      ScratchList<std::string> third(outer);
      EXPECT_EQ(contents(third), (std::vector<std::string>{"b", "c", "d"}));
    }
    EXPECT_EQ(contents(second),
              (std::vector<std::string>{"a long entry that does not fit in a string's own room", "y"}));
  }
  EXPECT_EQ(contents(first), (std::vector<std::string>{"a", "b", "c"}));
  // Taken again at the depth just left: only what this copy took, nothing of the last one.
  ScratchList<std::string> again(std::vector<std::string>{"z"});
  EXPECT_EQ(contents(again), (std::vector<std::string>{"z"}));
}

}  // namespace
}  // namespace engine
