// Every input that once crashed, hung or misled a reader, read again the way the game reads it:
// each must end in a log line and a safe fallback.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <rapidjson/document.h>

#include "bridge/BridgeFixture.h"
#include "bridge/BridgeLogText.h"
#include "engine/core/JsonMembers.h"
#include "engine/core/JsonReader.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/PropertyList.h"
#include "engine/platform/KeptCopies.h"
#include "engine/platform/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/SheetFixture.h"
#include "host/desktop/HttpServiceClient.h"
#include "profile/PublicDataString.h"
#include "server/ServiceHttpServer.h"
#include "service/ServiceWire.h"
#include "service/SqliteStore.h"
#include "support/HostileFile.h"
#include "support/ServiceLoad.h"
#include "support/TempDirectory.h"
#include "ui/Common.h"

namespace {

// Copies by iterator, so a NUL inside the text is kept and does not end it.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Leaves out empty lines, which lets deliver read the first character of a line without checking
// its length.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// Feeds stored answers to the bridge and finds the files the game leaves behind in the test's
// directory. Tests register their callbacks first and then call deliver, which sends the lines in
// file order.
class HostileAnswerTest : public BridgeFixture {
protected:
    // The answer files: one answer a line, the first character picks the target (S success, E error).
    void deliver(const std::string& file) {
        for (const auto& line : lines(hostileFile(file))) {
            // Any first character other than S counts as an error answer.
            if (line[0] == 'S') answer(line.substr(1));
            else answerError(line.substr(1));
        }
    }
    std::vector<std::filesystem::path> filesStartingWith(const std::string& stem) const {
        std::vector<std::filesystem::path> files;
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test.
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind(stem, 0) == 0) files.push_back(e.path());
        return files;
    }
    GameUserInfo& user() { return GameUserInfo::getInstance(); }
};

} // namespace

TEST(HostilePropertyList, TextsHoldingANulAreRefusedWithALogLine) {
    for (const char* file : {"nul-in-xml-string.plist", "nul-in-binary-key.plist", "nul-in-binary-string.plist"}) {
        SCOPED_TRACE(file);
        LogCapture log;
        EXPECT_FALSE(PropertyList::parse(hostileFile(file)));
        EXPECT_TRUE(log.contains("NUL")) << file;
    }
}

TEST_F(HostileAnswerTest, ATokenHoldingANulIsRefusedAndTheUserDefaultsStayReadable) {
    // An unrelated value stored beforehand shows at the end whether the file as a whole survived
    // the refused token.
    UserDefault::getInstance().setStringForKey("Refusal", "20261224");
    int calls = 0;
    bridge().tokenListener([&] { ++calls; }, {});
    LogCapture log;
    deliver("token-with-nul.txt");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.contains("unusable token"));
    // Drops the loaded values, so the lookups below have to come from the saved file.
    UserDefault::getInstance().reset();
    EXPECT_TRUE(PropertyList::dictionaryFromFile(UserDefault::getInstance().filePath()));
    // The default "none" tells a missing key from an empty one: the refused token is expected to
    // leave a stored empty text.
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("access_token", "none"), "");
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("refresh_token", "none"), "");
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("Refusal"), "20261224");
}

TEST_F(HostileAnswerTest, AUserDefaultValueHoldingANulIsRefused) {
    LogCapture log;
    UserDefault::getInstance().setStringForKey("access_token", "old");
    // The length 3 is needed because a string built from the bare literal would stop at the NUL
    // and hold only "A". The refused write must leave the old value in place.
    UserDefault::getInstance().setStringForKey("access_token", std::string("A\0B", 3));
    EXPECT_TRUE(log.contains("NUL"));
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("access_token"), "old");
}

