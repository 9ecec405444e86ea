/*
 * Checks a typed key-value store backed by an SQLite file, from reads in memory to crashes and
 * competing processes. Setters and deletes change memory at once and mark the store unsaved; only
 * Save writes them to the file, so many tests save, let the store go and reopen the file to see
 * what lasted. Damaged files are made with raw bytes or plain SQL, then opened to see what is
 * kept, moved or copied aside. Locking is tested with a second SQLite connection or forked
 * processes on the same file.
 */
#include "platform/services/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "support/scratch_dir.h"

namespace engine {
namespace {

using Kind = SettingsStore::Kind;

std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file when this
// returns.
void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Goes around the store with a connection of its own, to write content the store's setters could
// not. The ASSERT returns from this helper only, not from the calling test.
void runSql(const std::filesystem::path& p, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(SettingsStoreTest, MissingKeysGiveTheDefault) {
  SettingsStore store;
  EXPECT_EQ(store.GetInt("none"), 0);
  EXPECT_EQ(store.GetInt("none", -7), -7);
  EXPECT_EQ(store.GetFloat("none"), 0.0f);
  EXPECT_EQ(store.GetFloat("none", 2.5f), 2.5f);
  EXPECT_EQ(store.GetString("none"), "");
  EXPECT_EQ(store.GetString("none", "fallback"), "fallback");
  EXPECT_FALSE(store.HasKey("none"));
  // Asking for a missing key neither creates it nor marks the store as changed.
  EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST(SettingsStoreTest, OneKeyHoldsOneValueOfTheKindLastWritten) {
  const auto write = [](SettingsStore& s, Kind k) {
    switch (k) {
      case Kind::Int:
        s.SetInt("k", 42);
        break;
      case Kind::Float:
        s.SetFloat("k", 4.25f);
        break;
      case Kind::String:
        s.SetString("k", "text");
        break;
    }
  };
  // Runs all nine pairs, including a kind written over itself.
  for (Kind first : {Kind::Int, Kind::Float, Kind::String})
    for (Kind last : {Kind::Int, Kind::Float, Kind::String}) {
      SCOPED_TRACE(testing::Message() << int(first) << " then " << int(last));
      SettingsStore store;
      write(store, first);
      write(store, last);
      // A getter of another kind gives its default instead of converting: after SetInt 42,
      // GetFloat returns -1, not 42. The defaults differ from the written values, so the two
      // results cannot be confused.
      EXPECT_EQ(store.GetInt("k", -1), last == Kind::Int ? 42 : -1);
      EXPECT_EQ(store.GetFloat("k", -1.0f), last == Kind::Float ? 4.25f : -1.0f);
      EXPECT_EQ(store.GetString("k", "dflt"), last == Kind::String ? "text" : "dflt");
      const auto entries = store.entries();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].kind, last);
    }
}

TEST(SettingsStoreTest, EntriesAreSortedAndDeletesAreSeenAtOnce) {
  SettingsStore store;
  // Written out of order on purpose: sorted entries must give alpha, mid, zeta.
  store.SetString("zeta", "z");
  store.SetInt("alpha", 1);
  store.SetFloat("mid", 0.5f);
  store.SetInt("gone", 9);
  store.DeleteKey("gone");
  EXPECT_FALSE(store.HasKey("gone"));
  const auto e = store.entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].key, "alpha");
  EXPECT_EQ(e[0].i, 1);
  EXPECT_EQ(e[1].key, "mid");
  EXPECT_EQ(e[1].f, 0.5f);
  EXPECT_EQ(e[2].key, "zeta");
  EXPECT_EQ(e[2].s, "z");
  store.DeleteAll();
  EXPECT_TRUE(store.entries().empty());
  EXPECT_TRUE(store.hasUnsavedChanges());
}

