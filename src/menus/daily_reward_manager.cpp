/*
 * Keeps a daily streak as the last claim's date, a time of day and a day count, and decides each
 * tick whether the next claim is open. Start loads the stored text or begins a calendar at the
 * current time; Update then drives CheckDailyReward, which locks buttons, opens the panel or
 * resets the streak. A claim needs m_CanGetDailyReaward, raised by that check and cleared by the
 * claim or a reset. Changes to g_LastRewardDateTime have to be followed by SaveCalendar, which
 * writes the whole text again.
 */
#include "menus/daily_reward_manager.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "analytics/firebase_setup.h"
#include "menus/main_menu.h"
#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "state/static_variables.h"

using SV = Static_Variables;

namespace {

engine::Ref<DailyRewardManager> instance;

constexpr int kLastDay = 5;

// The engine's store; a run without one keeps the calendar in memory for the life of the process.
engine::SettingsStore& store() {
  engine::Engine* e = engine::Engine::current();
  if (e && e->settings()) return *e->settings();
  static engine::SettingsStore memoryOnly;
  return memoryOnly;
}

// Empty pieces are kept: "1::3" gives "1", "" and "3", and an empty text gives one empty piece.
// The pieces are views into `text`, so its characters must outlive them.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t cut = text.find(at);
    parts.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    text.remove_prefix(cut + 1);
  }
}

// A whole number: optional blanks around an optional sign and decimal digits that fit an int. Anything else
// ("", "x", "12abc", "1.5", a number beyond the int range) reads as 0.
int lenientInt(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // from_chars takes a minus sign but no plus, so the plus is dropped by hand, and only before a
  // digit: "+5" reads as 5, while "+-5" still fails and reads as 0.
  if (s.size() > 1 && s.front() == '+' && s[1] >= '0' && s[1] <= '9') s.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Stopping before the end counts as failure too, or "12abc" would read as 12.
  if (error != std::errc{} || end != s.data() + s.size()) return 0;
  return value;
}

// The day count stays 0. As the start date counts like a claim date, the first reward opens on the
// next day, from this same time of day.
DateTimeInfo calendarStartingAt(const engine::DateTime& now) {
  DateTimeInfo info;
  info.m_Day = now.day;
  info.m_Month = now.month;
  info.m_Year = now.year;
  info.m_Hour = now.hour;
  info.m_Mins = now.minute;
  info.m_Secs = now.second;
  return info;
}

}  // namespace

DailyRewardManager* DailyRewardManager::Instance() {
  if (!instance) instance = engine::FindObjectOfType<DailyRewardManager>(true);
  return instance.get();
}

// ---- the stored text ----

std::string DailyRewardManager::Format(const DateTimeInfo& info) {
  using std::to_string;
  // Numbers are not padded: 5 March 2024, 14:07:09 with two days claimed becomes
  // "5:3:2024,14:7:9,2".
  return to_string(info.m_Day) + ":" + to_string(info.m_Month) + ":" + to_string(info.m_Year) + "," +
         to_string(info.m_Hour) + ":" + to_string(info.m_Mins) + ":" + to_string(info.m_Secs) + "," +
         to_string(info.m_ConsectiveDays);
}

std::optional<DateTimeInfo> DailyRewardManager::Parse(const std::string& text) {
  const std::vector<std::string_view> parts = split(text, ',');
  if (parts.size() < 3) return std::nullopt;
  const std::vector<std::string_view> date = split(parts[0], ':');
  const std::vector<std::string_view> time = split(parts[1], ':');
  if (date.size() < 3 || time.size() < 3) return std::nullopt;
  DateTimeInfo info;
  info.m_Day = lenientInt(date[0]);
  info.m_Month = lenientInt(date[1]);
  info.m_Year = lenientInt(date[2]);
  info.m_Hour = lenientInt(time[0]);
  info.m_Mins = lenientInt(time[1]);
  info.m_Secs = lenientInt(time[2]);
  info.m_ConsectiveDays = lenientInt(parts[2]);
  return info;
}

void DailyRewardManager::SaveCalendar() {
  g_DailyRewardDateTime = Format(g_LastRewardDateTime);
  // Saved at once (with the claim's reward when inside its batch).
  Static_Variables::SaveBatch saved;
  store().SetString(m_DailyRewardPlayerPrefName, g_DailyRewardDateTime);
}

// ---- reading the calendar and the frame tick ----