TEST_F(HostileAnswerTest, AnUnreadableUserDefaultsFileIsKeptBesideTheNewOne) {
    const std::string damaged = hostileFile("nul-in-xml-string.plist");
    // The damaged file has to be there before the first lookup, which is what loads it.
    ASSERT_TRUE(FileUtils::writeText(UserDefault::getInstance().filePath(), damaged, 0600));
    LogCapture log;
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("access_token", "none"), "none");
    EXPECT_TRUE(log.contains("unreadable"));
    // Saving a new value must not destroy the damaged file, so by now its content has to sit under
    // another name, byte for byte.
    UserDefault::getInstance().setStringForKey("access_token", "new");
    ASSERT_TRUE(UserDefault::getInstance().flush());
    auto kept = filesStartingWith("UserDefault_unreadable_");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(FileUtils::readText(kept[0].string()).value_or(""), damaged);
    // The user defaults hold access tokens, so the copy must be readable and writable by its owner
    // alone, like the 0600 file it came from.
    EXPECT_EQ(std::filesystem::status(kept[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(HostileAnswerTest, ExtremeHeartCountsAndServerTimesAreClampedBeforeArithmetic) {
    // Both requests are registered before the answers arrive. The loaded count is cut to the lower
    // limit and the used heart is then taken off: with a limit of 100 the result would be -100 - 1
    // = -101. Without the cut, subtracting from the smallest int would overflow.
    bridge().loadHeartInfo([](int) {}, {}, 2);
    bridge().useHeart([] {}, {}, 1);
    deliver("heart-int-min.txt");
    EXPECT_EQ(user().heart, -JsonMembers::kInt32Limit - 1) << "clamped, then one used";

    bridge().loadGameUserInfo([](int) {}, {}, 1);
    deliver("server-time-min.txt");
    EXPECT_EQ(user().serverTime, -JsonMembers::kInt64Limit);
    // The adjusted time has to stay at the same bound and not run past it.
    EXPECT_EQ(user().getAdjustedTime(), -JsonMembers::kInt64Limit);
}

TEST_F(HostileAnswerTest, AnswersNestedTooDeeplyAreRefusedWithoutRecursing) {
    // A reader that calls itself for each level would need 150000 stack frames here. Opening and
    // closing brackets match, so the depth is the sole reason to refuse the text.
    constexpr int depth = 150000;
    // The token names make the log filter parse the answer too.
    std::string text = R"({"action":"LoadGameUserInfo","tag":1,"result":{"access_token":"x","private_data":)" +
                       std::string(depth, '[') + std::string(depth, ']') + "}}";
    int calls = 0;
    bridge().loadGameUserInfo([&](int) { ++calls; }, {}, 1);
    LogCapture log;
    answer(text);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.contains("not a JSON object"));
    EXPECT_EQ(BridgeLogText::forLog(text).find("SECRET"), std::string::npos);
    rapidjson::Document document;
    EXPECT_FALSE(JsonReader::parse(document, text));
    // The deepest permitted nesting must still parse, which shows that the limit refuses nothing
    // below it.
    EXPECT_TRUE(JsonReader::parse(document, std::string(JsonReader::kMaxDepth, '[') +
                                                std::string(JsonReader::kMaxDepth, ']')));
    EXPECT_FALSE(JsonDictionaryConverter::parse(std::string(depth, '[') + std::string(depth, ']')));
}

TEST_F(HostileAnswerTest, UnusablePrivateDataBackupsAreBoundedToTheMostRecent) {
    std::string last;
    for (int i = 0; i < 50; ++i) {
        rapidjson::Document document(rapidjson::kObjectType);
        // Every round has a different n, from 0 to 49, so the kept files can be told apart by
        // content and the newest is the one with 49.
        last = R"({"V":"2","n":")" + std::to_string(i) + "\"}";
        document.AddMember("private_data", rapidjson::Value(last.c_str(), document.GetAllocator()),
                           document.GetAllocator());
        user().setGameUserInfoFromJSON(document);
    }
    auto kept = filesStartingWith("unusable_private_data_");
    EXPECT_EQ(kept.size(), static_cast<std::size_t>(KeptCopies::kKept));
    bool lastKept = false;
    // Directory order is not defined, so all kept files are compared and one match is enough.
    for (const auto& file : kept) lastKept = lastKept || FileUtils::readText(file.string()).value_or("") == last;
    EXPECT_TRUE(lastKept);
}

TEST(HostilePublicData, TheGamesOwnRewriteOfAnAcceptedStringReadsBack) {
    const std::string text = lines(hostileFile("public-string-rewrite.txt")).at(0);
    auto parsed = PublicDataString::parse(text, 12);
    ASSERT_TRUE(parsed);
    // Formats the parsed data with the game's own writer and parses the outcome again, so a text
    // the reader accepts cannot turn into one it refuses after a save.
    std::string rewritten = PublicDataString::format(parsed.get());
    auto again = PublicDataString::parse(rewritten, 12);
    ASSERT_TRUE(again) << rewritten;
    EXPECT_EQ(again->textForKey("st_msg"), "hello");
    EXPECT_EQ(again->dictionaryForKey("AD")->textForKey("WC"), "12");
    EXPECT_EQ(again->dictionaryForKey("PD")->textForKey("WP"), "1");
}

TEST(HostileContent, FrameCountsAboveTheMaximumAreRefused) {
    auto item = Dictionary::create();
    // The largest 32-bit int, as text. The expected answer is the fallback of 9 frames, not a
    // count cut down to the maximum.
    item->setText("numberOfAni", "2147483647");
    LogCapture log;
    EXPECT_EQ(ContentTables::itemAnimation(item.get()).frames, 9);
    EXPECT_TRUE(log.contains("numberOfAni"));
    auto start = std::chrono::steady_clock::now();
    // The first call asks for far too many frames. In the second the count is a modest 5, but
    // numbering from INT_MAX would overflow at the next frame. Both must give an empty animation.
    EXPECT_TRUE(Animation::createWithNumberedFrames("fire", 1, INT_MAX, 0.1f)->frames().empty());
    EXPECT_TRUE(Animation::createWithNumberedFrames("fire", INT_MAX, 5, 0.1f)->frames().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "refused, not walked";
}

class HostilePictureTest : public ResourceTest {};

TEST_F(HostilePictureTest, PicturesThatLoopedOrBypassedTheSizeCheckAreRefused) {
    for (const char* file : {"png-chunk-4k.png", "jpeg-header-svg-16k.jpg", "jpeg-header-bad-svg-leak.jpg"}) {
        SCOPED_TRACE(file);
        LogCapture log;
        EXPECT_FALSE(Image::decode(bytes(hostileFile(file)), file));
        // The log line has to carry the file's name, so that a refused picture can be found.
        EXPECT_TRUE(log.contains(file));
    }
}

TEST_F(HostilePictureTest, TheDataMustBeTheFormatItsNameSays) {
    // The same PNG bytes are offered under every name, so the name alone decides the outcome. The
    // ending is compared without regard to case, and a web address is not held to its ending:
    // pic.jpg?s=1 still decodes as PNG.
    auto png = fixtures::png(2, 2, fixtures::patternPixels(2, 2));
    struct Case {
        const char* name;
        bool decodes;
    } cases[] = {{"a.png", true}, {"a.PNG", true}, {"a.jpg", false}, {"a.pvr.ccz", false},
                 {"http://x/pic", true}, {"http://x/pic.jpg?s=1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::decode(png, c.name).has_value(), c.decodes);
    }
}

TEST_F(HostilePictureTest, SheetFramesWithNumbersThatAreNotFiniteAreRefused) {
    writeText("nan.plist", hostileFile("sheet-nan-frame.plist"));
    write("nan.png", fixtures::png(16, 16, fixtures::patternPixels(16, 16)));
    LogCapture log;
    // Loading the sheet counts as a success although both of its frames are dropped; each leaves
    // its own log line, hence the count of 2.
    EXPECT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("nan.plist"));
    EXPECT_FALSE(SpriteFrameCache::getInstance().hasSpriteFrame("a.png"));
    EXPECT_FALSE(SpriteFrameCache::getInstance().hasSpriteFrame("b.png"));
    EXPECT_EQ(log.count("is malformed"), 2);
}

TEST_F(HostilePictureTest, PictureNamesFromContentStayInsideTheSearchPaths) {
    TempDirectory outside;
    // A real, readable picture lies outside, so a name that leads to it fails because it is
    // refused and not because nothing is there.
    ASSERT_TRUE(FileUtils::writeData(outside.file("x.png"), fixtures::png(2, 2, fixtures::patternPixels(2, 2))));
    ASSERT_TRUE(FileUtils::createDirectory(dir_.file("sub")));
    FileUtils::getInstance().setSearchPaths({dir_.file("sub") + "/"});
    std::string above = "../" + std::filesystem::path(outside.path()).filename().string() + "/x.png";
    // Climbs out of the search path itself. With the search path /t/a/sub and the other directory
    // /t/b, ../../b/x.png would lead to /t/b/x.png, while the name above counts from /t/a.
    std::string relativeToSub = "../../" + std::filesystem::path(outside.path()).filename().string() + "/x.png";
    for (const std::string& name : {outside.file("x.png"), above, relativeToSub}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SpriteFrameCache::getInstance().hasSpriteFrame(name));
    }
    LogCapture log;
    EXPECT_FALSE(Common::loadImage("../../etc/sheet.plist"));
    EXPECT_TRUE(log.contains("refused"));
}

namespace {

// A game service on a loopback port, posted to as any client on the network could.
class HostileServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts one server instance over a database file in the test's own directory.
        instances_ = ServiceLoad::Instances::start([this] { return SqliteStore::open(dir_.file("game_service.db")); }, 1);
        ASSERT_TRUE(instances_);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", instances_->servers.front()->port());
        // Ten seconds without an answer end the request, so a hung server fails the test and does
        // not block it.
        client_->set_read_timeout(10);
    }
    // Returns the HTTP status, or -1 when no answer came, which keeps a server that went down
    // apart from one that refused with 400.
    int post(const std::string& body) {
        httplib::Result result = client_->Post(ServiceWire::kPath, body, ServiceWire::kContentType);
        return result ? result->status : -1;
    }

    // Members are destroyed in reverse order, so the directory declared first outlives the client
    // and the server whose database lies in it.
    TempDirectory dir_;
    std::unique_ptr<ServiceLoad::Instances> instances_;
    std::unique_ptr<httplib::Client> client_;
};

} // namespace

