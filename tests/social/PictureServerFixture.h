#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "engine/net/HttpClient.h"
#include "engine/net/LoopbackHttpServer.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/PictureFixtures.h"
#include "engine/render/TextureCache.h"
#include "support/TempDirectory.h"

// A picture server on loopback and a private writable directory. "/pic/<name>" answers with a
// 4 x 3 PNG, "/broken.png" with a 500 carrying the same PNG, "/missing.png" 404, "/text.png" a
// 200 that is no picture, "/cut.png" half a PNG then a closed connection; every path's hits
// are counted.
class PictureServerFixture : public ::testing::Test {
protected:
    PictureServerFixture() {
        savedWritablePath_ = FileUtils::getInstance().getWritablePath();
        FileUtils::getInstance().setWritablePath(dir.path());
        auto& s = server.server();
        s.Get(R"(/pic/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(asText(picture), "image/png");
        });
        s.Get("/broken.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.status = 500;
            res.set_content(asText(picture), "image/png");
        });
        s.Get("/missing.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.status = 404;
        });
        s.Get("/text.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content("<html>not a picture</html>", "text/html");
        });
        s.Get("/cut.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            std::size_t half = picture.size() / 2;
            res.set_content_provider(picture.size(), "image/png",
                                     [this, half](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         sink.write(reinterpret_cast<const char*>(picture.data()), half);
                                         return true;
                                     });
        });
    }
    ~PictureServerFixture() override {
        server.stop();
        TextureCache::getInstance().removeAllTextures();
        FileUtils::getInstance().setWritablePath(savedWritablePath_);
    }

    int hits(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return hits_[path];
    }
    // Waits until the server has answered `path` n times and the answers have had a frame.
    bool waitForHits(const std::string& path, int n) {
        bool ok = stepUntil(engine, [&] { return hits(path) >= n && HttpClient::getInstance().pendingCount() == 0; });
        engine.step();
        return ok;
    }
    std::string writable(const std::string& name) const { return dir.path() + "/" + name; }

    static std::string asText(const fixtures::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    const fixtures::Bytes picture = fixtures::png(4, 3, fixtures::patternPixels(4, 3));
    TempDirectory dir;
    EngineHarness engine;
    LoopbackHttpServer server;

    // Counts a hit of a route a test adds.
    void count(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[path];
    }

private:
    std::string savedWritablePath_;
    std::mutex mutex_;
    std::map<std::string, int> hits_;
};