TEST(SettingsStoreTest, SavedValuesSurviveReopenBitForBit) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  // Chosen for what a detour through text or rounding would lose: the sign of negative zero, a
  // subnormal (FLT_MIN / 8), the extremes and the infinities. 16777217 is 2^24 + 1, which a float
  // cannot hold, so the literal is already 16777216 before it is stored.
  const float floats[] = {0.1f,     -0.0f,    1.0f / 3.0f, FLT_MIN,     FLT_MIN / 8.0f, FLT_MAX,
                          -FLT_MAX, INFINITY, -INFINITY,   16777217.0f, 1e-30f};
  // The explicit length of 10 counts the zero byte inside; without it the string would end after
  // "nul".
  const std::string texts[] = {"", "plain", "ünïcødé ✓", std::string("nul\0inside", 10),
                               std::string(5000, 'x')};
  {
    SettingsStore store(file);
    EXPECT_FALSE(store.movedAside().has_value());
    store.SetInt("int.min", INT_MIN);
    store.SetInt("int.max", INT_MAX);
    for (size_t i = 0; i < std::size(floats); ++i) store.SetFloat("f" + std::to_string(i), floats[i]);
    // Kept apart from the table because NaN has many bit patterns, and SQLite turns a bound NaN
    // into NULL. Only its being NaN is checked after reopening.
    store.SetFloat("nan", NAN);
    for (size_t i = 0; i < std::size(texts); ++i) store.SetString("s" + std::to_string(i), texts[i]);
    EXPECT_TRUE(store.hasUnsavedChanges());
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.hasUnsavedChanges());
  }
  SettingsStore again(file);
  EXPECT_FALSE(again.hasUnsavedChanges());
  EXPECT_EQ(again.GetInt("int.min"), INT_MIN);
  EXPECT_EQ(again.GetInt("int.max"), INT_MAX);
  for (size_t i = 0; i < std::size(floats); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(again.GetFloat("f" + std::to_string(i))),
              std::bit_cast<uint32_t>(floats[i]))
        << floats[i];
  EXPECT_TRUE(std::isnan(again.GetFloat("nan")));
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(again.GetString("s" + std::to_string(i)), texts[i]);
  // Two ints, 11 floats, the NaN and five strings make 19 entries, so nothing was merged or added.
  EXPECT_EQ(again.entries().size(), 2 + std::size(floats) + 1 + std::size(texts));
}

TEST(SettingsStoreTest, ChangesWithoutSaveAreLostOnReopen) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  {
    SettingsStore store(file);
    store.SetInt("kept", 1);
    store.SetInt("deleted later", 2);
    store.SetString("replaced", "old");
    ASSERT_TRUE(store.Save());
    // One change of each sort follows the save: a new key, a delete and a replacement with another
    // kind. The store then goes out of scope, and its destructor must not save them.
    store.SetInt("unsaved", 3);
    store.DeleteKey("deleted later");
    store.SetFloat("replaced", 1.5f);
    EXPECT_EQ(store.GetFloat("replaced"), 1.5f);  // reads see unsaved writes
  }
  SettingsStore again(file);
  EXPECT_EQ(again.GetInt("kept"), 1);
  EXPECT_EQ(again.GetInt("deleted later"), 2);
  EXPECT_EQ(again.GetString("replaced"), "old");
  EXPECT_FALSE(again.HasKey("unsaved"));
}

TEST(SettingsStoreTest, SavedDeletesAndDeleteAllStick) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  {
    SettingsStore store(file);
    for (const char* k : {"a", "b", "c"}) store.SetInt(k, 1);
    ASSERT_TRUE(store.Save());
    store.DeleteKey("b");
    ASSERT_TRUE(store.Save());
  }
  {
    SettingsStore store(file);
    EXPECT_EQ(store.entries().size(), 2u);
    EXPECT_FALSE(store.HasKey("b"));
    store.DeleteAll();
    // A write after DeleteAll belongs to the same save and has to survive it, so the order of the
    // two calls counts.
    store.SetString("after", "x");
    ASSERT_TRUE(store.Save());
  }
  SettingsStore store(file);
  const auto e = store.entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].key, "after");
}