TEST_F(HostileServiceTest, DeeplyNestedRequestsAreRefusedAndTheServerGoesOn) {
    const std::string login = ServiceWire::encodeRequest({R"({"action":"Login"})", {}, "device-1", "Ana", {}});
    for (const char* file : {"server-deep-envelope-150k.body", "server-deep-request-text-150k.body"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(post(hostileFile(file)), 400);
        // An ordinary login after each refusal shows that the server still answers, and decoding
        // the reply shows that it is more than a bare status.
        httplib::Result next = client_->Post(ServiceWire::kPath, login, ServiceWire::kContentType);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->status, 200);
        std::optional<ServiceReply> reply = ServiceWire::decodeReply(next->body);
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->empty());
    }
}

TEST(HostileServiceReply, ADeeplyNestedReplyIsACleanFailureOfTheClient) {
    httplib::Server server;
    server.Post(ServiceWire::kPath, [](const httplib::Request&, httplib::Response& response) {
        response.set_content(hostileFile("service-deep-reply-150k.json"), ServiceWire::kContentType);
    });
    // Binding comes before the thread, so the port is known and checked by the time the client
    // needs it.
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // listen_after_bind blocks until stop is called, so it needs a thread of its own.
    std::thread serving([&] { server.listen_after_bind(); });
    // Waits up to about 2 seconds for the server to run, so the client does not connect too early.
    for (int i = 0; i < 2000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::unique_ptr<HttpServiceClient> client = HttpServiceClient::create("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(client);
    LogCapture log;
    EXPECT_FALSE(client->exchange({R"({"action":"Login"})", {}, "device-1", "Ana", {}}));
    EXPECT_TRUE(log.contains("not a service reply"));
    // stop makes listen_after_bind return; joining first would wait forever.
    server.stop();
    serving.join();
}

TEST(HostileJsonText, TextsBeyondTheReadersBoundsAreRefused) {
    struct Case {
        const char* what;
        std::string text;
        bool read;
    };
    // The cases sit on both sides of the bounds: kMaxDepth brackets pass and one more fails. The
    // two quotes take the long text to kMaxBytes + 2. Lengths are given where a NUL is inside, as
    // a literal would end there: {} is 2 bytes, the NUL 1 and the rest 10, together 13.
    const Case cases[] = {
        {"at the depth limit", std::string(JsonReader::kMaxDepth, '[') + std::string(JsonReader::kMaxDepth, ']'), true},
        {"one deeper", std::string(JsonReader::kMaxDepth + 1, '[') + std::string(JsonReader::kMaxDepth + 1, ']'), false},
        {"objects nested deeper", [] {
             std::string text;
             // Counts from 0 up to and including kMaxDepth, which opens kMaxDepth + 1 objects and
             // matches the closing braces below.
             for (int i = 0; i <= JsonReader::kMaxDepth; ++i) text += "{\"a\":";
             return text + "1" + std::string(JsonReader::kMaxDepth + 1, '}');
         }(), false},
        {"longer than the size limit", "\"" + std::string(JsonReader::kMaxBytes, 'a') + "\"", false},
        {"a NUL after the value", std::string("{}\0{\"more\":1}", 13), false},
        {"a NUL inside a string", std::string("\"a\0b\"", 5), false},
        {"a byte order mark before the value", "\xEF\xBB\xBF{\"a\":[1]}", true},
    };
    for (const Case& c : cases) {
        rapidjson::Document document;
        EXPECT_EQ(JsonReader::parse(document, c.text), c.read) << c.what;
        if (!c.read) {
            // A refused text must leave the document null, so a caller cannot pick up values from
            // a half-read one.
            EXPECT_TRUE(document.IsNull()) << c.what;
        }
    }
}
