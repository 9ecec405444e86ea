/*
 * Exercises the log from its writers to its four outputs: subscribers, the log file, stderr and
 * the list of recent lines. Those outputs are shared by the whole process, so the fixture silences
 * stderr and empties the recent list before a test and resets them afterwards. Several tests use
 * real threads, because subscribers run on the thread that writes and unsubscribing has to wait
 * for a call still running there.
 */
#include "platform/services/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "support/scratch_dir.h"

namespace engine {
namespace {

// One delivered line plus the thread the callback ran on, so a test can compare that thread with
// the writer.
struct Received {
  std::string message, stackTrace;
  LogType type;
  std::thread::id thread;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setStderr(false);
    Log::clearRecent();
  }
  // Closing the file here matters when an ASSERT leaves a test early: the log would otherwise keep
  // writing to a file in a scratch folder that is gone.
  void TearDown() override {
    Log::closeFile();
    Log::setStderr(true);
    Log::clearRecent();
  }
};

std::vector<std::string> readLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST_F(LogTest, EveryLineReachesEverySubscriberOnTheWritingThreadWithItsSeverity) {
  std::mutex m;
  std::vector<Received> first, second;
  // Builds a subscriber that appends to the given vector. Both vectors share one mutex, and the
  // references stay valid because the subscribers end with the inner scope, before the vectors do.
  auto collect = [&m](std::vector<Received>& into) {
    return [&m, &into](const std::string& msg, const std::string& trace, LogType type) {
      std::lock_guard lock(m);
      into.push_back({msg, trace, type, std::this_thread::get_id()});
    };
  };
  std::thread::id writer;
  {
    test::ScopedSubscriber a(collect(first)), b(collect(second));
    std::thread t([&] {
      // Set inside the thread and read only after join, so it needs no lock of its own.
      writer = std::this_thread::get_id();
      Log::info("i");
      Log::warning("w");
      Log::error("e");
      Log::write(LogType::Exception, "x", "at frame 1\nat frame 2");
      Log::write(LogType::Assert, "a");
    });
    t.join();
  }

  const std::vector<std::pair<std::string, LogType>> expected = {{"i", LogType::Log},
                                                                 {"w", LogType::Warning},
                                                                 {"e", LogType::Error},
                                                                 {"x", LogType::Exception},
                                                                 {"a", LogType::Assert}};
  for (const auto* got : {&first, &second}) {
    ASSERT_EQ(got->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ((*got)[i].message, expected[i].first);
      EXPECT_EQ((*got)[i].type, expected[i].second);
      EXPECT_EQ((*got)[i].thread, writer);
    }
  }
  // Index 3 is the exception line, the only one written with a trace. A line written without one
  // delivers an empty string.
  EXPECT_EQ(first[3].stackTrace, "at frame 1\nat frame 2");
  EXPECT_EQ(first[0].stackTrace, "");
}

TEST_F(LogTest, UnsubscribeWaitsForACallInFlightAndStopsDelivery) {
  std::atomic<int> calls{0};
  std::atomic<bool> finished{false};
  std::promise<void> entered;
  test::ScopedSubscriber sub([&](const std::string&, const std::string&, LogType) {
    // Only the first call signals and sleeps. A second set_value on the same promise would throw.
    if (calls++ == 0) {
      entered.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      finished = true;
    }
  });
  std::thread writer([] { Log::info("slow"); });
  // Waits until the subscriber is really running, so that the unsubscribe below meets a call in
  // flight and not one that has yet to start.
  entered.get_future().wait();
  Log::unsubscribe(sub.id());
  // The flag is set at the end of the 150 ms sleep, so it is true here only if unsubscribe blocked
  // until the callback was done.
  EXPECT_TRUE(finished) << "unsubscribe returned while the subscriber was still running";
  writer.join();

  Log::info("after");
  std::thread([] { Log::error("after, elsewhere"); }).join();
  // Neither later line, from this thread or another one, adds to the count.
  EXPECT_EQ(calls, 1);
}

TEST_F(LogTest, SubscriberMayLogAndUnsubscribeItself) {
  std::vector<std::string> seen;
  int id = 0;
  test::ScopedSubscriber sub([&](const std::string& msg, const std::string&, LogType) {
    seen.push_back(msg);
    // Logs from within a delivery on the same thread. A plain mutex held by the log during
    // callbacks would deadlock here, and again at the unsubscribe below.
    if (msg == "outer") Log::warning("from inside");
    if (msg == "stop") Log::unsubscribe(id);
  });
  // The callback reads id only on "stop", which is logged after this assignment.
  id = sub.id();
  Log::info("outer");
  Log::info("stop");
  Log::info("unheard");
  EXPECT_EQ(seen, (std::vector<std::string>{"outer", "from inside", "stop"}));
}

TEST_F(LogTest, SubscriberThatLogsEveryLineDoesNotRecurseForever) {
  std::atomic<int> calls{0};
  {
    test::ScopedSubscriber sub([&](const std::string& msg, const std::string&, LogType) {
      ++calls;
      Log::info("echo " + msg);
    });
    Log::info("start");
  }
  // More than one call shows that nested lines are delivered too; fewer than ten shows that the
  // nesting is cut off. The exact depth is left open.
  EXPECT_GT(calls, 1);
  EXPECT_LT(calls, 10);
}

TEST_F(LogTest, FileGetsTimestampedLinesAndIsAppended) {
  test::ScratchDir dir;
  const auto file = dir / "dev.log";
  const auto other = dir / "other.log";
  Log::openFile(file);
  Log::info("first");
  Log::warning("second");
  Log::error("third");
  Log::openFile(other);  // closes the first file
  Log::info("elsewhere");
  Log::closeFile();
  Log::info("nowhere");
  // Opening the same path again must append: three lines from the first session plus "again" make
  // the four expected below.
  Log::openFile(file);
  Log::info("again");
  Log::closeFile();

  const auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 4u);
  // The stamp is UTC with milliseconds, followed by the severity in lower case. The two groups
  // capture severity and message.
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[(\w+)\] (.*))");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"info", "first"}, {"warning", "second"}, {"error", "third"}, {"info", "again"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, stamp)) << lines[i];
    EXPECT_EQ(m[1], expected[i].first);
    EXPECT_EQ(m[2], expected[i].second);
  }
  EXPECT_EQ(readLines(other).size(), 1u);
}

