#pragma once
// A text label that mirrors every developer-log line, coloured by severity, whoever wrote it.
#include "platform/services/log.h"
#include "platform/ui/ui.h"

class StatusText : public engine::Text {
 public:
  void Awake() override;
  void OnDestroy() override;
  // Called on whichever thread logged; touches only the handle and hands the line to the main thread.
  static void OnLogMessageReceivedThreaded(engine::Ref<StatusText> label, const std::string& logString,
                                           const std::string& stackTrace, engine::LogType type);
  static const char* colorFor(engine::LogType type);

 private:
  int subscription_ = 0;
};