TEST(SettingsStoreTest, KeysThatLookLikeSqlAreStoredAsGiven) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  // Quotes and statement ends would break SQL built by joining strings, % and _ are wildcards in
  // LIKE, and ?1 looks like a parameter. The empty key and the padded one are ordinary keys too
  // and are not trimmed.
  const std::vector<std::string> keys = {"'",
                                         "\"",
                                         "it's",
                                         "a\"b'c",
                                         "'; DROP TABLE prefs; --",
                                         "x' OR '1'='1",
                                         "%",
                                         "_",
                                         "?1",
                                         "Robert'); DELETE FROM prefs;--",
                                         "",
                                         " padded ",
                                         "line\nbreak",
                                         "ключ"};
  {
    SettingsStore store(file);
    // The index in the value shows which key it was written under, so two keys that got mixed up
    // would be noticed.
    for (size_t i = 0; i < keys.size(); ++i) store.SetString(keys[i], keys[i] + "#" + std::to_string(i));
    ASSERT_TRUE(store.Save());
  }
  SettingsStore store(file);
  EXPECT_EQ(store.entries().size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(store.GetString(keys[i]), keys[i] + "#" + std::to_string(i));
  // Would be true if the quote in "x' OR '1'='1" had cut the key short.
  EXPECT_FALSE(store.HasKey("x"));
}

TEST(SettingsStoreTest, UnreadableFileIsMovedAsideReportedAndReplaced) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> spoil;
  };
  // Each case leaves a file that cannot be used as a whole, from bytes that are no database to a
  // sound database with the wrong tables or version.
  const std::vector<Case> cases = {
      {"garbage bytes",
       [](auto& p) { writeBytes(p, std::string("\x13\x37 not a database at all \xff\xfe", 28)); }},
      {"another program's database",
       [](auto& p) { runSql(p, "CREATE TABLE scores(name TEXT, points INT)"); }},
      {"unknown version",
       [](auto& p) {
         { SettingsStore(p).SetInt("k", 1); }
         runSql(p, "UPDATE meta SET value = 99 WHERE key = 'version'");
       }},
      {"truncated",
       [](auto& p) {
         {
           SettingsStore s(p);
           // 2000 values of 100 bytes fill many database pages, so half the file still has its
           // valid header but lacks pages that it refers to.
           for (int i = 0; i < 2000; ++i) s.SetString("key" + std::to_string(i), std::string(100, 'v'));
           s.Save();
         }
         const std::string bytes = readBytes(p);
         writeBytes(p, bytes.substr(0, bytes.size() / 2));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    const auto file = dir / "prefs.sqlite";
    c.spoil(file);
    // Taken before the store opens the file, to prove below that the bytes were moved unchanged.
    const std::string original = readBytes(file);

    test::LogCapture log;
    {
      SettingsStore store(file);
      ASSERT_TRUE(store.movedAside().has_value());
      const auto aside = *store.movedAside();
      EXPECT_EQ(aside.parent_path(), file.parent_path());
      // The name carries an eight-digit and a six-digit group, and the file stays in the same
      // folder.
      EXPECT_TRUE(
          std::regex_match(aside.filename().string(), std::regex(R"(prefs\.sqlite\.corrupt-\d{8}-\d{6})")))
          << aside;
      EXPECT_EQ(readBytes(aside), original);
      const auto errors = log.errors();
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];

      // The store starts empty but works: it can save to the original path, which the bad file no
      // longer occupies.
      EXPECT_TRUE(store.entries().empty());
      store.SetInt("fresh", 7);
      EXPECT_TRUE(store.Save());
    }
    SettingsStore again(file);
    // The replacement is a proper store, so the next open finds nothing to move.
    EXPECT_FALSE(again.movedAside().has_value());
    EXPECT_EQ(again.GetInt("fresh"), 7);
  }
}

