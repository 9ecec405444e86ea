/*
 * Checks the event store and the dependency check of the analytics SDK. Events go in through
 * LogEvent and are read back through events(), and opening the same file a second time shows what
 * reached the disk. Refused events and damaged or locked files are judged by the log lines they
 * cause as well as by what is stored. Dependency results travel through the SdkClock, so those
 * tests run engine frames to make time pass. The clock has to be added to the engine before a
 * check is asked for.
 */
#include "platform/sdk/analytics_sdk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <regex>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/main_thread.h"
#include "platform/sdk/sdk_clock.h"
#include "support/scratch_dir.h"

namespace engine::sdk {
namespace {

using namespace std::chrono_literals;

// Makes the test's thread the main thread and empties the queue of hand-offs before and after each
// test, so that work posted in one test cannot run in the next.
class AnalyticsSdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::bindToCurrentThread();
    MainThread::clear();
  }
  void TearDown() override { MainThread::clear(); }
  Lifetime test;  // owns the callbacks that only touch this test's locals
};

TEST(DependencyStatusTest, NamesRoundTrip) {
  const DependencyStatus all[] = {DependencyStatus::Available,
                                  DependencyStatus::UnavailableDisabled,
                                  DependencyStatus::UnavailableInvalid,
                                  DependencyStatus::UnavailableMissing,
                                  DependencyStatus::UnavailablePermission,
                                  DependencyStatus::UnavailableUpdaterequired,
                                  DependencyStatus::UnavailableUpdating,
                                  DependencyStatus::UnavailableOther};
  // Every name must parse back to its own status, so two statuses sharing a name would fail here.
  for (auto s : all) EXPECT_EQ(parseStatus(statusName(s)), s) << statusName(s);
  EXPECT_EQ(statusName(DependencyStatus::UnavailableUpdaterequired), "UnavailableUpdaterequired");
  // Parsing is exact: a change of case, a bare prefix or a trailing space gives no status.
  // "UnavailableUpdateRequired" is refused because the real name has a small r.
  for (const char* bad : {"", "available", "Unavailable", "UnavailableUpdateRequired", "Available "})
    EXPECT_FALSE(parseStatus(bad).has_value()) << bad;
}

TEST_F(AnalyticsSdkTest, ValueKindsAndParameterOrderSurviveReopen) {
  test::ScratchDir dir;
  const auto file = dir / "analytics.sqlite";
  // A clock under the test's control makes the stored times exact: the second event must be 5 ms
  // after the first.
  int64_t now = 1'700'000'000'000;
  // The names are deliberately not in alphabetical order, so sorting them would be noticed. The
  // two integer limits would be noticed too if integers passed through a double, which cannot hold
  // the largest one exactly.
  const std::vector<Parameter> params = {
      {"zone", std::string("1000")},
      {"coins", std::numeric_limits<int64_t>::max()},
      {"ratio", 0.5},
      {"debt", std::numeric_limits<int64_t>::min()},
      {"whole", 2.0},
      {"empty", std::string()},
      {"a_last", int64_t{0}},
  };
  {
    // This sdk ends with the block, before the file is opened again, so the events read below come
    // from the file. The clock callback holds now by reference and sees the later change.
    AnalyticsSdk sdk(file, [&] { return now; });
    ASSERT_TRUE(sdk.LogEvent("level_end", params));
    now += 5;
    ASSERT_TRUE(sdk.LogEvent("app_open", {}));
  }
  AnalyticsSdk sdk(file);
  const auto events = sdk.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "level_end");
  EXPECT_EQ(events[0].utcMillis, 1'700'000'000'000);
  EXPECT_EQ(events[0].params, params);  // same names, order, kinds and values
  // In the value variant, index 0 is text and index 2 is double. Comparing the index catches a
  // "1000" that came back as a number or a 2.0 that came back as an integer.
  EXPECT_EQ(events[0].params[0].value.index(), 0u) << "text that looks numeric stays text";
  EXPECT_EQ(events[0].params[4].value.index(), 2u) << "a whole double stays double";
  EXPECT_EQ(events[1].name, "app_open");
  EXPECT_EQ(events[1].utcMillis, 1'700'000'000'005);
  EXPECT_TRUE(events[1].params.empty());
  EXPECT_LT(events[0].id, events[1].id);
}

