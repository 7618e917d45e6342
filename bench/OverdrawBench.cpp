// How much of the screen a frame fills: on a software renderer nearly all of a frame's time is
// filling pixels, so every screen painted over and over costs as much as a whole frame. Guest
// games played by the bot, headless (the draw list is what a window's renderer would fill), and
// a new player's journey through the other screens. Beside each screen's fill, a frame of it in a
// window: the game's renderer drawing the screen's list against a minimal SDL program drawing the
// same triangles with one texture in one call, and the pixels in which the frame differs from
// the same frame drawn with nothing left out (none, or culling changed what is seen).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AutoplayGame.h"
#include "ReferenceTiming.h"
#include "engine/director/Director.h"
#include "engine/null/NullBackend.h"
#include "engine/scene/Scene.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SdlRenderer.h"
#include "main/ScreenButtons.h"
#include "play/PlayLayer.h"
#include "play/ResultsLayer.h"
#include "play/SelectLayer.h"
#include "play/TutorialLesson.h"
#include "shop/MoneyShopLayer.h"
#include "shop/MyRoomLayer.h"
#include "shop/MyRoomShopLayer.h"
#include "shop/WeaponShopLayer.h"
#include "social/IntroLayer.h"

namespace {

constexpr Size kWindow{640, 960};
constexpr double kGoalScreens = 2.5;

// The area the frame's triangles fill, in screens: each counted wherever it overlaps others, as
// the renderer fills it, but only within the screen and its clip (an axis-aligned quad's part
// outside them is never filled), and its quads.
struct Fill {
    double screens = 0, quads = 0;
};

Fill fillOf(const DrawList& list) {
    const Rect screen({0, 0}, kWindow);
    std::vector<Rect> clips{screen};
    Fill fill;
    double area = 0;
    for (const DrawCommand& c : list.commands()) {
        if (c.kind == DrawKind::PushScissor) clips.push_back(screen.intersection(c.scissor));
        if (c.kind == DrawKind::PopScissor && clips.size() > 1) clips.pop_back();
        if (c.kind != DrawKind::Triangles) continue;
        for (std::size_t i = 0; i + 2 < c.vertices.size(); i += 3) {
            const Vertex* t = &c.vertices[i];
            // addQuad's two triangles: the second shares the first's corners 0 and 2.
            if (i + 5 < c.vertices.size() && t[3].position == t[0].position && t[4].position == t[2].position &&
                t[0].position.y == t[1].position.y && t[1].position.x == t[2].position.x &&
                t[5].position.x == t[0].position.x && t[5].position.y == t[2].position.y) {
                Rect quad(std::min(t[0].position.x, t[1].position.x), std::min(t[0].position.y, t[2].position.y),
                          std::abs(t[1].position.x - t[0].position.x), std::abs(t[2].position.y - t[0].position.y));
                Rect shown = quad.intersection(clips.back());
                area += static_cast<double>(shown.size.width) * shown.size.height;
                i += 3;
                continue;
            }
            Vec2 a = t[0].position, b = t[1].position, d = t[2].position;
            area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
        }
        fill.quads += static_cast<double>(c.vertices.size()) / 6;
    }
    fill.screens = area / (kWindow.width * kWindow.height);
    return fill;
}

// What the running scene would fill with nothing hidden left out: the same frame drawn again
// into a list of its own.
const DrawList& unculled() {
    static DrawList list;
    list.clear();
    if (Scene* scene = Director::getInstance().getRunningScene()) scene->visit(list, AffineTransform::identity());
    return list;
}

double screensUnculled() { return fillOf(unculled()).screens; }

// The play screen: its mean and worst frame in screens filled beside the goal.
void BM_ScreensFilledPlay(benchmark::State& state) {
    Director::getInstance().reset();
    AutoplayGame game(7);
    NullBackend backend(kWindow);
    backend.launch(game.application());
    double screens = 0, worst = 0, quads = 0, drawCalls = 0, unculled = 0;
    for (auto _ : state) {
        game.beforeFrame();
        backend.step(AutoplayGame::kFrameSeconds);
        const DrawList& drawn = Director::getInstance().getDrawList();
        Fill fill = fillOf(drawn);
        unculled += screensUnculled();
        screens += fill.screens;
        worst = std::max(worst, fill.screens);
        quads += fill.quads;
        drawCalls += static_cast<double>(drawn.drawCallCount());
    }
    auto frames = static_cast<double>(state.iterations());
    state.counters["screens_filled"] = screens / frames;
    state.counters["unculled_screens"] = unculled / frames;
    state.counters["worst_screens_filled"] = worst;
    state.counters["goal_screens"] = kGoalScreens;
    state.counters["quads"] = quads / frames;
    state.counters["drawCalls"] = drawCalls / frames;
}
// About one game of frames.
BENCHMARK(BM_ScreensFilledPlay)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// A frame of the screen in the window: the game's renderer and the minimal program's, in ms,
// and the pixels in which the frame differs from the same frame drawn with nothing left out.
struct WindowFrame {
    double gameMs = -1, minimalMs = -1;
    double pixelsChangedByCulling = -1;
};

// What one screen filled over the frames it was shown.
struct ScreenFill {
    double frames = 0, screens = 0, worst = 0, quads = 0, drawCalls = 0, unculled = 0;
    std::optional<WindowFrame> window;
};

// The window both renderers draw into, with a texture for the minimal program.
class FrameTimer {
public:
    explicit FrameTimer(SdlBackend& backend)
        : backend_(backend), renderer_(backend.window().renderer(), static_cast<int>(kWindow.height)) {
        renderer_.setViewport(backend.window().viewport());
        SDL_Renderer* sdl = backend.window().renderer();
        texture_ = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 256, 256);
        std::vector<std::uint32_t> pixels(256 * 256, 0x80ffffffu);
        if (texture_) {
            SDL_UpdateTexture(texture_, nullptr, pixels.data(), 256 * 4);
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        }
    }
    ~FrameTimer() {
        if (texture_) SDL_DestroyTexture(texture_);
    }
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    // The frame's pixels as the game's renderer draws the list.
    std::vector<std::uint8_t> pixelsOf(const DrawList& list) {
        SDL_Renderer* sdl = backend_.window().renderer();
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        renderer_.execute(list);
        std::vector<std::uint8_t> pixels = backend_.window().readPixels();
        SDL_RenderPresent(sdl);
        return pixels;
    }