TEST(SettingsStoreTest, SecondBadFileInTheSameSecondGetsItsOwnName) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  test::LogCapture log;
  writeBytes(file, "first garbage, long enough to be looked at by sqlite...");
  const auto first = SettingsStore(file).movedAside();
  writeBytes(file, "second garbage, long enough to be looked at by sqlite..");
  const auto second = SettingsStore(file).movedAside();
  ASSERT_TRUE(first && second);
  // The time in the name goes down to seconds, so two files moved within one second would collide
  // without something extra to tell them apart.
  EXPECT_NE(*first, *second);
  // The first letters show that neither file overwrote the other.
  EXPECT_EQ(readBytes(*first)[0], 'f');
  EXPECT_EQ(readBytes(*second)[0], 's');
}

TEST(SettingsStoreTest, BadEntriesAreSkippedTheGoodKeptAndTheFileCopiedAside) {
  // The statements fill key, kind and value in that order; kind 0 is an int, 1 a float and 2 a
  // string. 1099511627776 is 2^40 and -2147483649 is one below the smallest 32-bit int. 1e300 fits
  // a double but not a float, whose maximum is about 3.4e38.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"unknown kind", "INSERT INTO prefs VALUES('bad', 7, 1)"},
      {"int past 32 bits", "INSERT INTO prefs VALUES('bad', 0, 1099511627776)"},
      {"int below 32 bits", "INSERT INTO prefs VALUES('bad', 0, -2147483649)"},
      {"int holding text", "INSERT INTO prefs VALUES('bad', 0, 'text')"},
      {"float holding text", "INSERT INTO prefs VALUES('bad', 1, 'text')"},
      {"float past float range", "INSERT INTO prefs VALUES('bad', 1, 1e300)"},
      {"string holding a number", "INSERT INTO prefs VALUES('bad', 2, 5)"},
      {"kind that is text", "INSERT INTO prefs VALUES('bad', 'int', 5)"},
      {"key that is a blob", "INSERT INTO prefs VALUES(x'ff00', 0, 5)"},
  };
  for (const auto& [what, sql] : cases) {
    SCOPED_TRACE(what);
    test::ScratchDir dir;
    const auto file = dir / "prefs.sqlite";
    {
      SettingsStore s(file);
      s.SetInt("coins", 120);
      s.SetFloat("volume", 0.5f);
      s.SetString("car", "buggy");
      ASSERT_TRUE(s.Save());
    }
    runSql(file, sql);
    const std::string original = readBytes(file);

    test::LogCapture log;
    {
      SettingsStore store(file);
      // One bad row does not condemn the file: it stays in place and only a copy is set aside.
      EXPECT_FALSE(store.movedAside().has_value());
      ASSERT_TRUE(store.copiedAside().has_value());
      const auto copy = *store.copiedAside();
      EXPECT_TRUE(
          std::regex_match(copy.filename().string(), std::regex(R"(prefs\.sqlite\.bad-rows-\d{8}-\d{6})")))
          << copy;
      // The copy equals the file as it was before opening, so it still holds the bad row and must
      // be made before that row is dropped.
      EXPECT_EQ(readBytes(copy), original);
      const auto errors = log.errors();
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find(copy.string()), std::string::npos) << errors[0];
      EXPECT_EQ(store.entries().size(), 3u);
      EXPECT_EQ(store.GetInt("coins"), 120);
      EXPECT_EQ(store.GetFloat("volume"), 0.5f);
      EXPECT_EQ(store.GetString("car"), "buggy");
      store.SetInt("coins", 130);
      EXPECT_TRUE(store.Save());
    }
    SettingsStore again(file);  // the bad entry is gone from the file, and only from it
    EXPECT_FALSE(again.copiedAside().has_value());
    // The capture is still the one from above, so a count of one means the second open logged no
    // further error.
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(again.entries().size(), 3u);
    EXPECT_EQ(again.GetInt("coins"), 130);
  }
}

