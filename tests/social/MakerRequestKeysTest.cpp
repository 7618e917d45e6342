#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/GameUserInfo.h"
#include "engine/platform/UserDefault.h"
#include "social/EventMessageLoader.h"
#include "social/InviteLoader.h"
#include "social/RequestKeys.h"
#include "support/EngineHarness.h"

namespace {

// The game's requests to the message and invitation servers, seen by a stand-in server that
// keeps each request's path and Idempotency-Key.
class MakerRequestKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* path : {"/m/reqMessage.php", "/m/deleteMessage.php", "/i/addInviteCount.php"})
            server_.Post(path, [this](const httplib::Request& request, httplib::Response& response) {
                std::lock_guard<std::mutex> lock(mutex_);
                keys_[request.path].push_back(request.get_header_value("Idempotency-Key"));
                response.set_content("{\"success\":false}", "application/json");
            });
        server_.set_keep_alive_max_count(1);  // stop() does not wait for an idle connection
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        std::string base = "http://127.0.0.1:" + std::to_string(port_);
        UserDefault::getInstance().setStringForKey("message_server_url", base + "/m/");
        UserDefault::getInstance().setStringForKey("invite_server_url", base + "/i/");
        GameUserInfo::getInstance().userId = "1000001";
    }
    void TearDown() override {
        UserDefault::getInstance().setStringForKey("message_server_url", "");
        UserDefault::getInstance().setStringForKey("invite_server_url", "");
        server_.stop();
        thread_.join();
    }
    // The keys of the requests to `path`, once `count` of them arrived (a bounded wait).
    std::vector<std::string> keysOf(const std::string& path, std::size_t count) {
        for (int frame = 0; frame < 500; ++frame) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (keys_[path].size() >= count) return keys_[path];
            }
            harness_.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    EngineHarness harness_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> keys_;
};

} // namespace

// Every request that changes something carries a key of its own; a deletion sent again before
// an answer settled it carries the first one's key, so the server answers it as the first time;
// the deletion of another gift is a new request with a new key.
TEST_F(MakerRequestKeysTest, RequestsThatChangeSomethingCarryAKeyAndADeletionSentAgainKeepsItsKey) {
    RefPtr<EventMessageLoader> first = EventMessageLoader::create();
    first->startDelete("42");
    EventMessageLoader::create()->startDelete("42", first->requestKey());
    EventMessageLoader::create()->startDelete("43");
    std::vector<std::string> deletions = keysOf("/m/deleteMessage.php", 3);
    ASSERT_EQ(deletions.size(), 3u);
    EXPECT_EQ(std::count(deletions.begin(), deletions.end(), first->requestKey()), 2);
    EXPECT_EQ(first->requestKey().size(), 32u);

    EventMessageLoader::create()->startDownload();
    EventMessageLoader::create()->startDownload();
    InviteLoader::create()->addInviteCount(2);
    std::vector<std::string> lists = keysOf("/m/reqMessage.php", 2);
    std::vector<std::string> additions = keysOf("/i/addInviteCount.php", 1);
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(additions.size(), 1u);
    EXPECT_EQ(lists[0].size(), 32u);
    EXPECT_EQ(lists[0], lists[1]) << "the list asked for again before an answer settled it";
    EXPECT_EQ(additions[0].size(), 32u);
    // The answers (whole JSON) settled the list: the next one is a new request.
    for (int frame = 0; frame < 500 && !RequestKeys::unsettled(EventMessageLoader::kDownloadAction).empty(); ++frame) {
        harness_.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EventMessageLoader::create()->startDownload();
    lists = keysOf("/m/reqMessage.php", 3);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_NE(lists[2], lists[0]);
}