TEST_F(AnalyticsSdkTest, NonFiniteDoublesStayDoubles) {
  AnalyticsSdk sdk;
  ASSERT_TRUE(sdk.LogEvent("odd", {{"inf", INFINITY}, {"nan", NAN}, {"neg", -INFINITY}}));
  const auto p = sdk.events().at(0).params;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(std::get<double>(p[0].value), INFINITY);
  // NaN is not equal to itself, so it needs isnan. SQLite turns a bound NaN into NULL, which makes
  // this the value most easily lost; std::get would throw if it came back as another kind.
  EXPECT_TRUE(std::isnan(std::get<double>(p[1].value)));
  EXPECT_EQ(std::get<double>(p[2].value), -INFINITY);
}

TEST_F(AnalyticsSdkTest, EventsBreakingAServiceRuleAreRefusedWhole) {
  std::vector<Parameter> tooMany;
  // Parameters p0 to p25, one more than the 25 that the limits test below stores.
  for (int i = 0; i < 26; ++i) tooMany.push_back({"p" + std::to_string(i), int64_t{i}});
  struct Case {
    std::string name;
    std::vector<Parameter> params;
    std::string rule;  // part of the error line
  };
  // Lengths count characters, not bytes or UTF-16 units: 34 letters, two emoji and 65 letters make
  // 101. The last three texts are not UTF-8: stray continuation bytes, a lone Latin-1 byte and an
  // encoded surrogate. The first of them is also 200 bytes long, yet the encoding is what gets
  // reported. A valid parameter beside a bad one does not save the event.
  const std::vector<Case> cases = {
      {"", {}, "event name"},
      {"1st_lap", {}, "event name"},
      {"_lap", {}, "event name"},
      {"lap-time", {}, "event name"},
      {"lap time", {}, "event name"},
      {"lap\u00e9", {}, "event name"},
      {std::string(41, 'a'), {}, "event name"},
      {"lap", tooMany, "26 parameters"},
      {"lap", {{"ok", int64_t{1}}, {"", int64_t{2}}}, "parameter name \"\""},
      {"lap", {{"9lives", int64_t{1}}}, "parameter name \"9lives\""},
      {"lap", {{"has.dot", 1.0}}, "parameter name \"has.dot\""},
      {"lap", {{std::string(41, 'p'), 1.0}}, "parameter name"},
      {"lap", {{"track", std::string(101, 't')}}, "text of parameter \"track\""},
      {"lap",
       {{"track",
         [] {
           // 101 accented letters, which take 202 bytes, are one character over the limit.
           std::string s;
           for (int i = 0; i < 101; ++i) s += "\u00e9";
           return s;
         }()}},
       "text of parameter \"track\""},
      {"lap",
       {{"track", std::string(34, 'x') + "\U0001F697\U0001F697" + std::string(65, 'y')}},
       "101 characters"},
      {"lap", {{"track", std::string(200, '\x80')}}, "not UTF-8"},
      {"lap", {{"track", std::string("caf\xe9")}}, "not UTF-8"},
      {"lap", {{"track", std::string("\xED\xA0\x80")}}, "not UTF-8"},
  };
  AnalyticsSdk sdk;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule + " / " + c.name);
    // A new capture for each case, so the single expected error belongs to this event alone.
    test::LogCapture log;
    EXPECT_FALSE(sdk.LogEvent(c.name, c.params));
    const auto errors = log.errors();
    ASSERT_EQ(errors.size(), 1u);
    // The line must quote the event name as well as the broken rule, so that the caller can find
    // the event that was dropped.
    EXPECT_NE(errors[0].find("\"" + c.name + "\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.rule), std::string::npos) << errors[0];
  }
  EXPECT_TRUE(sdk.events().empty());
}

