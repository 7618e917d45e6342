#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/TextureCache.h"
#include "engine/sdl/SdlBackend.h"

// A hidden SDL window for a test: frames pumped by the test, the last one saved where an
// environment variable says, and the textures, the window and the writable path put back by
// close() (or when it goes).
class WindowTestRun {
public:
    WindowTestRun() = default;
    ~WindowTestRun() { close(); }
    WindowTestRun(const WindowTestRun&) = delete;
    WindowTestRun& operator=(const WindowTestRun&) = delete;

    // Records and settings go to `dir` (settings start empty) until close().
    void useWritableDirectory(const std::string& dir) {
        if (!redirected_) savedWritablePath_ = FileUtils::getInstance().getWritablePath();
        redirected_ = true;
        FileUtils::getInstance().setWritablePath(dir);
        UserDefault::getInstance().reset();
    }

    // False, with the reason in `error`, when this machine gives no window. A window of another
    // shape than the art's shows the art's shape between bars, as the program's does.
    bool open(std::string& error, Size window = {640, 960}) {
        SdlWindow::Options options;
        options.pointsWide = static_cast<int>(window.width);
        options.pointsHigh = static_cast<int>(window.height);
        options.frameShape = {640, 960};
        options.vsync = false;
        options.visible = false;
        backend_ = SdlBackend::create(options, &error);
        return backend_ != nullptr;
    }

    SdlBackend& backend() { return *backend_; }

    // One frame of a sixtieth of a second after the window's events.
    void frame() {
        backend_->pumpEvents();
        backend_->frame(1.0f / 60);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until done (or `limit` of them), pausing between them so that answers from other
    // threads can arrive.
    bool framesUntil(const std::function<bool()>& done, int limit = 600, int pauseMs = 5) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
            SDL_Delay(static_cast<Uint32>(pauseMs));
        }
        return done();
    }

    // The file the variable names when it is set and not empty, otherwise `otherwise`.
    static std::string namedFile(const char* variable, const std::string& otherwise) {
        const char* wanted = std::getenv(variable);
        return wanted && *wanted ? std::string(wanted) : otherwise;
    }
    void saveScreenshot(const std::string& path) { EXPECT_TRUE(backend_->saveScreenshot(path)) << path; }
    // The last frame, to the file the variable names, only when it is set; `suffix` goes before
    // the file's extension (one picture for each window size).
    void saveScreenshotIfNamed(const char* variable, const std::string& suffix = "") {
        if (const char* path = std::getenv(variable)) {
            saveScreenshot(withSuffix(path, suffix));
        }
    }
    static std::string withSuffix(const std::string& path, const std::string& suffix) {
        const std::size_t dot = path.rfind('.');
        return suffix.empty() || dot == std::string::npos ? path : path.substr(0, dot) + suffix + path.substr(dot);
    }

    void close() {
        if (backend_) {
            TextureCache::getInstance().removeAllTextures();
            backend_.reset();
        }
        if (redirected_) {
            UserDefault::getInstance().reset();
            FileUtils::getInstance().setWritablePath(savedWritablePath_);
            redirected_ = false;
        }
    }

private:
    std::unique_ptr<SdlBackend> backend_;
    bool redirected_ = false;
    std::string savedWritablePath_;
};