TEST_F(LogTest, StderrShowsSeverityAndCanBeSwitchedOff) {
  Log::setStderr(true);
  ::testing::internal::CaptureStderr();
  Log::info("a");
  Log::warning("b");
  Log::error("c");
  Log::setStderr(false);
  Log::error("hidden");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[info] a\n[warning] b\n[error] c\n");
}

TEST_F(LogTest, ControlBytesInAMessageCannotForgeALine) {
  test::ScratchDir dir;
  const auto file = dir / "dev.log";
  // Written raw, the text after the newline would look like a complete log line of its own.
  const std::string forged = "car\n2026-01-01T00:00:00.000Z [error] forged";
  const std::string escaped = "car\\n2026-01-01T00:00:00.000Z [error] forged";
  std::vector<std::string> received;
  const int id =
      Log::subscribe([&](const std::string& m, const std::string&, LogType) { received.push_back(m); });
  Log::openFile(file);
  Log::setStderr(true);
  ::testing::internal::CaptureStderr();
  Log::info("Spawned " + forged);
  // The zero byte is appended as a char because a string literal passed as a C string would end
  // there.
  Log::warning(std::string("tab\tcr\rnul") + '\0' + "esc\x1b[2Jdel\x7f\u00e9");
  const std::string err = ::testing::internal::GetCapturedStderr();
  Log::setStderr(false);
  Log::closeFile();
  Log::unsubscribe(id);

  // A newline becomes a backslash and n; the other control bytes become \x and two upper-case hex
  // digits, so tab gives \x09. The two UTF-8 bytes of the accented letter pass unchanged.
  const std::string second = "tab\\x09cr\\x0Dnul\\x00esc\\x1B[2Jdel\\x7F\u00e9";
  EXPECT_EQ(err, "[info] Spawned " + escaped + "\n[warning] " + second + "\n");
  const auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("[info] Spawned " + escaped), std::string::npos) << lines[0];
  // Subscribers and the recent list get the escaped text as well, so escaping is not left to the
  // file and stderr outputs.
  EXPECT_EQ(received, (std::vector<std::string>{"Spawned " + escaped, second}));
  const auto recent = Log::recent();
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].message, "Spawned " + escaped);
}

TEST_F(LogTest, RecentKeepsTheLastThousandLinesOldestFirst) {
  // Numbers 0 to 1004 make 1005 lines, so the five oldest, 0 to 4, drop out. Odd numbers are
  // warnings, which makes "5" a warning and "1004" a plain line.
  for (int i = 0; i < 1005; ++i) Log::write(i % 2 ? LogType::Warning : LogType::Log, std::to_string(i));
  auto lines = Log::recent();
  ASSERT_EQ(lines.size(), Log::kRecentLines);
  EXPECT_EQ(lines.front().message, "5");
  EXPECT_EQ(lines.front().type, LogType::Warning);
  EXPECT_EQ(lines.back().message, "1004");
  EXPECT_EQ(lines.back().type, LogType::Log);
  Log::clearRecent();
  EXPECT_TRUE(Log::recent().empty());
}

TEST_F(LogTest, ConcurrentWritersLoseNoLines) {
  std::atomic<int> delivered{0};
  {
    test::ScopedSubscriber sub([&](const std::string&, const std::string&, LogType) { ++delivered; });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
      writers.emplace_back([] {
        for (int i = 0; i < 200; ++i) Log::info("line");
      });
    for (auto& w : writers) w.join();
  }
  EXPECT_EQ(delivered, 800);
  // 4 * 200 = 800 lines stay below the limit of the recent list, so none may have been dropped.
  EXPECT_EQ(Log::recent().size(), 800u);
}

}  // namespace
}  // namespace engine
