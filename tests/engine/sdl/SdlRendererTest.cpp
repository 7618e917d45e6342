/*
 * Draws hand-made draw lists into a hidden 100 by 100 window and checks single pixels of the
 * picture read back. Shared helpers build solid textures and quads, and the fixture's render takes
 * a list through one whole frame before any pixel is looked at. Points have y up while pixel rows
 * count down, so much of the arithmetic here is about turning one into the other. The remaining
 * tests check the renderer's pure helper functions and how a window maps its frame when it is
 * scaled or has another shape.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/DrawList.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/SdlWindow.h"

namespace {

constexpr int kW = 100, kH = 100;

// Holds ints and not bytes, so that sums and differences of channels cannot wrap around.
struct Rgb {
    int r, g, b;
};

// The flag only says how the colour is meant; nothing is multiplied here. Half transparent red
// must be passed as 128, 0, 0, 128 when premultiplied is true.
RefPtr<Texture2D> solidTexture(int w, int h, Color4B c, bool premultiplied) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
    return Texture2D::createWithPixels(w, h, std::move(px), premultiplied, "solid");
}

void quad(DrawList& list, RefPtr<Texture2D> texture, BlendFunc blend, Rect r, Color4B color = {}) {
    // The corners run from the bottom left counterclockwise. Texture v grows downwards while y
    // grows upwards, so the bottom corners get v 1 and the top ones v 0.
    const Vertex corners[4] = {{{r.minX(), r.minY()}, {0, 1}, color},
                               {{r.maxX(), r.minY()}, {1, 1}, color},
                               {{r.maxX(), r.maxY()}, {1, 0}, color},
                               {{r.minX(), r.maxY()}, {0, 0}, color}};
    list.addQuad(std::move(texture), blend, corners);
}

class SdlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        SdlWindow::Options options;
        options.pointsWide = kW;
        options.pointsHigh = kH;
        options.vsync = false;
        options.visible = false;
        std::string error;
        window_ = SdlWindow::create(options, &error);
        ASSERT_TRUE(window_) << error;
        // The renderer needs the height in points to turn y over.
        renderer_ = std::make_unique<SdlRenderer>(window_->renderer(), kH);
    }

    // The order matters: the list is executed between the start and the end of a frame, and the
    // pixels are read only after that. The copy stays valid for at() until the next render.
    void render(const DrawList& list) {
        window_->beginFrame();
        renderer_->execute(list);
        renderer_->endFrame();
        pixels_ = window_->readPixels();
    }
    // The pixel under a window point (y up).
    Rgb at(float x, float y) const {
        // The y must be above 0 and at most 100, as 0 would give row 100, one past the last. For
        // example y 20 reads row 80. Using kW as the row length also relies on one pixel per
        // point.
        int px = static_cast<int>(x), py = static_cast<int>(kH - y);
        std::size_t i = (static_cast<std::size_t>(py) * kW + px) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // The small tolerance allows for rounding in the blending, which may differ between drivers.
    static void expectNear(Rgb actual, Rgb expected, int tolerance = 2) {
        EXPECT_NEAR(actual.r, expected.r, tolerance);
        EXPECT_NEAR(actual.g, expected.g, tolerance);
        EXPECT_NEAR(actual.b, expected.b, tolerance);
    }

    // Declared before the renderer, so it is destroyed after it: the renderer draws through an SDL
    // renderer that belongs to this window.
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<SdlRenderer> renderer_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace

TEST_F(SdlRendererTest, RunsOnARendererWithCustomBlendModes) {
    // The CI's offscreen driver gives the OpenGL renderer; the blend tests below rely on it.
    EXPECT_NE(window_->rendererName(), "software");
}

TEST_F(SdlRendererTest, UntexturedTrianglesUseVertexColoursInWindowPointsYUp) {
    DrawList list;
    // The rectangle is origin and size, so it covers x 10 to 40 and y 10 to 30.
    quad(list, nullptr, BlendFunc::alphaNonPremultiplied(), {10, 10, 30, 20}, {255, 0, 0, 255});
    // One triangle with a colour per corner: its centre is the mixture.
    list.addTriangles(nullptr, BlendFunc::alphaNonPremultiplied(),
                      {{{50, 60}, {}, {255, 0, 0, 255}}, {{90, 60}, {}, {0, 255, 0, 255}}, {{70, 95}, {}, {0, 0, 255, 255}}});
    render(list);
    expectNear(at(25, 20), {255, 0, 0});
    expectNear(at(25, 35), {0, 0, 0});  // above the quad
    expectNear(at(5, 20), {0, 0, 0});
    // The centre is the mean of the corners, (50 + 90 + 70) / 3 and (60 + 60 + 95) / 3. Each
    // colour has a third of the weight there, so each channel is 255 / 3 = 85. The wide tolerance
    // covers the distance between this point and the pixel's own centre.
    Rgb centre = at(70, 71.6f);
    EXPECT_NEAR(centre.r, 85, 12);
    EXPECT_NEAR(centre.g, 85, 12);
    EXPECT_NEAR(centre.b, 85, 12);
}

TEST_F(SdlRendererTest, TexturesMapTheirTopRowToVZeroAndAreTintedByVertexColour) {
    // 1x2 texture: top row red, bottom row blue.
    auto texture = Texture2D::createWithPixels(1, 2, {255, 0, 0, 255, 0, 0, 255, 255}, true, "stripes");
    DrawList list;
    quad(list, texture, BlendFunc::alphaPremultiplied(), {0, 0, 40, 80});
    quad(list, texture, BlendFunc::alphaPremultiplied(), {50, 0, 40, 80}, {128, 128, 128, 255});
    render(list);
    // Heights 70 and 10 of 80 lie near the outer edges of the texture, beyond the middles of its
    // two rows, so smooth filtering mixes nothing in.
    expectNear(at(20, 70), {255, 0, 0});
    expectNear(at(20, 10), {0, 0, 255});
    // The tint multiplies each channel: 255 * 128 / 255 is 128.
    expectNear(at(70, 70), {128, 0, 0});
    expectNear(at(70, 10), {0, 0, 128});
}

TEST_F(SdlRendererTest, TexturesFilterSmoothlyUnlessAskedForHardPixels) {
    auto smooth = Texture2D::createWithPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}, true, "smooth");
    auto hard = Texture2D::createWithPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}, true, "hard");
    // Filtering is a property of the texture, not of the draw call, so the comparison needs two
    // textures with the same pixels.
    hard->setSmoothFiltering(false);
    DrawList list;
    quad(list, smooth, BlendFunc::alphaPremultiplied(), {0, 0, 100, 40});
    quad(list, hard, BlendFunc::alphaPremultiplied(), {0, 50, 100, 40});
    render(list);
    // Each texel is 50 points wide, with middles at 25 and 75. At 45 the smooth picture is about
    // 40 percent of the way to blue, while the hard one stays pure red up to 50.
    Rgb blended = at(45, 20);
    EXPECT_GT(blended.r, 100);
    EXPECT_GT(blended.b, 20);  // the neighbouring texel bleeds in
    expectNear(at(45, 70), {255, 0, 0});
    expectNear(at(55, 70), {0, 0, 255});
}

TEST_F(SdlRendererTest, PremultipliedAndStraightAlphaTexturesBlendToTheSameColour) {
    auto white = solidTexture(2, 2, {255, 255, 255, 255}, true);
    auto straight = solidTexture(2, 2, {255, 0, 0, 128}, false);
    auto premultiplied = solidTexture(2, 2, {128, 0, 0, 128}, true);
    DrawList list;
    quad(list, white, BlendFunc::alphaPremultiplied(), {0, 0, 100, 100});
    quad(list, straight, BlendFunc::alphaNonPremultiplied(), {10, 10, 30, 30});
    quad(list, premultiplied, BlendFunc::alphaPremultiplied(), {60, 10, 30, 30});
    // Fading a premultiplied texture scales all four channels of the vertex colour.
    quad(list, premultiplied, BlendFunc::alphaPremultiplied(), {60, 60, 30, 30}, {128, 128, 128, 128});
    render(list);
    // Green and blue are the white backdrop times what the alpha leaves, 255 * 127 / 255 = 127.
    // Red is 128 from the source plus 127 from the backdrop. The straight texture gets its 128 by
    // blending, the premultiplied one has it stored.
    expectNear(at(25, 25), {255, 127, 127});
    expectNear(at(75, 25), {255, 127, 127});
    // The tint halves both the stored red and the alpha to about 64, which leaves 191 of the
    // white. Two rounded multiplications explain the wider tolerance.
    expectNear(at(75, 75), {255, 191, 191}, 3);
}

TEST_F(SdlRendererTest, CustomBlendFunctionsAreAppliedExactly) {
    DrawList list;
    // A grey backdrop of 100 in every channel; the four quads below each blend with it in a
    // separate corner, so they do not affect each other.
    quad(list, nullptr, BlendFunc::alphaPremultiplied(), {0, 0, 100, 100}, {100, 100, 100, 255});
    quad(list, nullptr, {BlendFunc::OneMinusDstColor, BlendFunc::One}, {10, 10, 30, 30}, {100, 100, 100, 255});
    quad(list, nullptr, {BlendFunc::DstColor, BlendFunc::Zero}, {60, 10, 30, 30}, {128, 255, 0, 255});
    quad(list, nullptr, BlendFunc::additive(), {10, 60, 30, 30}, {100, 50, 0, 128});
    // The darkening tint: src * dst + dst * (1 - src alpha).
    quad(list, nullptr, {BlendFunc::DstColor, BlendFunc::OneMinusSrcAlpha}, {60, 60, 30, 30}, {128, 255, 0, 128});
    render(list);
    // (1 - dst) * src + dst: a soft "screen"; plain addition would give 200.
    expectNear(at(25, 25), {161, 161, 161});
    // Pure multiplication: 100 * 128 / 255 is 50, 100 * 255 / 255 is 100, and a zero source gives
    // 0.
    expectNear(at(75, 25), {50, 100, 0});
    // The additive mode first weighs the source by its alpha: half of (100, 50, 0) is (50, 25, 0),
    // added to 100.
    expectNear(at(25, 75), {150, 125, 100});
    // The product (50, 100, 0) plus the half of the backdrop that the alpha leaves, 50 in each
    // channel.
    expectNear(at(75, 75), {100, 150, 50});
}

TEST_F(SdlRendererTest, ScissorClipsNestsAndRestores) {
    DrawList list;
    list.pushScissor({10, 10, 40, 40});
    list.pushScissor({30, 30, 40, 40});  // the list intersects: 30..50
    // The quads are larger than the clips in force, so what shows is the clip's own shape.
    quad(list, nullptr, BlendFunc::alphaPremultiplied(), {0, 0, 100, 100}, {0, 255, 0, 255});
    list.popScissor();
    quad(list, nullptr, BlendFunc::alphaPremultiplied(), {0, 0, 20, 20}, {255, 0, 0, 255});
    // The outer clip of 10 to 50 is still in force, so this one is already empty. An empty clip
    // must hide everything and not be taken for no clip, or blue would show at (85, 85) and (2,
    // 2).
    list.pushScissor({80, 80, 10, 10});
    list.pushScissor({0, 0, 5, 5});  // no overlap with the enclosing one: draws nothing
    quad(list, nullptr, BlendFunc::alphaPremultiplied(), {0, 0, 100, 100}, {0, 0, 255, 255});
    // Three pops undo the two empty clips and the outer one; each push needs its own pop, or the
    // yellow quad would still be clipped.
    list.popScissor();
    list.popScissor();
    list.popScissor();
    quad(list, nullptr, BlendFunc::alphaPremultiplied(), {90, 0, 10, 10}, {255, 255, 0, 255});
    render(list);
    expectNear(at(40, 40), {0, 255, 0});
    expectNear(at(55, 40), {0, 0, 0});
    expectNear(at(25, 25), {0, 0, 0});   // inside the outer clip, outside the inner one
    expectNear(at(15, 15), {255, 0, 0});  // restored to the outer clip
    expectNear(at(5, 5), {0, 0, 0});
    expectNear(at(2, 2), {0, 0, 0});     // the empty clip hid the blue quad
    expectNear(at(85, 85), {0, 0, 0});
    expectNear(at(95, 5), {255, 255, 0});  // everything popped: no clip
}

TEST_F(SdlRendererTest, LinesHaveTheirWidthAndColour) {
    DrawList list;
    list.addLine({10, 50}, {90, 50}, {255, 255, 0, 255}, 4);
    list.addLine({20, 10}, {20, 30}, {0, 255, 255, 255});
    render(list);
    // A width of 4 spreads evenly about the line, from y 48 to 52, so the points on both sides of
    // 50 are covered.
    expectNear(at(50, 49), {255, 255, 0});
    expectNear(at(50, 51), {255, 255, 0});
    expectNear(at(50, 55), {0, 0, 0});
    expectNear(at(5, 50), {0, 0, 0});
    // The line lies exactly on the border between two pixel columns, and drivers may fill either
    // or share it between them. Adding the two columns accepts each outcome.
    Rgb thin = at(19.5f, 20);
    EXPECT_GT(thin.g + at(20.5f, 20).g, 200);
    expectNear(at(23, 20), {0, 0, 0});
}

TEST_F(SdlRendererTest, TexturesAreUploadedOnceAndDroppedWhenTheEngineLetsGo) {
    auto texture = solidTexture(4, 4, {0, 0, 255, 255}, true);
    DrawList list;
    quad(list, texture, BlendFunc::alphaPremultiplied(), {0, 0, 10, 10});
    // The same texture twice in one list still needs only one upload.
    quad(list, texture, BlendFunc::alphaPremultiplied(), {20, 0, 10, 10});
    render(list);
    EXPECT_EQ(renderer_->cachedTextures(), 1u);
    render(list);
    EXPECT_EQ(renderer_->cachedTextures(), 1u);
    renderer_->releaseTextures();  // a lost device: the next frame uploads again
    EXPECT_EQ(renderer_->cachedTextures(), 0u);
    render(list);
    EXPECT_EQ(renderer_->cachedTextures(), 1u);
    expectNear(at(5, 5), {0, 0, 255});
    // The list holds a reference to the texture as well, so both it and the local pointer must let
    // go. The count is checked after one more frame, with an empty list.
    list.clear();
    texture = nullptr;
    render(list);
    EXPECT_EQ(renderer_->cachedTextures(), 0u);
}

TEST_F(SdlRendererTest, APictureTheRendererRefusesShowsTheMissingPictureChecker) {
    // Wider than any renderer here takes.
    auto huge = solidTexture(40000, 1, {0, 255, 0, 255}, true);
    DrawList list;
    quad(list, huge, BlendFunc::alphaPremultiplied(), {0, 0, 100, 100});
    render(list);
    // Either colour of the checker passes, as the exact layout is not the point; neither has much
    // green, so the refused texture cannot be mistaken for it.
    Rgb seen = at(12, 12);  // inside the checker's first magenta square
    EXPECT_TRUE((seen.r > 200 && seen.g < 60 && seen.b > 200) || (seen.r < 60 && seen.g < 60 && seen.b < 60))
        << seen.r << " " << seen.g << " " << seen.b;
    EXPECT_LT(at(50, 50).g, 60);  // never the refused green
}

TEST(SdlRendererBlend, NearestBuiltInModes) {
    using F = BlendFunc;
    // Pairs each blend function with the SDL mode that comes closest. Some are only near: the
    // screen blend becomes plain addition, which turns 100 over 100 into 200 where the exact blend
    // gives 161. Both alpha kinds share one mode.
    struct Case {
        BlendFunc blend;
        SDL_BlendMode mode;
    } cases[] = {
        {F::alphaNonPremultiplied(), SDL_BLENDMODE_BLEND}, {F::alphaPremultiplied(), SDL_BLENDMODE_BLEND},
        {F::additive(), SDL_BLENDMODE_ADD},                {{F::OneMinusDstColor, F::One}, SDL_BLENDMODE_ADD},
        {{F::One, F::One}, SDL_BLENDMODE_ADD},             {{F::DstColor, F::Zero}, SDL_BLENDMODE_MOD},
        {{F::Zero, F::SrcColor}, SDL_BLENDMODE_MOD},       {{F::DstColor, F::OneMinusSrcAlpha}, SDL_BLENDMODE_MUL},
        {{F::One, F::Zero}, SDL_BLENDMODE_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlRenderer::nearestBuiltInMode(c.blend), c.mode) << std::hex << c.blend.src << " " << c.blend.dst;
}

TEST(SdlWindowFit, TallWindowsShrinkToTheScreenAndNeverGrow) {
    EXPECT_FLOAT_EQ(SdlWindow::fittingScale(640, 960, {0, 0, 1920, 1040}), 1);
    // The height is the tighter side here, and 40 of the screen's height is kept free before
    // dividing. The width of 640 would fit without shrinking.
    EXPECT_FLOAT_EQ(SdlWindow::fittingScale(640, 960, {0, 0, 1366, 728}), (728 - 40) / 960.0f);
    // Here the width decides: 1000 / 2000 is smaller than what the height would allow.
    EXPECT_FLOAT_EQ(SdlWindow::fittingScale(2000, 500, {0, 0, 1000, 1000}), 0.5f);
    EXPECT_FLOAT_EQ(SdlWindow::fittingScale(640, 960, {0, 0, 0, 0}), 1);  // unknown screen
}

TEST(SdlRendererClip, ClipRectanglesFlipToTargetRows) {
    // The rectangle reaches from y 20 up to 60. SDL wants its top row, which is 100 - 60 = 40; the
    // size stays the same.
    SDL_Rect r = SdlRenderer::clipRectFor({10, 20, 30, 40}, 100);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 40);
    EXPECT_EQ(r.w, 30);
    EXPECT_EQ(r.h, 40);
}

TEST_F(SdlRendererTest, ScreenshotIsAPngOfTheFrameInPoints) {
    DrawList list;
    quad(list, nullptr, BlendFunc::alphaPremultiplied(), {0, 0, 50, 50}, {255, 0, 0, 255});
    render(list);
    // The process id keeps test runs at the same time from writing over each other's file.
    auto path = std::filesystem::temp_directory_path() / ("zumblo-shot-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(window_->saveScreenshot(path.string()));
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_TRUE(loaded);
    // The loaded picture may have any pixel layout; this one fixes the bytes as red, green, blue,
    // alpha, which the checks below index directly. It makes a second surface, so both have to be
    // freed.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->w, kW);
    EXPECT_EQ(rgba->h, kH);
    // Rows are stepped by the pitch and not by the width, because a surface may pad its rows.
    auto pixel = [&](int x, int row) { return static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch + x * 4; };
    EXPECT_EQ(pixel(10, kH - 10)[0], 255);  // bottom-left quarter is red
    EXPECT_EQ(pixel(10, kH - 10)[3], 255);
    // Row 10 is near the top, at about y 90, where the quad of height 50 does not reach.
    EXPECT_EQ(pixel(10, 10)[0], 0);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    std::filesystem::remove(path);
}

TEST_F(SdlRendererTest, MousePositionsBecomeWindowPointsYUp) {
    // Only y changes at this scale: 100 - 30 is 70.
    Vec2 p = window_->toPoints(10, 30);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 70);
}

namespace {

// A hidden window without vsync; null (the reason reported) when none opens.
std::unique_ptr<SdlWindow> hiddenWindow(SdlWindow::Options options) {
    options.vsync = false;
    options.visible = false;
    std::string error;
    auto window = SdlWindow::create(options, &error);
    // An ASSERT cannot be used in a function that returns a value, so this only reports the
    // failure and the callers must check for null.
    EXPECT_TRUE(window) << error;
    return window;
}

} // namespace

TEST(SdlWindowScale, MouseMapsToPointsThroughTheScaleAndTheLetterbox) {
    SdlWindow::Options options;
    options.pointsWide = 200;
    options.pointsHigh = 300;
    options.displayScale = 0.5f;
    auto window = hiddenWindow(options);
    ASSERT_TRUE(window);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->window(), &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 150);
    // Each window pixel stands for two points: 50 / 0.5 is 100, and (150 - 75) / 0.5 is 150.
    EXPECT_EQ(window->toPoints(50, 75), Vec2(100, 150));
    EXPECT_EQ(window->toPoints(0, 150), Vec2(0, 0));

    // A wider window shows the frame centred with bars at the sides.
    SDL_SetWindowSize(window->window(), 200, 150);
    // The frame stays 100 pixels wide in the window of 200, with 50 on each side. So pixel 50 is
    // the frame's left edge and pixel 100 its middle, (100 - 50) / 0.5 = 100.
    EXPECT_EQ(window->toPoints(50, 0), Vec2(0, 300));
    EXPECT_EQ(window->toPoints(100, 75), Vec2(100, 150));
    // The frame is drawn at the window's pixels: 100 x 150 between the bars.
    int shownW = 0, shownH = 0;
    EXPECT_EQ(window->readPixels(&shownW, &shownH).size(), 100u * 150u * 4u);
    EXPECT_EQ(shownW, 100);
    EXPECT_EQ(shownH, 150);
}

// A window asked for in another shape than the frame's keeps the frame's shape between bars, as a
// resized window does, instead of stretching it; a window of the frame's shape is all frame.
TEST(SdlWindowShape, AWindowOfAnotherShapeShowsTheLargestFrameOfItsShapeBetweenBars) {
    // The window size asked for, the frame size expected in points, and the bars expected to the
    // left and on top.
    struct Case {
        int wide, high;
        int pointsWide, pointsHigh;
        int barLeft, barTop;
    };
    // The shape is 2 to 3. In 800 x 600 the height limits the frame to 400 x 600, leaving (800 -
    // 400) / 2 = 200 on the left. In 640 x 1200 the width limits it to 640 x 960, leaving 120
    // above. The first two windows already have the shape and get no bars.
    for (const Case& c : {Case{640, 960, 640, 960, 0, 0}, Case{960, 1440, 960, 1440, 0, 0},
                          Case{800, 600, 400, 600, 200, 0}, Case{640, 1200, 640, 960, 0, 120}}) {
        // Names the window size in a failure message, since all the cases share the same checks.
        SCOPED_TRACE(std::to_string(c.wide) + "x" + std::to_string(c.high));
        SdlWindow::Options options;
        options.pointsWide = c.wide;
        options.pointsHigh = c.high;
        options.frameShape = {640, 960};
        auto window = hiddenWindow(options);
        ASSERT_TRUE(window);
        int w = 0, h = 0;
        SDL_GetWindowSize(window->window(), &w, &h);
        EXPECT_EQ(w, c.wide);
        EXPECT_EQ(h, c.high);
        // The window reports the frame's size in points, not the size that was asked for; the two
        // differ when there are bars.
        EXPECT_EQ(window->pointsWide(), c.pointsWide);
        EXPECT_EQ(window->pointsHigh(), c.pointsHigh);
        // The frame's corners, one to one in the window, the bars beside them.
        EXPECT_EQ(window->toPoints(c.barLeft, c.barTop), Vec2(0, static_cast<float>(c.pointsHigh)));
        // The opposite corner is the bottom right, where y in points is 0.
        EXPECT_EQ(window->toPoints(c.barLeft + c.pointsWide, c.barTop + c.pointsHigh),
                  Vec2(static_cast<float>(c.pointsWide), 0));
    }
}
