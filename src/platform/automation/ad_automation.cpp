// Script commands for the adverts the SDK stand-ins show: close, skip or click the full-screen one, check
// which one is up (`dump ads` reports what every network has loaded, shown and pending).
#include "platform/automation/automation.h"
#include "platform/runtime/runtime.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/consent_sdk.h"

namespace engine {

namespace {

// Turns a missing advert screen into a failure of the script line, so the commands below can use
// the result without a null test.
sdk::AdScreen& screenOf(ScriptContext& ctx) {
  sdk::AdScreen* screen = sdk::AdScreen::of(ctx.runtime().engine());
  if (!screen) throw ScriptFailure("this run shows no adverts");
  return *screen;
}

sdk::AdScreen& showing(ScriptContext& ctx) {
  sdk::AdScreen& screen = screenOf(ctx);
  if (!screen.showing()) throw ScriptFailure("no advert is shown");
  return screen;
}

// Runs while the script is parsed, with the argument count already held to one. The accepted names
// come from formatName, asked for the values 0 to kAdFormats - 1, so a format added within that
// range is accepted here at once; the list in the message is written by hand and has to be kept in
// step. "none" is tested apart, as it is no format.
std::string checkFormat(const std::vector<std::string>& a) {
  if (a[0] == "none") return "";
  for (int f = 0; f < sdk::kAdFormats; ++f)
    if (sdk::formatName(static_cast<sdk::AdFormat>(f)) == a[0]) return "";
  return "unknown advert format \"" + a[0] + "\" (appopen, interstitial, rewarded or none)";
}

void addAdCommands() {
  Automation::add({"app-state", "app-state background|foreground", 1, 1,
                   [](const std::vector<std::string>& a) -> std::string {
                     return a[0] == "background" || a[0] == "foreground"
                                ? ""
                                : "app-state takes background or foreground";
                   },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     auto* admob = ctx.runtime().engine().service<sdk::AdmobSdk>();
                     if (!admob) throw ScriptFailure("this run has no AdMob SDK");
                     // The check lets only two words through, so anything but "foreground" means
                     // background here.
                     admob->notifyAppState(l.args[0] == "foreground");
                     // One frame runs before the next script line, so code that works per frame
                     // has had a turn by then.
                     ctx.frames(1);
                   }});
  Automation::add({"ad-close", "ad-close", 0, 0, nullptr, [](ScriptContext& ctx, const ScriptLine&) {
                     showing(ctx).close();
                     ctx.frames(1);
                   }});
  Automation::add({"ad-skip", "ad-skip", 0, 0, nullptr, [](ScriptContext& ctx, const ScriptLine&) {
                     showing(ctx).skip();
                     ctx.frames(1);
                   }});
  Automation::add({"ad-click", "ad-click", 0, 0, nullptr, [](ScriptContext& ctx, const ScriptLine&) {
                     showing(ctx).click();
                     ctx.frames(1);
                   }});
  Automation::add(
      {"expect-ad", "expect-ad FORMAT|none", 1, 1, checkFormat, [](ScriptContext& ctx, const ScriptLine& l) {
         // Asks the screen directly and not through showing(), because an empty screen is a valid
         // answer here. With a rewarded advert up, `expect-ad none` compares "rewarded" with
         // "none" and fails with the network's name in the message.
         const sdk::AdScreen::FullScreen* ad = screenOf(ctx).current();
         std::string shown = ad ? std::string(sdk::formatName(ad->format)) : "none";
         if (shown != l.args[0])
           throw ScriptFailure(ad ? "the advert shown is " + std::string(sdk::networkName(ad->network)) +
                                        " " + shown
                                  : std::string("no advert is shown"));
       }});
  // Answers the consent form the way the player would.
  Automation::add({"consent", "consent accept|deny", 1, 1,
                   [](const std::vector<std::string>& a) {
                     return a[0] == "accept" || a[0] == "deny"
                                ? std::string()
                                : "unknown consent answer \"" + a[0] + "\" (accept or deny)";
                   },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     sdk::ConsentSdk* consent = ctx.runtime().engine().service<sdk::ConsentSdk>();
                     if (!consent) throw ScriptFailure("this run has no consent SDK");
                     // An answer given before the form is up fails the script instead of passing
                     // unnoticed.
                     if (!consent->formShowing()) throw ScriptFailure("no consent form is shown");
                     if (l.args[0] == "accept")
                       consent->accept();
                     else
                       consent->deny();
                     ctx.frames(1);
                   }});
}

// Registers the commands during static initialisation. The table they go into is created at its
// first use, so it does not matter which source file is initialised first.
const bool adCommandsAdded = (addAdCommands(), true);

}  // namespace

}  // namespace engine