    double pixelsDiffering(const DrawList& a, const DrawList& b) {
        std::vector<std::uint8_t> one = pixelsOf(a), other = pixelsOf(b);
        if (one.size() != other.size()) return -1;
        double differing = 0;
        for (std::size_t i = 0; i + 3 < one.size(); i += 4)
            differing += std::memcmp(&one[i], &other[i], 3) != 0 ? 1 : 0;
        return differing;
    }

    WindowFrame time(const DrawList& list) {
        SDL_Renderer* sdl = backend_.window().renderer();
        const SdlViewport view = backend_.window().viewport();
        std::vector<SDL_Vertex> same;
        for (const DrawCommand& c : list.commands()) {
            if (c.kind != DrawKind::Triangles) continue;
            for (const Vertex& v : c.vertices)
                same.push_back({view.toTarget(v.position), {v.color.r, v.color.g, v.color.b, v.color.a},
                                {v.texCoord.x, v.texCoord.y}});
        }
        auto drawGame = [&] {
            SDL_RenderClear(sdl);
            renderer_.execute(list);
            renderer_.endFrame();
            SDL_RenderPresent(sdl);
        };
        drawGame();  // the uploads of its textures are not a frame's cost
        WindowFrame frame;
        frame.gameMs = 1000 * ReferenceTiming::secondsPerCall(drawGame);
        frame.minimalMs = 1000 * ReferenceTiming::secondsPerCall([&] {
            SDL_RenderClear(sdl);
            SDL_RenderGeometry(sdl, texture_, same.data(), static_cast<int>(same.size()), nullptr, 0);
            SDL_RenderPresent(sdl);
        });
        return frame;
    }

private:
    SdlBackend& backend_;
    SdlRenderer renderer_;
    SDL_Texture* texture_ = nullptr;
};

// The screen a frame shows: the topmost of the screens shown.
std::string screenShown() {
    Scene* scene = Director::getInstance().getRunningScene();
    std::string found;
    std::function<void(Node*)> look = [&](Node* node) {
        if (!node || !node->isVisible() || !found.empty()) return;
        if (dynamic_cast<MoneyShopLayer*>(node)) found = "money_shop";
        else if (dynamic_cast<WeaponShopLayer*>(node)) found = "weapon_shop";
        else if (dynamic_cast<MyRoomShopLayer*>(node)) found = "accessory_shop";
        for (const RefPtr<Node>& child : node->getChildren()) look(child.get());
    };
    look(scene);
    if (!found.empty()) return found;
    std::function<bool(Node*, const std::function<bool(Node*)>&)> any = [&](Node* node, const std::function<bool(Node*)>& is) {
        if (!node || !node->isVisible()) return false;
        if (is(node)) return true;
        for (const RefPtr<Node>& child : node->getChildren())
            if (any(child.get(), is)) return true;
        return false;
    };
    if (any(scene, [](Node* n) { return dynamic_cast<MyRoomLayer*>(n) != nullptr; })) return "my_room";
    if (any(scene, [](Node* n) { return dynamic_cast<ResultsLayer*>(n) != nullptr; })) return "results";
    if (any(scene, [](Node* n) { return dynamic_cast<TutorialLesson*>(n) != nullptr; })) return "tutorial";
    if (any(scene, [](Node* n) { return dynamic_cast<PlayLayer*>(n) != nullptr; })) return "play";
    if (any(scene, [](Node* n) { return dynamic_cast<SelectLayer*>(n) != nullptr; })) return "selection";
    if (any(scene, [](Node* n) { return dynamic_cast<IntroLayer*>(n) != nullptr; })) return "home";
    return {};
}

