/*
 * Blanks the label, if set, as well as SimpleLogger's buffer, because clearing the buffer calls no
 * update callback.
 */
#include "diagnostics/log_window.h"

#include "diagnostics/simple_logger.h"
#include "platform/content/reflect.h"

BARRICADE_COMPONENT(LogWindow) {
  t.field("logText", &LogWindow::logText);
  t.method("ClearLog", &LogWindow::ClearLog);
}

void LogWindow::ClearLog() {
  if (logText) logText->text = "";
  SimpleLogger::ClearLogs();
}