TEST_F(AnalyticsSdkTest, EventsAtEveryLimitAreStoredUnchanged) {
  std::vector<Parameter> params;
  // 24 parameters here and the one with the long name below make exactly 25.
  for (int i = 0; i < 24; ++i) params.push_back({"p" + std::to_string(i), int64_t{i}});
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "\u00e9";  // 100 characters, 200 bytes
  params.push_back({std::string(40, 'n'), accented});
  params[1].value = std::string(98, 'c') + "\U0001F697\u20ac";  // 100 characters, 105 bytes
  params[0].value = std::string(100, 'x');
  // 1 + 38 + 1 = 40 characters, the longest name allowed. Underscores and digits are accepted
  // after the first letter.
  const std::string name = "L" + std::string(38, '_') + "9";

  AnalyticsSdk sdk;
  test::LogCapture log;
  ASSERT_TRUE(sdk.LogEvent(name, params));
  EXPECT_TRUE(log.errors().empty());
  const auto events = sdk.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, name);
  EXPECT_EQ(events[0].params, params);
}

TEST_F(AnalyticsSdkTest, ClearForgetsEventsAndLoggingGoesOn) {
  AnalyticsSdk sdk;
  sdk.LogEvent("a", {{"x", int64_t{1}}});
  sdk.clear();
  EXPECT_TRUE(sdk.events().empty());
  sdk.LogEvent("b", {});
  ASSERT_EQ(sdk.events().size(), 1u);
  EXPECT_EQ(sdk.events()[0].name, "b");
}

