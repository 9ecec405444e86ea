/*
 * Draws small scenes into a hidden offscreen window and judges the renderer by the pixels read
 * back and by its draw call count. The fixture owns the world, the window and the renderer; its
 * helpers build cameras, meshes and canvas images, draw() runs one world frame, renders and copies
 * the picture, and at() reads one pixel of that copy. Sample positions are offsets from the screen
 * centre, so they depend on the frame size and on where each test puts its camera.
 */
#include "platform/desktop/frame_renderer.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <memory>

#include "platform/core/context.h"
#include "platform/core/device.h"
#include "platform/desktop/desktop_device.h"
#include "platform/desktop/gl_api.h"
#include "platform/desktop/window.h"
#include "platform/render/render_components.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using namespace engine::desktop;

namespace {

// The window, the renderer, the canvas reference resolution and the pixel buffer all share this
// size; the tests' pixel offsets and thresholds are tuned to it, so changing it moves the sampled
// points.
constexpr int kWidth = 320, kHeight = 180;

struct Pixel {
  int r, g, b;
};

class FrameRendererTest : public ::testing::Test {
 protected:
  // Where no OpenGL context can be made, the Window constructor throws and the skip returns from
  // here, so the test body does not run. The renderer is created only after the window, since it
  // draws with that window's context.
  void SetUp() override {
    WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.hidden = true;
    o.offscreen = true;
    try {
      window = std::make_unique<Window>(o);
    } catch (const std::exception& e) {
      GTEST_SKIP() << "no offscreen OpenGL context: " << e.what();
    }
    renderer = std::make_unique<FrameRenderer>(world.engine);
    renderer->setSize(kWidth, kHeight);
  }
  // Renderer first, while the window still exists. After a skipped SetUp both pointers are null
  // and resetting them does nothing.
  void TearDown() override {
    renderer.reset();
    window.reset();
  }

  // The unlit shader lets tests compare pixels with the colour given here without setting up a
  // light.
  engine::MaterialRef material(Color c) {
    auto m = std::make_shared<engine::Material>();
    m->shader = "unlit";
    m->SetColor("_Color", c);
    return m;
  }
  // Sits 10 m back and looks along +z, so something at z = 0 is 10 m away, where a metre covers
  // roughly 16 pixels. The black background makes a pixel with nothing drawn read near zero.
  GameObject* camera() {
    GameObject* g = world.engine.createObject("Main Camera");
    auto* c = g->AddComponent<engine::Camera>();
    c->backgroundColor = Color::black();
    g->transform().setPosition({0, 0, -10});
    return g;
  }
  // The kind serves as both object name and mesh name. The parent is set before the local
  // position, so the position given is relative to that parent.
  GameObject* mesh(const std::string& kind, engine::MaterialRef m, Vector3 at, GameObject* parent = nullptr) {
    GameObject* g = world.engine.createObject(kind);
    if (parent) g->transform().SetParent(&parent->transform(), false);
    g->transform().setLocalPosition(at);
    g->AddComponent<engine::MeshFilter>()->mesh = kind;
    g->AddComponent<engine::MeshRenderer>()->setSharedMaterial(std::move(m));
    return g;
  }
  GameObject* image(GameObject* parent, const std::string& name, Color c, Vector2 at, Vector2 size) {
    GameObject* g = world.engine.createObject(name);
    g->transform().SetParent(&parent->transform(), false);
    auto* rt = g->AddComponent<engine::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    g->AddComponent<engine::Image>()->color = c;
    return g;
  }
  // With the reference resolution equal to the frame, one canvas unit is one pixel, so image
  // positions and sizes can be used directly as sample offsets.
  GameObject* canvas() {
    GameObject* g = world.engine.createObject("Canvas");
    g->AddComponent<engine::Canvas>()->referenceResolution = {kWidth, kHeight};
    return g;
  }