// The journey headless, frame by frame: the bot until it is home after its first game, then the
// buttons a player presses to my room, the two wardrobe shops and the money shop. A screen's
// window frame is timed once it has stood a second (its pictures loaded, its entrance done).
class Journey {
public:
    explicit Journey(SdlBackend* window) : game_(3, AutoplayGame::Start::Splash), backend_(kWindow) {
        if (window) timer_ = std::make_unique<FrameTimer>(*window);
    }

    std::map<std::string, ScreenFill> run() {
        Director::getInstance().reset();
        backend_.launch(game_.application());
        bool sawResults = false;
        // The bot's part: up to ten minutes of game time.
        if (!framesUntil(36000, [&] {
                sawResults = sawResults || shown_ == "results";
                return sawResults && shown_ == "home";
            }))
            return fills_;
        game_.setBotPlaying(false);
        const struct {
            const char* button;
            const char* next;
        } steps[] = {{"myroom_button", "my_room"},      {"myroom_shop", "accessory_shop"},
                     {"weapon_shop_button", "weapon_shop"}, {"back_button", "my_room"},
                     {"back_button", "home"},           {"buy_button", "money_shop"}};
        for (const auto& step : steps) {
            framesUntil(120, [] { return false; });
            // The button may wait for the screen's entrance (or a panel it opens first).
            std::vector<ScreenButtons::Button> buttons;
            framesUntil(600, [&] { return !(buttons = ScreenButtons::find({step.button})).empty(); });
            if (buttons.empty()) break;
            game_.tap(buttons.front().centre);
            if (!framesUntil(1200, [&] { return shown_ == step.next; })) break;
        }
        framesUntil(120, [] { return false; });
        return fills_;
    }

private:
    template <class Done>
    bool framesUntil(int limit, Done done) {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (done()) return true;
        }
        return false;
    }

    void frame() {
        game_.beforeFrame();
        backend_.step(AutoplayGame::kFrameSeconds);
        const std::string shown = screenShown();
        shownFor_ = shown == shown_ ? shownFor_ + 1 : 0;
        shown_ = shown;
        if (shown.empty()) return;
        const DrawList& drawn = Director::getInstance().getDrawList();
        Fill fill = fillOf(drawn);
        ScreenFill& screen = fills_[shown];
        screen.frames += 1;
        screen.screens += fill.screens;
        screen.unculled += screensUnculled();
        screen.worst = std::max(screen.worst, fill.screens);
        screen.quads += fill.quads;
        screen.drawCalls += static_cast<double>(drawn.drawCallCount());
        if (timer_ && !screen.window && shownFor_ == 60) {
            screen.window = timer_->time(drawn);
            screen.window->pixelsChangedByCulling = timer_->pixelsDiffering(drawn, unculled());
        }
    }

    AutoplayGame game_;
    NullBackend backend_;
    std::unique_ptr<FrameTimer> timer_;
    std::map<std::string, ScreenFill> fills_;
    std::string shown_;
    int shownFor_ = 0;
};

// One journey for all the screens' rows.
const std::map<std::string, ScreenFill>& journeyFills(benchmark::State& state) {
    static std::optional<std::map<std::string, ScreenFill>> fills;
    if (!fills) {
        // Without a display the fills are still measured; only the window frames are not.
        SdlWindow::Options options;
        options.vsync = false;
        std::string error;
        std::unique_ptr<SdlBackend> window = std::getenv("DISPLAY") ? SdlBackend::create(options, &error) : nullptr;
        if (!window) state.SetLabel("no window frames: no display");
        fills = Journey(window.get()).run();
    }
    return *fills;
}

void BM_ScreensFilled(benchmark::State& state, const std::string& screen) {
    const std::map<std::string, ScreenFill>* fills = nullptr;
    for (auto _ : state) fills = &journeyFills(state);
    auto found = fills ? fills->find(screen) : fills->end();
    if (!fills || found == fills->end() || found->second.frames == 0) {
        state.SkipWithError(("the journey did not reach " + screen).c_str());
        return;
    }
    const ScreenFill& fill = found->second;
    state.counters["screens_filled"] = fill.screens / fill.frames;
    state.counters["unculled_screens"] = fill.unculled / fill.frames;
    state.counters["worst_screens_filled"] = fill.worst;
    state.counters["goal_screens"] = kGoalScreens;
    state.counters["quads"] = fill.quads / fill.frames;
    state.counters["drawCalls"] = fill.drawCalls / fill.frames;
    state.counters["frames"] = fill.frames;
    if (fill.window) {
        state.counters["window_frame_ms"] = fill.window->gameMs;
        state.counters["minimal_sdl_ms"] = fill.window->minimalMs;
        state.counters["pixels_changed_by_culling"] = fill.window->pixelsChangedByCulling;
    }
}
// The journey is played once, by the first of these rows; the others read what it recorded.
BENCHMARK_CAPTURE(BM_ScreensFilled, home, std::string("home"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreensFilled, selection, std::string("selection"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreensFilled, tutorial, std::string("tutorial"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreensFilled, play, std::string("play"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreensFilled, results, std::string("results"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreensFilled, my_room, std::string("my_room"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreensFilled, accessory_shop, std::string("accessory_shop"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreensFilled, weapon_shop, std::string("weapon_shop"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreensFilled, money_shop, std::string("money_shop"))->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