void DailyRewardManager::Start() {
  engine::SettingsStore& s = store();
  std::optional<DateTimeInfo> stored;
  if (s.HasKey(m_DailyRewardPlayerPrefName)) {
    g_DailyRewardDateTime = s.GetString(m_DailyRewardPlayerPrefName);
    stored = Parse(g_DailyRewardDateTime);
    if (!stored)
      engine::Log::error("DailyRewardManager: the stored calendar \"" + g_DailyRewardDateTime +
                         "\" is not \"day:month:year,hour:minute:second,days\"; a new calendar starts now");
  }
  if (stored) {
    g_LastRewardDateTime = *stored;
    // A reference, so the reset below changes the calendar itself before SaveCalendar writes it.
    int& days = g_LastRewardDateTime.m_ConsectiveDays;
    if (days < 0 || days > kLastDay) {
      // The date and time of day stay, so a claim that is due now stays due; only the streak restarts.
      engine::Log::error("DailyRewardManager: the stored calendar \"" + g_DailyRewardDateTime + "\" counts " +
                         std::to_string(days) + " days, outside 0.." + std::to_string(kLastDay) +
                         "; the streak restarts at 0");
      days = 0;
      SaveCalendar();
    }
  } else {
    g_LastRewardDateTime = calendarStartingAt(SV::Now());
    SaveCalendar();
  }
  // Set last, as Update does nothing until the calendar has been read.
  Isinitialized = true;
}

void DailyRewardManager::Update() {
  if (!Isinitialized) return;
  // The timer is not set back, so this stays true once the first second has passed.
  if (timerforOneSec > 1) CheckDailyReward();
  timerforOneSec += engine::Time::deltaTime();
}

// The menu's panel comes first; the dialog stands in when there is no menu or its reference is
// empty. The result may be null, which CheckDailyReward allows for.
engine::GameObject* DailyRewardManager::Panel() const {
  if (Main_Menu* menu = Main_Menu::Instance())
    if (engine::GameObject* panel = menu->Daily_Reward.get()) return panel;
  return m_DailyRewardDialog.get();
}

void DailyRewardManager::CheckDailyReward() {
  const engine::DateTime now = SV::Now();
  DateTimeInfo& last = g_LastRewardDateTime;
  engine::GameObject* panel = Panel();
  // Asked anew at each use, because ShowDailyRewardPanel below may open the panel within this same
  // tick.
  const auto panelShown = [panel] { return panel && panel->activeSelf(); };
  const auto claimable = [&](bool on) {
    if (panelShown()) ButtonActiveDeactive(m_ClaimBtns.get(), on);
  };

  bool due = false;
  // Days below the count are already claimed, the day equal to it is the one that may be due, and
  // later ones are closed. With a count of 2, days 0 and 1 are locked and day 2 is judged by the
  // clock.
  for (int i = 0; i <= kLastDay && !due; ++i) {
    // Read again in each round: a reset further down sets the count to 0, so the remaining days
    // then fall under "later" and stay closed.
    const int c = last.m_ConsectiveDays;
    if (i < c) {
      engine::GameObject* days = m_DailyRewardDialog && m_DailyRewardDialog->transform().childCount() > 0
                                     ? m_DailyRewardDialog->transform().GetChild(0)->gameObject()
                                     : nullptr;
      if (panelShown() && days && i < days->transform().childCount())
        if (auto* b = days->transform().GetChild(i)->gameObject()->GetComponent<engine::Button>())
          b->interactable = false;
      continue;
    }
    if (i > c) {
      claimable(false);
      continue;
    }
    // Compares hour, then minute, then second, so 9:30:00 is past 9:05:50 although its seconds are
    // lower.
    const bool timeReached =
        std::tie(now.hour, now.minute, now.second) >= std::tie(last.m_Hour, last.m_Mins, last.m_Secs);
    // Wide, as the stored day may be any int.
    const bool twoDaysOn = int64_t{now.day} >= int64_t{last.m_Day} + 2;
    const bool sameMonth = now.month == last.m_Month;
    // The order of these branches matters. Take a last claim on 10 May with time 12:00: 11 May at
    // 09:00 is too early, 11 May at 12:00 is due, 12 May at 09:00 is still due, and 12 May at
    // 12:00 resets the streak.
    if (!timeReached && !twoDaysOn) {
      claimable(false);
    } else if (now.day == last.m_Day && now.month == last.m_Month && now.year == last.m_Year) {
      claimable(false);
    } else if (sameMonth && twoDaysOn && timeReached) {
      ResetDailyRewardtoStart();
    } else if (sameMonth || now.day < 2 || !timeReached) {
      // Also covers the turn of a month, where day numbers start again: after 31 May, 1 June is
      // due once the time is reached, while 2 June at that time falls through to the reset.
      due = true;
    } else {
      ResetDailyRewardtoStart();
    }
  }
  if (!due) return;
  // The panel opens, and the right to claim is given, only the first time. Later ticks do not
  // raise the flag again after a claim has cleared it.
  if (!isShownOnce) {
    m_CanGetDailyReaward = true;
    if (Main_Menu* menu = Main_Menu::Instance()) menu->ShowDailyRewardPanel();
    isShownOnce = true;
  }
  claimable(true);
}