TEST(SettingsStoreTest, AFileHeldElsewhereIsRefusedNeverReplacedByAnEmptyStore) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  {
    SettingsStore s(file);
    s.SetInt("coins", 5);
    ASSERT_TRUE(s.Save());
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // An exclusive transaction keeps other connections from reading as well as writing, so the store
  // cannot even look at the file.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    test::LogCapture log;
    try {
      // A wait of zero makes the store give up at once instead of slowing the test down.
      SettingsStore store(file, std::chrono::milliseconds(0));
      ADD_FAILURE() << "a store opened on a locked file";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }
  }
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // With the lock gone the old value is still there, so the refused open changed nothing in the
  // file.
  SettingsStore store(file);
  EXPECT_FALSE(store.movedAside().has_value());
  EXPECT_EQ(store.GetInt("coins"), 5);
}

// A second connection holds `file` until the store says it is waiting, then runs `sql` and commits.
class HolderUntilWaited {
 public:
  HolderUntilWaited(const std::filesystem::path& file, const char* begin, std::string sql)
      : sql_(std::move(sql)) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, begin, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    // Log subscribers run on the thread that logs, so this runs inside the store's own waiting and
    // needs neither a second thread nor a lock. It captures this, so the object must stay where it
    // is. The match depends on the word "waiting" in the store's warning.
    id_ = Log::subscribe([this](const std::string& msg, const std::string&, LogType type) {
      if (type != LogType::Warning || msg.find("waiting") == std::string::npos || released_) return;
      // Set before the SQL runs, so a further warning cannot commit twice.
      released_ = true;
      EXPECT_EQ(sqlite3_exec(db_, (sql_ + ";COMMIT").c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
          << sqlite3_errmsg(db_);
    });
  }
  ~HolderUntilWaited() {
    // Unsubscribes before closing, so that a late warning cannot reach a closed connection.
    Log::unsubscribe(id_);
    sqlite3_close(db_);
  }
  bool released() const { return released_; }

 private:
  sqlite3* db_ = nullptr;
  std::string sql_;
  int id_ = 0;
  bool released_ = false;
};

TEST(SettingsStoreTest, AFileHeldElsewhereIsWaitedFor) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  {
    SettingsStore s(file);
    s.SetInt("coins", 5);
    ASSERT_TRUE(s.Save());
  }
  test::LogCapture log;
  HolderUntilWaited holder(file, "BEGIN EXCLUSIVE", "UPDATE prefs SET value = 6 WHERE key = 'coins'");
  // The minute is only an upper limit: the holder lets go at the first warning.
  SettingsStore store(file, std::chrono::minutes(1));
  EXPECT_TRUE(holder.released());
  EXPECT_TRUE(log.errors().empty());
  // Reads 6, the value committed during the wait, so the store must not use anything it read
  // before.
  EXPECT_EQ(store.GetInt("coins"), 6);
  store.SetInt("coins", 7);
  EXPECT_TRUE(store.Save());
}

TEST(SettingsStoreTest, ASecondStoreOnANewFileFindsTheTablesTheFirstMade) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  test::LogCapture log;
  // The other store has seen an empty file and holds it while it makes the tables.
  HolderUntilWaited holder(file, "BEGIN IMMEDIATE",
                           "CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
                           "INSERT INTO meta VALUES('version', 1);"
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
                           "INSERT INTO prefs VALUES('coins', 0, 120)");
  SettingsStore store(file, std::chrono::minutes(1));
  // Proves the store did wait; otherwise the test would pass without having met the situation.
  EXPECT_TRUE(holder.released());
  EXPECT_TRUE(log.errors().empty()) << log.errors()[0];
  EXPECT_FALSE(store.movedAside().has_value());
  // Once it has the lock the store must look again: creating the tables a second time would fail,
  // and treating the file as foreign would move it aside.
  EXPECT_EQ(store.GetInt("coins"), 120);
  store.SetInt("laps", 3);
  EXPECT_TRUE(store.Save());
}

