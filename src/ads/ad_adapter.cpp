/*
 * Translates ad settings between JSON and Placements, and keeps a show's callback until the
 * matching SDK event arrives. The base show methods only store the callback in its slot. The
 * closed and watched methods take it out under the same lock and pass it to ThreadSaveExecutor, so
 * whichever side runs first, a callback is taken at most once. An adapter that overrides a show
 * has to pass its callback to the base version, or the later event finds an empty slot.
 */
#include "ads/ad_adapter.h"

#include <cstdlib>
#include <utility>

#include "diagnostics/thread_save_executor.h"
#include "platform/content/reflect.h"
#include "platform/core/device.h"

namespace {

// The index of a name is the enum's number, so the order must follow BannerSize: "Leaderboard" at
// index 2 is BannerSize::Leaderboard. Reading casts the index and writing uses the value as an
// index.
const std::vector<std::string> kBannerSizes = {"Banner", "IABBanner", "Leaderboard", "MediumRectangle",
                                               "Adaptive"};
const std::vector<std::string> kBannerPositions = {"TopLeft",    "TopCenter",    "TopRight",
                                                   "CenterLeft", "Center",       "CenterRight",
                                                   "BottomLeft", "BottomCenter", "BottomRight"};

// An enumeration value by its name or its number.
template <class E>
void readEnum(const engine::json& j, E& v, const std::vector<std::string>& names, engine::LoadContext& ctx) {
  // Names match exactly, including case. A string that matches nothing ends in fail, which does
  // not return, so the integer read below sees only other kinds of JSON.
  if (j.is_string()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == j.get<std::string>()) {
        v = static_cast<E>(i);
        return;
      }
    ctx.fail("unknown value \"" + j.get<std::string>() + "\"");
  }
  // The bounds are the first and last table index, 0 to 4 for sizes and 0 to 8 for positions, so
  // the cast depends on the tables being complete.
  v = static_cast<E>(engine::detail::readInteger(j, 0, static_cast<int64_t>(names.size()) - 1, ctx));
}

// Names the record's own field in every problem found while reading it.
class NestedField final : public engine::LoadContext {
 public:
  // Keeps a reference to the outer context, so it must not outlive it; the reader below makes one
  // on the stack for each matched field.
  NestedField(engine::LoadContext& outer, std::string name) : outer_(outer), name_(std::move(name)) {}
  void deferReference(const engine::json& ref, std::function<void(engine::Object*)> apply) override {
    outer_.deferReference(ref, std::move(apply));
  }
  engine::MaterialRef material(const std::string& name) override { return outer_.material(name); }
  engine::Prefab prefab(const std::string& path) override { return outer_.prefab(path); }
  engine::AudioClipRef clip(const std::string& name) override { return outer_.clip(name); }
  engine::SpriteRef sprite(const std::string& name) override { return outer_.sprite(name); }
  [[noreturn]] void fail(const std::string& problem) override {
    // A bad size then reads, for example, as: bannerSize: unknown value "Huge".
    outer_.fail(name_ + ": " + problem);
    std::abort();  // the outer context throws; never reached
  }

 private:
  engine::LoadContext& outer_;
  std::string name_;
};

}  // namespace

namespace engine {

// {"bannerId": "...", "loadBanner": true, ...}: the fields by name, any of them left out keeps its default.
template <>
struct FieldCodec<Placements> {
  static constexpr const char* kind = "placements {field: value, ...}";

  // The one list of JSON names, shared by read and write so that both directions agree. A new
  // member of Placements must be added here, or it is not saved and its key is rejected as
  // unknown. The callback is generic because the members differ in type.
  template <class Fn>
  static void eachField(Placements& p, Fn&& fn) {
    fn("loadAppOpenAd", p.loadAppOpenAd);
    fn("appOpenAdId", p.appOpenAdId);
    fn("loadBanner", p.loadBanner);
    fn("bannerSize", p.bannerSize);
    fn("bannerAdPosition", p.bannerAdPosition);
    fn("bannerId", p.bannerId);
    fn("loadMRecBanner", p.loadMRecBanner);
    fn("MRecAdPosition", p.MRecAdPosition);
    fn("mRecBannerId", p.mRecBannerId);
    fn("loadInterstitial", p.loadInterstitial);
    fn("interstitialId", p.interstitialId);
    fn("loadInterstitialMed", p.loadInterstitialMed);
    fn("interstitialIdMed", p.interstitialIdMed);
    fn("loadInterstitialAllPrices", p.loadInterstitialAllPrices);
    fn("interstitialIdAllPrices", p.interstitialIdAllPrices);
    fn("loadRewardedVideo", p.loadRewardedVideo);
    fn("rewardedVideoId", p.rewardedVideoId);
  }

