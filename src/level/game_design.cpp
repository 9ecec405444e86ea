#include "level/game_design.h"

#include "platform/content/reflect.h"

namespace {
engine::Ref<Game_Design> instance;
}

Game_Design* Game_Design::Instance() {
  if (!instance) instance = engine::FindObjectOfType<Game_Design>(true);
  return instance.get();
}

void Game_Design::Awake() {}
void Game_Design::Start() {
  HideGameOverText("");
}
void Game_Design::Update() {}
void Game_Design::OnDestroy() {}

void Game_Design::GamePlayDesign(engine::GameObject*) {}

void Game_Design::ShowGameOverText(const std::string& text) {
  if (engine::Text* t = GameOver_Text.get()) {
    t->gameObject()->SetActive(true);
    t->text = text;
  }
}

void Game_Design::HideGameOverText(const std::string& text) {
  if (engine::Text* t = GameOver_Text.get()) {
    t->gameObject()->SetActive(false);
    t->text = text;
  }
}

void Game_Design::HideHelp() {
  if (engine::GameObject* h = helpPanel.get(); h && h->activeSelf()) h->SetActive(false);
}

void Game_Design::ExplosionSound() {
  if (engine::AudioSource* a = ads.get()) a->PlayOneShot(Car_Explosion);
}

void Game_Design::ClickTick() {
  if (engine::AudioSource* a = ads.get()) a->PlayOneShot(click);
}

void Game_Design::GameFailedLogic() {}
void Game_Design::WinConditionWait() {}
void Game_Design::GameWinLogic() {
  WinConditionWait();
}
void Game_Design::BuyRewarded(enumRewardType) {}
void Game_Design::Skip() {}

BARRICADE_COMPONENT(Game_Design) {
  t.field("Level_number", &Game_Design::Level_number);
  t.field("Player_Car", &Game_Design::Player_Car);
  t.field("CurrentLevel", &Game_Design::CurrentLevel);
  t.field("levelReference", &Game_Design::levelReference);
  t.field("GamePlaypanel", &Game_Design::GamePlaypanel);
  t.field("Pausepanel", &Game_Design::Pausepanel);
  t.field("Setting_Panel", &Game_Design::Setting_Panel);
  t.field("Failedpanel", &Game_Design::Failedpanel);
  t.field("Winpanel", &Game_Design::Winpanel);
  t.field("Level_No", &Game_Design::Level_No);
  t.field("GameOver_Text", &Game_Design::GameOver_Text);
  t.field("ads", &Game_Design::ads);
  t.field("click", &Game_Design::click);
  t.field("Car_Explosion", &Game_Design::Car_Explosion);
  t.field("Pause_Str", &Game_Design::Pause_Str);
  t.field("close", &Game_Design::close);
  t.field("Resume_Str", &Game_Design::Resume_Str);
  t.field("helpPanel", &Game_Design::helpPanel);
  t.field("preAdPanel", &Game_Design::preAdPanel);
  t.field("Floor", &Game_Design::Floor);
  t.field("levelFailedText", &Game_Design::levelFailedText);
  t.field("startTime", &Game_Design::startTime);
  t.field("timerText", &Game_Design::timerText);
  t.field("nonRevive", &Game_Design::nonRevive);
  t.field("revive", &Game_Design::revive);
  t.field("noThanks", &Game_Design::noThanks);
  t.field("LevelCompleteCoins", &Game_Design::LevelCompleteCoins);
  t.field("LeveCompleteDoubleCoinsBtn", &Game_Design::LeveCompleteDoubleCoinsBtn);
  t.field("repeatLevel", &Game_Design::repeatLevel);
  t.method("GamePlayDesign", &Game_Design::GamePlayDesign);
}