// Reads the whole file unchanged; binary mode prevents any newline translation. A file that cannot
// be opened gives an empty string.
std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs one or more statements on a database file, creating it if needed. The ASSERT leaves only
// this helper, so the calling test carries on after a failed open.
void runSql(const std::filesystem::path& p, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(AnalyticsSdkTest, AFileThatIsNotAnAnalyticsStoreIsMovedAsideAndAFreshOneStarted) {
  // Each case is a label and a function that writes an unusable file at the given path. The table
  // cases are valid SQLite databases, so being readable as a database is not enough to be
  // accepted.
  const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>> cases = {
      {"garbage bytes",
       [](auto& p) {
         std::ofstream(p, std::ios::binary) << "this is not a database, whatever its name says";
       }},
      {"another program's database",
       [](auto& p) { runSql(p, "CREATE TABLE scores(name TEXT, points INT)"); }},
      {"events without their columns",
       [](auto& p) {
         // Both tables have the expected names, but events has neither a time nor a name column,
         // so looking for the tables alone would not reject this file.
         runSql(p,
                "CREATE TABLE events(id INTEGER PRIMARY KEY, what TEXT);"
                "CREATE TABLE params(event_id, position, name, value)");
       }},
      {"no params table",
       [](auto& p) { runSql(p, "CREATE TABLE events(id INTEGER PRIMARY KEY, utc_millis, name)"); }},
      {"truncated",
       [](auto& p) {
         {
           // 300 events with 90 letters each give at least 27000 bytes of text, so the cut in half
           // goes through real content. The block closes the sdk before the file is read.
           AnalyticsSdk sdk(p);
           for (int i = 0; i < 300; ++i) sdk.LogEvent("tick", {{"text", std::string(90, 't')}});
         }
         // Has to be read before the next line, because opening the file with trunc empties it.
         const std::string bytes = readBytes(p);
         std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
       }},
  };
  for (const auto& [what, spoil] : cases) {
    SCOPED_TRACE(what);
    test::ScratchDir dir;
    const auto file = dir / "analytics.sqlite";
    spoil(file);
    // Taken before the sdk opens the file, to prove afterwards that the file was moved without a
    // byte changed.
    const std::string original = readBytes(file);
    // Starts after the spoiling, so that the count of one error covers the opening alone.
    test::LogCapture log;
    {
      AnalyticsSdk sdk(file);
      ASSERT_TRUE(sdk.movedAside().has_value());
      const auto aside = *sdk.movedAside();
      // The new name is the old one plus ".corrupt-", eight digits, a hyphen and six digits, with
      // an optional number at the end.
      EXPECT_TRUE(std::regex_match(aside.filename().string(),
                                   std::regex(R"(analytics\.sqlite\.corrupt-\d{8}-\d{6}(-\d+)?)")))
          << aside;
      EXPECT_EQ(readBytes(aside), original);
      ASSERT_EQ(log.errors().size(), 1u);
      EXPECT_NE(log.errors()[0].find(file.string()), std::string::npos) << log.errors()[0];
      EXPECT_NE(log.errors()[0].find(aside.string()), std::string::npos) << log.errors()[0];
      EXPECT_TRUE(sdk.events().empty());
      EXPECT_TRUE(sdk.LogEvent("kept", {}));
    }
    // A second opening proves that the replacement is a proper store on disk: it is not moved
    // aside again and still holds the event.
    AnalyticsSdk again(file);
    EXPECT_FALSE(again.movedAside().has_value());
    ASSERT_EQ(again.events().size(), 1u) << "the fresh file was not kept";
    EXPECT_EQ(again.events()[0].name, "kept");
  }
}

TEST_F(AnalyticsSdkTest, AFileHeldElsewhereIsWaitedForThenLeftAlone) {
  test::ScratchDir dir;
  const auto file = dir / "analytics.sqlite";
  { AnalyticsSdk(file).LogEvent("before", {}); }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // A second connection takes the write lock, as another program using the file would.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    test::LogCapture log;
    // With no time to wait, the sdk falls back to memory at once. A locked file is not a damaged
    // one, so it must not be moved aside.
    AnalyticsSdk sdk(file, {}, std::chrono::milliseconds(0));
    EXPECT_FALSE(sdk.movedAside().has_value());
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("in memory"), std::string::npos) << log.errors()[0];
    // Accepted, but kept in memory, so this event is absent from the file when it is opened again
    // below.
    EXPECT_TRUE(sdk.LogEvent("during", {}));
  }
  {
    // Released as soon as the sdk says it waits: it then opens the file as usual.
    bool released = false;
    // Gives up the lock from inside the log callback, at the moment the sdk warns that it is
    // waiting. The flag prevents a second COMMIT if the warning is repeated.
    const int id = Log::subscribe([&](const std::string& msg, const std::string&, LogType type) {
      if (type == LogType::Warning && msg.find("waiting") != std::string::npos && !released) {
        released = true;
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
      }
    });
    test::LogCapture log;
    // The minute is an upper limit. The lock is released at the first warning, so the test does
    // not normally take that long.
    AnalyticsSdk sdk(file, {}, std::chrono::minutes(1));
    Log::unsubscribe(id);
    EXPECT_TRUE(released);
    EXPECT_TRUE(log.errors().empty());
    EXPECT_TRUE(sdk.LogEvent("after", {}));
    const auto events = sdk.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "before");
    EXPECT_EQ(events[1].name, "after");
  }
  sqlite3_close(other);
}

TEST_F(AnalyticsSdkTest, EventsFromManyThreadsAreAllStored) {
  AnalyticsSdk sdk;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&sdk, t] {
      for (int i = 0; i < 50; ++i) sdk.LogEvent("tick", {{"thread", int64_t{t}}, {"i", int64_t{i}}});
    });
  // All writers must have finished before the count is read: 4 threads with 50 events each make
  // 200.
  for (auto& t : threads) t.join();
  const auto events = sdk.events();
  ASSERT_EQ(events.size(), 200u);
  // Two parameters on every event show that simultaneous writers did not mix up their rows.
  for (const auto& e : events) EXPECT_EQ(e.params.size(), 2u);
}

// The dependency check on an engine with the SDK clock, ticked by hand at 10 ms a frame.
class DependencyCheckTest : public AnalyticsSdkTest {
 protected:
  DependencyCheckTest() { engine.addSystem(&clock); }
  // Advances engine time by n times 10 ms, so three frames cover a latency of 30 ms.
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(0.01);
  }
  Engine engine;
  SdkClock clock;
};