  static void read(const json& j, Placements& p, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected placements {field: value, ...}, found " + detail::kindOfJson(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      // Tested before the list, which leaves this constant out; otherwise the message would only
      // call it an unknown field.
      if (it.key() == "MRecSize") ctx.fail("\"MRecSize\" is always MediumRectangle and cannot be set");
      bool known = false;
      eachField(p, [&](const char* name, auto& member) {
        // Leaves the lambda only; the walk goes on through the remaining names, which are all
        // different.
        if (it.key() != name) return;
        known = true;
        NestedField field(ctx, name);
        using M = std::remove_reference_t<decltype(member)>;
        // Chosen at compile time, since each branch compiles only for its own member type. The
        // enums go through their name tables, bools and strings through their own codecs.
        if constexpr (std::is_same_v<M, BannerSize>)
          readEnum(it.value(), member, kBannerSizes, field);
        else if constexpr (std::is_same_v<M, BannerAdPosition>)
          readEnum(it.value(), member, kBannerPositions, field);
        else
          FieldCodec<M>::read(it.value(), member, field);
      });
      if (!known) ctx.fail("unknown placements field \"" + it.key() + "\"");
    }
  }

  static json write(const Placements& p, SaveContext& s) {
    json out = json::object();
    // The cast lets the list above, which takes a mutable object for reading, serve here too; this
    // lambda must not change a member.
    eachField(const_cast<Placements&>(p), [&](const char* name, auto& member) {
      using M = std::remove_reference_t<decltype(member)>;
      // Enums are written by name, though reading also accepts numbers. The value is used as an
      // index without a range check.
      if constexpr (std::is_same_v<M, BannerSize>)
        out[name] = kBannerSizes[static_cast<size_t>(member)];
      else if constexpr (std::is_same_v<M, BannerAdPosition>)
        out[name] = kBannerPositions[static_cast<size_t>(member)];
      else
        out[name] = FieldCodec<M>::write(member, s);
    });
    return out;
  }
};

}  // namespace engine

BARRICADE_COMPONENT(AdAdapter) {
  t.field("AndroidKey", &AdAdapter::AndroidKey);
  t.field("AndroidPlacements", &AdAdapter::AndroidPlacements);
  t.field("IOSKey", &AdAdapter::IOSKey);
  t.field("IOSPlacements", &AdAdapter::IOSPlacements);
}

// White space inside the id stays. For " ca 1 \n" the first kept index is 1 and the last is 4, so
// 4 - 1 + 1 = 4 characters remain: "ca 1".
std::string TrimmedId(const std::string& id) {
  const char* blanks = " \t\n\r\f\v";
  size_t first = id.find_first_not_of(blanks);
  // An empty or all-blank id gives an empty string; substr would throw if started at npos.
  if (first == std::string::npos) return {};
  return id.substr(first, id.find_last_not_of(blanks) - first + 1);
}

// The destructor is pure, which keeps the class abstract, but derived destructors still call it
// and so it needs a body.
AdAdapter::~AdAdapter() = default;

const std::string& AdAdapter::Key() const {
  return engine::Application::platform() == engine::RuntimePlatform::IPhone ? IOSKey : AndroidKey;
}

const Placements& AdAdapter::Placements() const {
  return engine::Application::platform() == engine::RuntimePlatform::IPhone ? IOSPlacements
                                                                            : AndroidPlacements;
}

// A callback still waiting from an earlier show is replaced and will not run.
void AdAdapter::ShowAppOpenAd(AdClosed callback) {
  std::lock_guard<std::mutex> g(pendingLock_);
  onAppOpenAdClosed = std::move(callback);
}

// The three interstitial variants share one pending close callback.
void AdAdapter::ShowInterstitialMed(AdClosed interstitialClosed) {
  // The qualified name bypasses virtual dispatch, so only the callback is stored. An unqualified
  // call would run a derived adapter's own ShowInterstitial.
  AdAdapter::ShowInterstitial(std::move(interstitialClosed));
}

void AdAdapter::ShowInterstitialAllPrices(AdClosed interstitialClosed) {
  AdAdapter::ShowInterstitial(std::move(interstitialClosed));
}

void AdAdapter::ShowInterstitial(AdClosed interstitialClosed) {
  std::lock_guard<std::mutex> g(pendingLock_);
  onInterstitialClosed = std::move(interstitialClosed);
}

void AdAdapter::ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed) {
  std::lock_guard<std::mutex> g(pendingLock_);
  onRewardedVideoClosed = std::move(rewardedVideoClosed);
}

void AdAdapter::AppOpenAdClosed() {
  AdClosed callback;
  {
    std::lock_guard<std::mutex> g(pendingLock_);
    // Exchange leaves the slot definitely empty, which a plain move from a std::function does not
    // promise.
    callback = std::exchange(onAppOpenAdClosed, nullptr);
  }
  // Handed over after the lock is released, so the executor is not entered with the slots locked.
  if (callback) ThreadSaveExecutor::Execute(this, std::move(callback));
}

void AdAdapter::InterstitialClosed() {
  AdClosed callback;
  {
    std::lock_guard<std::mutex> g(pendingLock_);
    callback = std::exchange(onInterstitialClosed, nullptr);
  }
  if (callback) ThreadSaveExecutor::Execute(this, std::move(callback));
}

void AdAdapter::RewardedVideoWatched(const std::string& reward, float amount) {
  RewardedVideoClosed callback;
  {
    std::lock_guard<std::mutex> g(pendingLock_);
    callback = std::exchange(onRewardedVideoClosed, nullptr);
  }
  if (!callback) return;
  // The reward text is captured by copy because the caller's reference may be gone when the lambda
  // runs. The provider name is also read now, on the event's thread.
  ThreadSaveExecutor::Execute(this, [callback = std::move(callback), provider = ProviderName(), reward,
                                     amount] { callback(provider, reward, amount); });
}
