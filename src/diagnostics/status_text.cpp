/*
 * Turns log messages into coloured rich text on a label. Awake subscribes to the log and OnDestroy
 * unsubscribes with the id kept from it. In between, each message is posted to the main thread,
 * where it is wrapped in its colour and appended to the label's text.
 */
#include "diagnostics/status_text.h"

#include "platform/content/reflect.h"
#include "platform/core/main_thread.h"
#include "platform/services/log.h"

BARRICADE_COMPONENT_DERIVED(StatusText, engine::Text) {}

void StatusText::Awake() {
  engine::Text::Awake();
  richText = true;
  text = "";
  engine::Ref<StatusText> self(this);
  subscription_ = engine::Log::subscribe(
      [self](const std::string& message, const std::string& stackTrace, engine::LogType type) {
        OnLogMessageReceivedThreaded(self, message, stackTrace, type);
      });
}

void StatusText::OnDestroy() {
  engine::Text::OnDestroy();
  engine::Log::unsubscribe(subscription_);
}

void StatusText::OnLogMessageReceivedThreaded(engine::Ref<StatusText> self, const std::string& logString,
                                              const std::string& /*stackTrace*/, engine::LogType type) {
  engine::MainThread::post([self, logString, type] {
    // The label can be destroyed between the post and its run, so the handle is tested here,
    // before the text is touched.
    if (!self) return;
    self->text = self->text + "<color=" + colorFor(type) + ">" + logString + "</color>\n\r";
  });
}

const char* StatusText::colorFor(engine::LogType type) {
  switch (type) {
    case engine::LogType::Error:
    case engine::LogType::Exception:
      return "red";
    case engine::LogType::Warning:
      return "yellow";
    case engine::LogType::Assert:
    case engine::LogType::Log:
    default:
      return "white";
  }
}
