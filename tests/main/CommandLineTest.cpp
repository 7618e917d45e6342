/*
 * Feeds CommandLine::parse lists of argument strings, without a program name in front, and reads
 * the result it returns; no game is started. Lists that should run are checked for their outcome
 * first, because the options are then read from the same result. Lists that should fail need the
 * Error outcome and a telling piece of the message.
 */
#include <gtest/gtest.h>

#include "main/CommandLine.h"

using Outcome = CommandLine::Outcome;

TEST(CommandLine, DefaultsWithoutArguments) {
    auto r = CommandLine::parse({});
    ASSERT_EQ(r.outcome, Outcome::Run);
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.windowWidth, 640);
    EXPECT_EQ(r.options.windowHeight, 960);
    EXPECT_FALSE(r.options.fast);
    // An empty optional means no limit was asked for, which differs from the explicit limit of 0
    // tested below.
    EXPECT_FALSE(r.options.quitAfter.has_value());
    EXPECT_TRUE(r.options.screenshot.empty());
    EXPECT_TRUE(r.options.dataDir.empty());
    EXPECT_FALSE(r.options.demo);
}

// An option's value may be the next argument or follow an equals sign; the lists mix both forms.
TEST(CommandLine, EveryOptionInBothSpellings) {
    auto r = CommandLine::parse({"--headless", "--window", "480x720", "--data-dir=/tmp/z", "--fast", "--quit-after",
                                 "2.5", "--demo"});
    ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.windowWidth, 480);
    EXPECT_EQ(r.options.windowHeight, 720);
    EXPECT_EQ(r.options.dataDir, "/tmp/z");
    EXPECT_TRUE(r.options.fast);
    EXPECT_DOUBLE_EQ(r.options.quitAfter.value(), 2.5);
    EXPECT_TRUE(r.options.demo);

    // The capital X separates the two sizes as the small one does.
    r = CommandLine::parse({"--window=320X480", "--screenshot", "out.png", "--quit-after=0"});
    ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
    EXPECT_EQ(r.options.windowWidth, 320);
    EXPECT_EQ(r.options.screenshot, "out.png");
    EXPECT_DOUBLE_EQ(r.options.quitAfter.value(), 0);

    r = CommandLine::parse({"--mini-play", "--autoplay", "--seed", "4294967295"});
    ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
    EXPECT_TRUE(r.options.miniPlay);
    EXPECT_TRUE(r.options.autoplay);
    // This is 2^32 - 1, the largest seed of 32 bits; one more is refused in the bad input test.
    EXPECT_EQ(r.options.seed, 4294967295u);
    // An empty optional never equals 0u, so this also proves that a seed of 0 counts as given.
    EXPECT_EQ(CommandLine::parse({"--seed=0"}).options.seed, 0u);
    EXPECT_TRUE(CommandLine::parse({"--verbose"}).options.verbose);
    EXPECT_FALSE(CommandLine::parse({}).options.verbose);
    EXPECT_FALSE(CommandLine::parse({}).options.seed.has_value());
}

TEST(CommandLine, HelpAndVersionWinOverTheRest) {
    EXPECT_EQ(CommandLine::parse({"--fast", "--help"}).outcome, Outcome::Help);
    EXPECT_EQ(CommandLine::parse({"-h"}).outcome, Outcome::Help);
    EXPECT_EQ(CommandLine::parse({"--version"}).outcome, Outcome::Version);
    for (const char* option : {"--headless", "--window", "--data-dir", "--fast", "--quit-after", "--screenshot", "--demo",
                               "--mini-play", "--autoplay", "--seed"})
        EXPECT_NE(CommandLine::helpText().find(option), std::string::npos) << option;
}

TEST(CommandLine, BadInputIsAnErrorWithAReason) {
    // The fragment tells which check refused the input. "-640x960" fails on its form, while
    // "10x960" is well formed and fails on its range. "1e999" is too large for a double, and the
    // last list joins two options that are valid apart.
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--window"}, "--window needs a value"},
        {{"--window", "640"}, "WIDTHxHEIGHT"},
        {{"--window", "640x"}, "WIDTHxHEIGHT"},
        {{"--window", "-640x960"}, "WIDTHxHEIGHT"},
        {{"--window", "10x960"}, "between"},
        {{"--window", "99999x960"}, "between"},
        {{"--quit-after", "soon"}, "--quit-after"},
        {{"--quit-after", "-1"}, "--quit-after"},
        {{"--quit-after", "nan"}, "--quit-after"},
        {{"--quit-after", "1e999"}, "--quit-after"},
        {{"--data-dir="}, "--data-dir"},
        {{"--fast=yes"}, "takes no value"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--headless", "--screenshot", "a.png"}, "--headless"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "seven"}, "--seed"},
        {{"--demo", "--autoplay"}, "--demo"},
    };
    for (const Case& c : cases) {
        auto r = CommandLine::parse(c.args);
        EXPECT_EQ(r.outcome, Outcome::Error) << c.args[0];
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}