  // The world frame comes first so that moves, pending destroys and time take effect before
  // rendering. The buffer is sized before glReadPixels writes into it: 320 * 180 * 4 = 230400
  // bytes.
  void draw() {
    world.frames(1);
    renderer->draw();
    pixels.assign(kWidth * kHeight * 4, 0);
    gl::glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  // Screen pixels, origin bottom-left.
  Pixel at(int x, int y) const {
    // Rows are stored bottom first with four bytes a pixel: at(160, 90) starts at byte (90 * 320 +
    // 160) * 4 = 115840. There is no range check, so x must stay within 0..319 and y within
    // 0..179.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }

  testing_support::TestWorld world;
  std::unique_ptr<Window> window;
  std::unique_ptr<FrameRenderer> renderer;
  std::vector<uint8_t> pixels;
};

TEST_F(FrameRendererTest, TheWorldIsLeftHandedWithYUpAndZIntoTheScreen) {
  camera();
  mesh("box", material(Color::red()), {3, 0, 0});
  mesh("box", material(Color::green()), {0, 2.5f, 0});
  GameObject* far = mesh("box", material(Color::blue()), {0, 0, 5});
  // Widened to 4 m so that the blue box, though further away, sticks out on both sides of the
  // white one and can be sampled there.
  far->transform().setLocalScale({4, 1, 1});
  mesh("box", material(Color::white()), {0, 0, 0});  // in front of the blue one
  draw();
  Pixel right = at(kWidth / 2 + 50, kHeight / 2), up = at(kWidth / 2, kHeight / 2 + 45);
  EXPECT_GT(right.r, 200);
  EXPECT_LT(right.g, 50);
  EXPECT_GT(up.g, 200);
  EXPECT_LT(up.r, 50);
  Pixel centre = at(kWidth / 2, kHeight / 2), side = at(kWidth / 2 - 15, kHeight / 2);
  EXPECT_GT(centre.r + centre.g + centre.b, 700);  // the near white box hides the far blue one
  EXPECT_GT(side.b, 200);                          // which shows beside it
}

TEST_F(FrameRendererTest, AStaticSubtreeIsDrawnOncePerMaterialAndLooksTheSame) {
  camera();
  auto red = material(Color::red()), blue = material(Color::blue());
  GameObject* props = world.engine.createObject("Props");
  for (int i = 0; i < 3; ++i) mesh("box", red, {-4.0f + 2.0f * i, -1.5f, 0}, props);
  GameObject* ball = mesh("sphere", red, {2, -1.5f, 0}, props);
  mesh("cylinder", blue, {4, 1, 0}, props);
  draw();
  std::vector<uint8_t> loose = pixels;
  int looseDraws = renderer->drawCalls();

  props->isStatic = true;
  draw();
  // The three boxes and the sphere share the red material and the cylinder has the blue one, hence
  // two draws for five meshes.
  EXPECT_EQ(renderer->drawCalls(), 2);
  EXPECT_LT(renderer->drawCalls(), looseDraws);
  // Counts colour bytes, not pixels, that differ by more than 8. Batching may shift a few edge
  // values, but fewer than 20 of the 230400 bytes.
  int differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += std::abs(pixels[i] - loose[i]) > 8;
  EXPECT_LT(differing, 20);

  // A member leaving the subtree is gone from the next frame's batch.
  EXPECT_GT(at(kWidth / 2 + 31, kHeight / 2 - 23).r, 200);
  engine::Destroy(ball);
  draw();
  Pixel where = at(kWidth / 2 + 31, kHeight / 2 - 23);
  EXPECT_LT(where.r, 30);
}

TEST_F(FrameRendererTest, AWideStaticSubtreeDrawsOnlyThePiecesInView) {
  GameObject* eye = camera();
  auto red = material(Color::red());
  GameObject* scenery = world.engine.createObject("Scenery");
  scenery->isStatic = true;
  mesh("box", red, {0, 0, 0}, scenery);
  mesh("box", red, {0, 0, -110}, scenery);  // behind the camera
  mesh("box", red, {80, 0, 0}, scenery);   // far off to the right
  draw();
  // Just the box at the origin is ahead of the camera; the other two are culled although all three
  // share a material and a static root.
  EXPECT_EQ(renderer->drawCalls(), 1);
  EXPECT_GT(at(kWidth / 2, kHeight / 2).r, 200);

  // Turned round, the piece that was behind is drawn, and only it.
  eye->transform().SetPositionAndRotation({0, 0, -100}, engine::Quaternion::Euler(0, 180, 0));
  draw();
  EXPECT_EQ(renderer->drawCalls(), 1);
  EXPECT_GT(at(kWidth / 2, kHeight / 2).r, 200);

  // From far back, two pieces are in view.
  eye->transform().SetPositionAndRotation({40, 0, -120}, engine::Quaternion::identity());
  // Seen from x = 40, z = -120, the boxes at x = 0 and x = 80 are 40 m to either side and 120 m
  // ahead. The one at z = -110 is also 40 m aside but only 10 m ahead, so it falls outside the
  // view.
  draw();
  EXPECT_EQ(renderer->drawCalls(), 2);
}

TEST_F(FrameRendererTest, CanvasesDrawInOrderWithTheirGroupsAlphaAndRotation) {
  GameObject* c = canvas();
  image(c, "back", Color::red(), {0, 0}, {200, 120});
  GameObject* front = image(c, "front", Color::blue(), {0, 0}, {100, 60});
  front->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
  GameObject* bar = image(c, "bar", Color::white(), {-110, 0}, {80, 8});
  bar->transform().setLocalEulerAngles({0, 0, 90});
  draw();
  // The front image reaches 50 pixels from the centre and the back one 100, so the sample at +80
  // sees red alone. At the centre, alpha 0.5 gives 255 * 0.5, about 128, in both red and blue.
  Pixel centre = at(kWidth / 2, kHeight / 2), edge = at(kWidth / 2 + 80, kHeight / 2);
  EXPECT_NEAR(centre.r, 128, 3);  // half blue over red
  EXPECT_NEAR(centre.b, 128, 3);
  EXPECT_GT(edge.r, 250);
  // Turned a quarter, the bar stands upright.
  EXPECT_GT(at(kWidth / 2 - 110, kHeight / 2 + 30).g, 250);
  // Unturned, the bar would cover x from -150 to -70 and this point would be white.
  EXPECT_LT(at(kWidth / 2 - 140, kHeight / 2).g, 10);
}

TEST_F(FrameRendererTest, AScreenshotIsAPngWithTheTopOfTheScreenFirst) {
  GameObject* c = canvas();
  GameObject* top = image(c, "top", Color::green(), {0, 0}, {0, 0});
  auto* rt = top->GetComponent<engine::RectTransform>();
  // Anchors from half height to the top with a zero size make the image fill the upper 90 rows,
  // leaving the lower half at the clear colour.
  rt->anchorMin = {0, 0.5f};
  rt->anchorMax = {1, 1};
  draw();
  auto file = world.dir.path() / "shots" / "frame.png";
  EXPECT_FALSE(writeScreenshot(file.string(), kWidth, kHeight));  // the folder is not invented
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
  EXPECT_FALSE(writeScreenshot("/dev/full", kWidth, kHeight));  // a full disk fails, not logged as written
  std::filesystem::create_directory(file.parent_path());
  ASSERT_TRUE(writeScreenshot(file.string(), kWidth, kHeight));
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load(file.c_str(), &w, &h, &n, 3);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  EXPECT_GT(png[1], 250);                             // first row: green
  EXPECT_LT(png[(kHeight - 1) * kWidth * 3 + 1], 5);  // last row: the black clear colour
  stbi_image_free(png);
}

TEST_F(FrameRendererTest, AVibrationShakesThePictureBrieflyAndIsLogged) {
  // The handset passes each vibration on to the renderer. It is a local that the engine context
  // points to, so the backends are reset before the test ends.
  DesktopHandset handset([this](float seconds, float amplitude) { renderer->shake(seconds, amplitude); });
  world.engine.context().setBackends({.device = &handset});
  GameObject* c = canvas();
  image(c, "dot", Color::white(), {0, 0}, {20, 20});
  draw();
  std::vector<uint8_t> still = pixels;
  // Cleared just before the vibration, so that its message is the first recent line.
  engine::Log::clearRecent();
  engine::Handheld::Vibrate();
  int moved = 0;
  for (int i = 0; i < 6; ++i) {
    draw();
    moved += pixels != still;
  }
  // Lets the full shake time pass, after which the picture must match the still one byte for byte.
  world.run(DesktopHandset::kShakeSeconds);
  draw();
  world.engine.context().setBackends({});
  EXPECT_GE(moved, 4);
  EXPECT_EQ(pixels, still);
  auto lines = engine::Log::recent();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().message, "Vibrate");
}

TEST_F(FrameRendererTest, ASkyRisesFromItsHorizonToItsZenithAndHazesFarThings) {
  GameObject* cam = camera();
  cam->transform().setPosition({0, 1, 0});
  auto* sky = world.engine.createObject("Sky")->AddComponent<engine::Sky>();
  sky->horizon = {1, 0.5f, 0, 1};
  sky->zenith = {0, 0, 1, 1};
  sky->ground = {0, 1, 0, 1};
  sky->fogStart = 10;
  sky->fogEnd = 60;
  sky->fogMax = 1;
  auto white = material(Color::white());
  mesh("box", white, {-3, 1, 5});                                            // near: itself
  mesh("box", white, {60, 1, 200})->transform().setLocalScale({40, 40, 1});  // far: all haze
  draw();
  Pixel top = at(kWidth / 2, kHeight - 2), horizon = at(kWidth / 2, kHeight / 2 + 2);
  Pixel below = at(5, 5);
  EXPECT_GT(top.b, top.r + 60);  // towards the zenith's blue above
  EXPECT_GT(horizon.r, 200);     // the horizon's orange at eye height
  EXPECT_LT(horizon.b, 90);
  EXPECT_GT(below.g, 150);  // the ground colour under the horizon
  EXPECT_LT(below.r, 100);
  // A box's offset follows x / z: -3 / 5 lands near -93 pixels and 60 / 200 near +47. The near box
  // is closer than fogStart and stays white; the far one is beyond fogEnd with fogMax 1, so it
  // takes the whole horizon colour, {1, 0.5, 0}, or about 255, 128, 0.
  Pixel nearBox = at(kWidth / 2 - 93, kHeight / 2), farBox = at(kWidth / 2 + 47, kHeight / 2 + 5);
  EXPECT_GT(nearBox.b, 240);      // white
  EXPECT_NEAR(farBox.r, 255, 3);  // the horizon colour
  EXPECT_NEAR(farBox.g, 128, 3);
  EXPECT_LT(farBox.b, 5);
}

TEST_F(FrameRendererTest, TexturesOtherThanTheCheckerLieInMetresWhateverTheScale) {
  camera();
  // Two boxes of stripes one metre to a stripe pair: a long one and a short one show the same period.
  auto stripes = std::make_shared<engine::Material>();
  stripes->shader = "unlit";
  stripes->mainTexture = "curb";
  GameObject* wide = mesh("box", stripes, {0, 1.5f, 0});
  wide->transform().setLocalScale({8, 1, 1});
  GameObject* narrow = mesh("box", stripes, {0, -1.5f, 0});
  narrow->transform().setLocalScale({4, 1, 1});
  draw();
  // Red and white squares a metre wide: count the changes along a row of each box.
  auto changes = [&](int y, int x0, int x1) {
    int n = 0;
    bool red = at(x0, y).g < 100;
    for (int x = x0; x <= x1; ++x)
      if ((at(x, y).g < 100) != red) {
        red = !red;
        ++n;
      }
    return n;
  };
  int pixelsPerMetre = 0;
  // Both stripe colours have a high red value and the background has none, so this counts the wide
  // box's whole width, which is then divided by its 8 m.
  for (int x = 0; x < kWidth; ++x) pixelsPerMetre += at(x, kHeight / 2 + 26).r > 150;
  pixelsPerMetre /= 8;
  ASSERT_GT(pixelsPerMetre, 5);
  // Two metres either side less two pixels, which keeps the samples inside the 4 m box as well.
  int cx = kWidth / 2, span = pixelsPerMetre * 2 - 2;
  EXPECT_EQ(changes(kHeight / 2 + 26, cx - span, cx + span), changes(kHeight / 2 - 26, cx - span, cx + span));
  EXPECT_GE(changes(kHeight / 2 + 26, cx - span, cx + span), 3);
}

}  // namespace

TEST_F(FrameRendererTest, AShadowFollowsItsCasterAndStaysWhileNothingMoves) {
  // Looking straight down from 15 m (world +z up the screen, about 10 pixels a metre), the sun 30 degrees
  // off the vertical towards +z: a box 4 m up throws its shadow about 2.3 m up the screen from it.
  GameObject* eye = camera();
  eye->transform().SetPositionAndRotation({0, 15, 0}, engine::Quaternion::Euler(90, 0, 0));
  GameObject* sun = world.engine.createObject("Sun");
  sun->transform().setEulerAngles({60, 0, 0});
  sun->AddComponent<engine::Light>();
  auto white = material(Color::white());
  white->shader = "standard";
  mesh("plane", white, {0, 0, 0})->transform().setLocalScale({3, 1, 3});
  GameObject* box = mesh("box", white, {0, 4, 0});
  GameObject* scenery = world.engine.createObject("Scenery");  // baked, its shadow kept apart
  scenery->isStatic = true;
  mesh("box", white, {-6, 4, 0}, scenery);
  auto brightness = [&](int x, int y) {
    Pixel p = at(x, y);
    return p.r + p.g + p.b;
  };
  // The shadow offset is 4 m * tan 30, about 2.3 m, or 24 pixels at this height. The lit sample
  // lies on the other side of the box, away from the shadows.
  const int shadowY = kHeight / 2 + 24, litY = kHeight / 2 - 30, cx = kWidth / 2;

  draw();
  int lit = brightness(cx, litY);
  EXPECT_LT(brightness(cx, shadowY), lit - 60);
  draw();  // nothing moved: the kept shadow map gives the same picture
  EXPECT_LT(brightness(cx, shadowY), lit - 60);

  box->transform().setLocalPosition({4, 4, 0});
  draw();
  EXPECT_GT(brightness(cx, shadowY), lit - 10);  // where the shadow was is lit again
  // The box moved 4 m to the right, about 42 pixels, and its shadow must go with it. The static
  // box at x = -6 keeps its own at about -62.
  EXPECT_LT(brightness(cx + 42, shadowY), lit - 60);
  EXPECT_LT(brightness(cx - 62, shadowY), lit - 60);  // the static box's shadow stays
}