TEST(SettingsStoreTest, ProcessesStartingTogetherOnANewFileAllSave) {
  constexpr int kProcesses = 6;
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  // Holds the children back so that they open the new file as close together as possible.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A child that kept its own write end open would never see the end of the pipe and would
      // wait forever.
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);  // returns when the parent closes the gate
      Log::setStderr(false);
      try {
        SettingsStore store(file);
        store.SetInt("p" + std::to_string(i), i);
        // The exit status tells the parent what happened: 0 saved, 1 Save failed, 2 an exception.
        // _exit also stops the child from going on with the loop and forking children of its own.
        _exit(store.Save() ? 0 : 1);
      } catch (...) {
        _exit(2);
      }
    }
    children.push_back(child);
  }
  close(gate[0]);
  // The last write end in the parent. Once the children have closed theirs too, their blocked
  // reads return.
  close(gate[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
  SettingsStore store(file);
  // All six keys must be there, so a save may write only its own changes and not replace the file
  // with what that process knew.
  EXPECT_EQ(store.entries().size(), static_cast<size_t>(kProcesses));
  for (int i = 0; i < kProcesses; ++i) EXPECT_EQ(store.GetInt("p" + std::to_string(i), -1), i);
}

TEST(SettingsStoreTest, FailedSaveKeepsChangesPendingForTheNextSave) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  // Without a wait, the Save below fails at once while the other connection holds the file.
  SettingsStore store(file, std::chrono::milliseconds(0));
  store.SetInt("laps", 3);
  ASSERT_TRUE(store.Save());

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  store.SetInt("laps", 4);
  // DeleteAll sits between two writes, so the retry has to repeat the whole sequence: laps goes,
  // track stays.
  store.DeleteAll();
  store.SetString("track", "dunes");
  {
    test::LogCapture log;
    EXPECT_FALSE(store.Save());
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find(file.string()), std::string::npos);
  }
  // A failed Save must not clear the pending changes, or the next call would succeed without
  // writing them.
  EXPECT_TRUE(store.hasUnsavedChanges());
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  EXPECT_TRUE(store.Save());
  SettingsStore again(file);
  EXPECT_FALSE(again.HasKey("laps"));
  EXPECT_EQ(again.GetString("track"), "dunes");
}

TEST(SettingsStoreTest, KilledProcessLeavesExactlyTheSavedValues) {
  test::ScratchDir dir;
  const auto file = dir / "prefs.sqlite";
  // Forks before a connection is opened, because an SQLite connection must not be carried into a
  // child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SettingsStore store(file);
    store.SetInt("coins", 120);
    store.SetString("car", "buggy");
    store.SetFloat("volume", 0.8f);
    if (!store.Save()) _exit(1);
    // An overwrite, a new key and a delete, all after the save; none of them may show up in the
    // file.
    store.SetInt("coins", 999999);
    store.SetString("unsaved", "lost");
    store.DeleteKey("car");
    // SIGKILL cannot be caught, so no destructor or exit handler gets a chance to save or tidy up.
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  SettingsStore store(file);
  EXPECT_FALSE(store.movedAside().has_value());
  const auto e = store.entries();
  // Exactly the three saved entries: car is back despite the later delete, and "unsaved" was never
  // stored.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(store.GetString("car"), "buggy");
  EXPECT_EQ(store.GetInt("coins"), 120);
  EXPECT_EQ(store.GetFloat("volume"), 0.8f);
}

TEST(SettingsStoreTest, MemoryOnlyStoreSavesTrivially) {
  SettingsStore store;
  store.SetInt("k", 1);
  EXPECT_TRUE(store.hasUnsavedChanges());
  // Without a file there is nothing that could fail, but Save still clears the unsaved mark and
  // keeps the values readable.
  EXPECT_TRUE(store.Save());
  EXPECT_FALSE(store.hasUnsavedChanges());
  EXPECT_EQ(store.GetInt("k"), 1);
}

}  // namespace
}  // namespace engine
