#pragma once
// An on-screen panel that can clear the in-game log; its button is bound to ClearLog.
#include "platform/ui/ui.h"

class LogWindow : public engine::Component {
 public:
  engine::Ref<engine::Text> logText;
  void ClearLog();
};
