/*
 * Checks how a setting text becomes a fault and which requests that fault then refuses. A table
 * shows what parse accepts, a fixed journey of actions goes through refusal once per setting, and
 * the last test covers fromSetting falling back to the environment variable. A fault counts the
 * requests it has seen, so each setting gets a freshly parsed object and the order of actions
 * matters.
 */
#include <gtest/gtest.h>

#include "service/ServiceFault.h"

namespace {

TEST(ServiceFault, ParsesTheSettingsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool valid;
        ServiceFault::Kind kind;
    };
    const Case cases[] = {
        {"", true, ServiceFault::Kind::None},          {"none", true, ServiceFault::Kind::None},
        {"UseHeart", true, ServiceFault::Kind::Action}, {"UseHeart:-503", true, ServiceFault::Kind::Action},
        {"each", true, ServiceFault::Kind::EachOnce},  {"each:-1", true, ServiceFault::Kind::EachOnce},
        {"every:7", true, ServiceFault::Kind::EveryNth}, {"every:7:-500", true, ServiceFault::Kind::EveryNth},
        {"every:0", false, {}},                        {"every:x", false, {}},
        {"UseHeart:5", false, {}},                     {"UseHeart:-", false, {}},
        {"Use Heart", false, {}},                      {"../x", false, {}},
        {"UseHeart:-99999999999", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<ServiceFault> fault = ServiceFault::parse(c.text);
        ASSERT_EQ(fault.has_value(), c.valid);
        if (fault) {
            EXPECT_EQ(fault->kind(), c.kind);
        }
    }
}

TEST(ServiceFault, RefusesTheRequestsItNames) {
    auto refusals = [](const char* setting, const std::vector<std::string>& actions) {
        // The dereference needs a setting that parse accepts; a request that goes through has no
        // refusal and is recorded as 0.
        ServiceFault fault = *ServiceFault::parse(setting);
        std::vector<int> out;
        for (const std::string& action : actions) out.push_back(fault.refusal(action).value_or(0));
        return out;
    };
    const std::vector<std::string> journey = {"Login", "UseHeart", "UseHeart", "UpdateResult", "Login", "UseHeart"};
    EXPECT_EQ(refusals("", journey), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(refusals("UseHeart:-42", journey), (std::vector<int>{0, -42, -42, 0, 0, -42}));
    // Each action fails the first time it appears, with -500 when the setting gives no code; the
    // repeats pass.
    EXPECT_EQ(refusals("each", journey), (std::vector<int>{-500, -500, 0, -500, 0, 0}));
    // The count runs across all actions, so requests 2, 4 and 6 are refused.
    EXPECT_EQ(refusals("every:2:-503", journey), (std::vector<int>{0, -503, 0, -503, 0, -503}));
}

TEST(ServiceFault, ABadEnvironmentValueIsIgnored) {
    setenv(ServiceFault::kEnvironmentVariable, "every:nope", 1);
    EXPECT_EQ(ServiceFault::fromSetting("").kind(), ServiceFault::Kind::None);
    setenv(ServiceFault::kEnvironmentVariable, "each", 1);
    EXPECT_EQ(ServiceFault::fromSetting("").kind(), ServiceFault::Kind::EachOnce);
    EXPECT_EQ(ServiceFault::fromSetting("UseHeart").kind(), ServiceFault::Kind::Action) << "the option wins";
    // The variable belongs to the whole process and would otherwise reach later tests.
    unsetenv(ServiceFault::kEnvironmentVariable);
}

} // namespace
