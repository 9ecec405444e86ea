#pragma once
// The five-day check-in calendar: once a day the next day's reward can be claimed (coins growing by day, a
// locked car or coins on day 5), doubled by a rewarded advert; a missed day restarts the streak. The state is
// one stored text, "Day:Month:Year,Hour:Minute:Second,Days".
#include <optional>
#include <string>

#include "platform/core/game_object.h"

struct DateTimeInfo {
  int m_Day = 0;
  int m_Month = 0;
  int m_Year = 0;
  int m_Hour = 0;
  int m_Mins = 0;
  int m_Secs = 0;
  int m_ConsectiveDays = 0;

  bool operator==(const DateTimeInfo&) const = default;
};

class DailyRewardManager : public engine::Component {
 public:
  // The calendar of the loaded scene, looked up on first use and again once the cached one is gone.
  static DailyRewardManager* Instance();

  std::string m_DailyRewardPlayerPrefName = "dailyrewards";
  std::string g_DailyRewardDateTime;
  DateTimeInfo g_LastRewardDateTime;
  bool m_CanGetDailyReaward = false;
  engine::Ref<engine::GameObject> m_DailyRewardDialog;
  engine::Ref<engine::GameObject> m_ClaimBtns;
  bool Isinitialized = false;
  bool isShownOnce = false;
  float timerforOneSec = 0;

  void Start() override;
  void Update() override;

  void OnBtnGetYourDailyRewardClick(bool IsDouble);
  void ResetDailyRewardtoStart();
  // The first car after car 0 whose stored lock value is exactly 1, or -1.
  int CheckIfAnyUnlockedCarAvailable();
  void ButtonActiveDeactive(engine::GameObject* btn, bool IsActive);

  // The stored text of a calendar, and back. Parse refuses a text that lacks one of the three parts or one
  // of the first six numbers; a number that is there but is not a whole int ("x", "12abc", "1.5", one
  // beyond the int range) reads as 0. Extra parts and numbers are ignored; values are not range checked.
  static std::string Format(const DateTimeInfo& info);
  static std::optional<DateTimeInfo> Parse(const std::string& text);

 private:
  // Runs every frame from one second after the start: locks the claimed days, opens the calendar once when a
  // claim is due, and restarts a streak whose next day has passed.
  void CheckDailyReward();
  void SaveCalendar();
  // The calendar panel as the menu shows it.
  engine::GameObject* Panel() const;
};