// ---- claims ----

void DailyRewardManager::ResetDailyRewardtoStart() {
  g_LastRewardDateTime = calendarStartingAt(SV::Now());
  SaveCalendar();
  m_CanGetDailyReaward = false;
}

// Despite the name, this looks for a car that is still locked. A car with no stored value counts
// as locked through the default of 1; without a menu there are no cars to look at and the result
// is -1.
int DailyRewardManager::CheckIfAnyUnlockedCarAvailable() {
  Main_Menu* menu = Main_Menu::Instance();
  const int cars = menu ? static_cast<int>(menu->Car_Array.size()) : 0;
  for (int i = 1; i < cars; ++i)
    if (store().GetInt(SV::str_CarLocked + std::to_string(i), 1) == 1) return i;
  return -1;
}

void DailyRewardManager::OnBtnGetYourDailyRewardClick(bool IsDouble) {
  if (!m_CanGetDailyReaward) return;
  const engine::DateTime now = SV::Now();
  DateTimeInfo& last = g_LastRewardDateTime;
  Static_Variables::SaveBatch claimed;  // the calendar and its reward, or neither
  // Only the date moves; hour, minute and second stay those of the calendar's start. A streak
  // begun at 08:00 and claimed at 20:00 therefore opens again at 08:00 the next day, not at 20:00.
  last.m_Day = now.day;
  last.m_Month = now.month;
  last.m_Year = now.year;
  // The count runs from 0 to kLastDay and wraps: a claim at 4 gives 5, the next one gives 0. From
  // here on it includes the claim being made.
  last.m_ConsectiveDays = last.m_ConsectiveDays >= kLastDay ? 0 : last.m_ConsectiveDays + 1;
  SaveCalendar();
  m_CanGetDailyReaward = false;
  ButtonActiveDeactive(m_ClaimBtns.get(), false);

  Main_Menu* menu = Main_Menu::Instance();
  const int c = last.m_ConsectiveDays;
  const int times = IsDouble ? 2 : 1;
  int amount = 0;
  if (c == kLastDay) {
    // A car takes the place of the coins and is not affected by IsDouble. Only with no locked car
    // left does day 5 pay 500 coins, or 1000 when doubled.
    const int gift = CheckIfAnyUnlockedCarAvailable();
    if (gift >= 0) {
      if (menu) {
        menu->GiveCarOnDailyReward(gift);
        menu->UpdateCoinsInUI();
      }
      return;
    }
    amount = 500 * times;
  } else {
    // Day 1 pays 100 and day 3 pays 300, or 600 when doubled.
    amount = 100 * times * (c == 1 ? 1 : c);
  }
  SV::AddCoins(amount);
  claimed.end();
  // Analytics are sent once the batch has ended, with the amount after doubling.
  if (FirebaseSetup* fb = FirebaseSetup::Instance()) {
    if (IsDouble) {
      fb->DailyCheckInRewardedAdClickEvent(SV::GetTimeStamp(), amount);
      fb->AdRewardEvent(SV::dailyReward, SV::adFormat, SV::adSource, SV::adNetWork, amount,
                        SV::GetTimeStamp());
    } else {
      fb->DailyCheckInRewardClaimClickEvent(SV::GetTimeStamp(), amount);
    }
  }
  if (menu) menu->UpdateCoinsInUI();
}

// Reaches the object itself and its direct children, not deeper ones. A null object is ignored, so
// callers may pass an empty reference's get().
void DailyRewardManager::ButtonActiveDeactive(engine::GameObject* btn, bool IsActive) {
  if (!btn) return;
  if (auto* b = btn->GetComponent<engine::Button>()) b->interactable = IsActive;
  for (engine::Transform* child : btn->transform().children())
    if (auto* b = child->gameObject()->GetComponent<engine::Button>()) b->interactable = IsActive;
}

BARRICADE_COMPONENT(DailyRewardManager) {
  t.field("m_DailyRewardPlayerPrefName", &DailyRewardManager::m_DailyRewardPlayerPrefName);
  t.field("g_DailyRewardDateTime", &DailyRewardManager::g_DailyRewardDateTime);
  t.field("m_CanGetDailyReaward", &DailyRewardManager::m_CanGetDailyReaward);
  t.field("m_DailyRewardDialog", &DailyRewardManager::m_DailyRewardDialog);
  t.field("m_ClaimBtns", &DailyRewardManager::m_ClaimBtns);
  t.field("Isinitialized", &DailyRewardManager::Isinitialized);
  t.field("isShownOnce", &DailyRewardManager::isShownOnce);
  t.field("timerforOneSec", &DailyRewardManager::timerforOneSec);
  t.method("OnBtnGetYourDailyRewardClick", &DailyRewardManager::OnBtnGetYourDailyRewardClick);
}