TEST_F(DependencyCheckTest, TheResultComesAfterTheLatencyOfEngineTimeOnTheMainThread) {
  AnalyticsSdk sdk;
  // Read when the check is asked for, which is why the first result is this one although the
  // setting changes before delivery.
  sdk.setCheckResult(DependencyStatus::UnavailableUpdating);
  sdk.setCheckLatency(30ms);
  std::vector<DependencyStatus> results;
  bool onMain = false;
  sdk.CheckAndFixDependenciesAsync(test, [&](DependencyStatus s) {
    results.push_back(s);
    onMain = MainThread::isMainThread();
  });
  sdk.setCheckResult(DependencyStatus::Available);  // a later setting leaves a pending check as it was
  // However long the host takes, only engine time counts.
  std::this_thread::sleep_for(50ms);
  // Two frames make 20 ms, short of the 30 ms latency; the third frame reaches it.
  frames(2);
  EXPECT_TRUE(results.empty());
  frames(1);
  ASSERT_EQ(results, (std::vector<DependencyStatus>{DependencyStatus::UnavailableUpdating}));
  EXPECT_TRUE(onMain);
  // A slow frame of 10 s delivers a 5 s check at once.
  sdk.setCheckLatency(5s);
  sdk.CheckAndFixDependenciesAsync(test, [&](DependencyStatus s) { results.push_back(s); });
  engine.runFrame(10.0);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1], DependencyStatus::Available);
}

TEST_F(DependencyCheckTest, WithoutLatencyTheResultStillComesOnALaterFrame) {
  AnalyticsSdk sdk;
  sdk.setCheckLatency(0ms);
  std::vector<int> deliveredIn;
  auto ask = [&] {
    sdk.CheckAndFixDependenciesAsync(test,
                                     [&](DependencyStatus) { deliveredIn.push_back(engine.frameCount()); });
  };
  ask();  // between frames
  frames(1);
  EXPECT_EQ(deliveredIn, (std::vector<int>{1}));
  // The posted request runs inside frame 2, ahead of the clock. Even with no latency its result
  // must wait for frame 3, so the list ends as 1 and 3.
  MainThread::post(ask);  // in the frame's hand-offs, before the clock's turn
  frames(1);
  EXPECT_EQ(deliveredIn.size(), 1u);
  frames(1);
  EXPECT_EQ(deliveredIn, (std::vector<int>{1, 3}));
}

TEST_F(DependencyCheckTest, NoResultOnceItsOwnerOrTheSdkIsGone) {
  int calls = 0;
  auto panel = std::make_unique<Lifetime>();
  {
    AnalyticsSdk sdk;
    sdk.setCheckLatency(60s);
    // The owner here outlives the check, so it is the end of the sdk, at the close of this block,
    // that must cancel it.
    sdk.CheckAndFixDependenciesAsync(test, [&](DependencyStatus) { ++calls; });
  }
  AnalyticsSdk sdk;
  sdk.setCheckLatency(10ms);
  sdk.CheckAndFixDependenciesAsync(*panel, [&](DependencyStatus) { ++calls; });
  panel.reset();
  // A single frame of 61 s passes both the 60 s and the 10 ms latency, so either callback would
  // have run if it were still waiting.
  engine.runFrame(61.0);
  EXPECT_EQ(calls, 0);
  // Cancelled checks must also leave nothing queued on the clock.
  EXPECT_EQ(clock.pending(), 0u);
}

TEST(DependencyCheckWithoutClockTest, AnEngineWithoutTheSdkClockGetsAnErrorAndNoResult) {
  test::LogCapture log;
  // No SdkClock is added, so nothing could deliver a result. The sdk must say so in the log rather
  // than leave the caller waiting in silence.
  Engine engine;
  Lifetime owner;
  AnalyticsSdk sdk;
  sdk.setCheckLatency(0ms);
  int calls = 0;
  sdk.CheckAndFixDependenciesAsync(owner, [&](DependencyStatus) { ++calls; });
  engine.runFrame(1.0);
  EXPECT_EQ(calls, 0);
  const auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("SDK clock"), std::string::npos);
}

}  // namespace
}  // namespace engine::sdk
