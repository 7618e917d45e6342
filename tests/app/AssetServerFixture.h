#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AssetsDownload.h"
#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/PlistWriter.h"
#include "engine/platform/FileUtils.h"
#include "engine/net/LoopbackHttpServer.h"
#include "server/StaticFiles.h"
#include "support/EngineHarness.h"
#include "support/TempDirectory.h"
#include "ui/Common.h"

// An asset server on loopback, serving a tree of its own through zumblo-server's file routes,
// and a private writable directory for the game. Sheets are small texts; the content file lists
// them with their MD5. A test may answer any path itself instead (an error page, a slow or cut
// transfer) and sees every path that was asked for.
class AssetServerFixture : public ::testing::Test {
protected:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    static constexpr const char* kSheets[] = {"common", "login", "play", "shop"};

    void SetUp() override {
        savedWritablePath_ = FileUtils::getInstance().getWritablePath();
        FileUtils::getInstance().setWritablePath(writable_.path());
        FileUtils::createDirectory(servedDir());
        server_.server().set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            Handler handler;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                asked_.push_back(request.path);
                auto found = overrides_.find(request.path);
                if (found != overrides_.end()) handler = found->second;
            }
            if (!handler) return httplib::Server::HandlerResponse::Unhandled;
            handler(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
        StaticFiles::addRoutes(server_.server(), served_.path());
        for (const char* sheet : kSheets) serveSheet(sheet, "version 1");
        writeServedConfig();
        writeServedArchive();
    }
    void TearDown() override {
        server_.stop();
        FileUtils::getInstance().setWritablePath(savedWritablePath_);
    }

    std::string root() const { return server_.url("/"); }
    std::string servedDir() const { return served_.path() + "/" + AssetsDownload::kServerPath; }
    std::string servedPath(const std::string& name) const { return "/" + std::string(AssetsDownload::kServerPath) + name; }
    std::string assetDir() const { return writable_.path() + "/assets/"; }
    std::string local(const std::string& name) const { return assetDir() + name; }

    // A sheet pair on the server whose files carry this text (the plist's is told apart).
    void serveSheet(const std::string& name, const std::string& version) {
        FileUtils::writeText(servedDir() + name + ".plist", "<plist>" + name + " " + version + "</plist>");
        FileUtils::writeText(servedDir() + name + ".pvr.ccz", "pixels of " + name + " " + version);
    }
    // The served content file: the content tables and an "assets" entry per sheet with the MD5
    // of the served files (`md5` may change what is announced).
    RefPtr<Dictionary> contentListing(std::function<std::string(std::string)> md5 = {}) const {
        auto content = Dictionary::create();
        for (const char* table : {"KCA", "accessoryArray", "weaponArray", "itemArray", "doctorArray",
                                  "playPurchaseArray", "moneyShopValueArray"})
            content->setObject(Array::create(), table);
        auto assets = Array::create();
        for (const char* sheet : kSheets) {
            auto entry = Dictionary::create();
            entry->setText("name", sheet);
            std::string plist = digestOf(servedDir() + sheet + ".plist");
            std::string pvr = digestOf(servedDir() + sheet + ".pvr.ccz");
            entry->setText("plist", md5 ? md5(plist) : plist);
            entry->setText("pvr", md5 ? md5(pvr) : pvr);
            assets->addObject(entry);
        }
        content->setObject(assets, "assets");
        return content;
    }
    void writeServedConfig(const RefPtr<Dictionary>& content) {
        FileUtils::writeText(servedDir() + AssetsDownload::kConfigName, PlistWriter::document(content.get()));
    }
    void writeServedConfig() { writeServedConfig(contentListing()); }

    // A zip archive of the named files (name, bytes), as the server's "assets.zip".
    static void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
        zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        for (const auto& [name, bytes] : entries) {
            zip_fileinfo info{};
            ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                            Z_DEFAULT_COMPRESSION, 0),
                      ZIP_OK);
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
    }
    // The whole served tree in one archive, the content file first.
    void writeServedArchive(std::vector<std::pair<std::string, std::string>> extra = {}) {
        std::vector<std::pair<std::string, std::string>> entries;
        entries.emplace_back(AssetsDownload::kConfigName, *FileUtils::readText(servedDir() + AssetsDownload::kConfigName));
        for (const char* sheet : kSheets)
            for (const char* extension : {".plist", ".pvr.ccz"})
                entries.emplace_back(std::string(sheet) + extension,
                                     *FileUtils::readText(servedDir() + sheet + extension));
        for (auto& entry : extra) entries.push_back(std::move(entry));
        writeZip(servedDir() + AssetsDownload::kArchiveName, entries);
    }
    // The asset directory as a finished first start leaves it.
    void installServedTree() {
        AssetsDownload::createDirectory(assetDir());
        std::error_code ec;
        for (const auto& file : std::filesystem::directory_iterator(servedDir()))
            if (file.path().filename() != AssetsDownload::kArchiveName)
                std::filesystem::copy_file(file.path(), assetDir() + file.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing, ec);
    }

    void answer(const std::string& name, Handler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        overrides_[servedPath(name)] = std::move(handler);
    }
    std::vector<std::string> asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }
    void forgetAsked() {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_.clear();
    }
    // A transfer of the served file that sends its first bytes and then holds: released, it sends
    // the rest; a stopping server cuts it.
    void holdTransfer(const std::string& name) {
        std::string bytes = text(servedDir() + name);
        answer(name, [this, bytes](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(bytes.size(), "application/octet-stream",
                                          [this, bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset == 0) {
                                                  sink.write(bytes.data(), std::min<std::size_t>(1000, bytes.size()));
                                                  started_ = true;
                                                  return true;
                                              }
                                              while (!released_ && !server_.stopping()) server_.wait(5);
                                              if (!released_) return false;
                                              sink.write(bytes.data() + offset, bytes.size() - offset);
                                              return true;
                                          });
        });
    }
    // The held transfer goes on; later requests are served as usual.
    void release(const std::string& name) {
        released_ = true;
        answer(name, nullptr);
    }
    // Frames of no game time (the worker runs in real time) until the condition holds.
    bool waitFor(const std::function<bool()>& done, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            harness_.step(0);
        }
        return true;
    }
    static std::string digestOf(const std::string& path) { return Common::md5(*FileUtils::readText(path)); }
    static std::string text(const std::string& path) { return FileUtils::readText(path).value_or("<none>"); }

    EngineHarness harness_;
    TempDirectory writable_;
    TempDirectory served_;
    LoopbackHttpServer server_;
    std::atomic<bool> started_{false};
    std::atomic<bool> released_{false};

private:
    std::string savedWritablePath_;
    std::mutex mutex_;
    std::map<std::string, Handler> overrides_;
    std::vector<std::string> asked_;
};

// Keeps what an update reported, in order.
class RecordingDelegate : public AssetsDownloadDelegate {
public:
    void onError(int code) override { errors.push_back(code); }
    void onProgress(int percent) override { progress.push_back(percent); }
    void onSuccess() override { ++successes; }
    bool ended() const { return successes > 0 || !errors.empty(); }

    std::vector<int> errors;
    std::vector<int> progress;
    int successes = 0;
};
