/*
 * Turns the program's arguments into a ProgramOptions and an outcome, printing nothing itself.
 * parse walks the arguments once from left to right: it splits each into name and value, takes a
 * missing value from the next argument, checks it with a number helper or a simple test, and
 * stores it. The first bad argument ends the walk with an error text. Combinations that cannot go
 * together are checked after the walk, so the order of the options does not matter there. When an
 * option with a value is repeated, the last one counts.
 */
#include "main/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/platform/CommandLineArgument.h"
#include "service/SandboxStore.h"

namespace {

// Reads a decimal number of at most 1000000 and leaves out untouched on failure. Empty text is
// refused up front because strtol returns 0 for it with end on the terminator, which would look
// like a valid 0.
bool parseInt(const std::string& text, int& out) {
    if (text.empty() || text[0] == '+' || text[0] == '-') return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would make
    // a good number fail.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be used up, so "640px" fails at the "p". The cap also keeps a large
    // value from being cut off in the cast to int.
    if (errno != 0 || *end != '\0' || value > 1000000) return false;
    out = static_cast<int>(value);
    return true;
}

// Splits at the first x: "640x960" gives 640 and 960, while "640x960x2" fails because "960x2" is
// no number. The width may already be written when the height fails, so pass scratch variables, as
// parse does.
bool parseWindow(const std::string& text, int& width, int& height) {
    auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parseInt(text.substr(0, x), width) && parseInt(text.substr(x + 1), height);
}

bool parseSeed(const std::string& text, std::uint32_t& out) {
    // strtoull accepts a minus sign and wraps the value round, so "-18446744073709551615" would
    // come out as 1; the sign is therefore refused first.
    if (text.empty() || text[0] == '+' || text[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    // Wider than the result, so that 4294967296 is read in full and then refused by the range
    // check.
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value > 0xffffffffULL) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite turns away. Fractions and exponents pass:
    // "1.5" and "1e3" are both fine.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0) return false;
    out = value;
    return true;
}

} // namespace

// The literals join into one string, so each line carries its own line break. The window default
// and the seed range are written out by hand and have to follow ProgramOptions and parseSeed when
// those change.
std::string CommandLine::helpText() {
    return "Usage: zumblo [options]\n"
           "Zumblo, a timed puzzle-battle game.\n"
           "\n"
           "  --headless            run without a window or sound device (the null backend)\n"
           "  --window WxH          window size in points (default 640x960; another shape shows\n"
           "                        the game between bars; shown smaller when the screen is not\n"
           "                        tall enough, e.g. below 1080 pixels; resizable)\n"
           "  --data-dir DIR        writable directory (default $XDG_DATA_HOME/zumblo,\n"
           "                        or ~/.local/share/zumblo)\n"
           "  --fast                run frames as fast as possible with a fixed 1/60 s step\n"
           "  --quit-after SECONDS  quit after this much game time\n"
           "  --screenshot FILE.png on exit, save the last frame as a PNG (window only)\n"
           "  --demo                show the engine demo instead of the game\n"
           "  --mini-play           go straight into a guest game, past the splash and login\n"
           "  --autoplay            a bot plays through the touch path: from the splash, the\n"
           "                        login, the tutorial and home, game after game (with\n"
           "                        --mini-play one guest game, then it quits); a result line\n"
           "                        after each game\n"
           "  --tutorial            go straight into the tutorial's lesson (with --autoplay the\n"
           "                        bot follows it)\n"
           "  --seed N              start the game's random draws from N (0..4294967295): with\n"
           "                        --fast the same game on every run\n"
           "  --replay FILE         play a kept game again from its replay (replays/ in the\n"
           "                        writable directory keeps the last games and best.zrpl); with\n"
           "                        --headless it prints the result line the game printed\n"
           "  --check-replay FILE   check a replay quickly: its game is played by the board's rules\n"
           "                        alone (nothing drawn, no pictures decoded, no service) and one\n"
           "                        verdict line is printed (\"replay-check reached=1 score=..\");\n"
           "                        exit 0 when the game ends as the file says, else 1. FILE \"-\"\n"
           "                        reads the replay from standard input\n"
           "  --server URL          use the game service of a zumblo-server (http://HOST:PORT/ or\n"
           "                        https://HOST:PORT/)\n"
           "                        instead of the one inside the program; its players become\n"
           "                        friends by friend code (home's add-friend button), or are\n"
           "                        all friends on a server started with --everyone-friends.\n"
           "                        The content is fetched from its asset tree\n"
           "                        (URL + assets/ver1.5/) too\n"
           "  --server-ca FILE      also trust this PEM certificate (a studio's own CA, or the\n"
           "                        server's self-signed certificate) for https:// servers;\n"
           "                        certificates are always verified (setting: server_ca_file)\n"
           "  --store-failure WHAT  make the sandbox store fail, for trying the shop: a negative\n"
           "                        status (every purchase refused with it) or \"unfinished\"\n"
           "                        (paid, answer lost); also ZUMBLO_STORE_FAILURE\n"
           "  --verbose             also log the debug lines (every text to and from the game\n"
           "                        service, tokens hidden; the player's own data shown)\n"
           "  --version             print the version and exit\n"
           "  --help                print this help and exit\n"
           "\n"
           "Mouse = finger; Escape = back key; closing the window quits.\n";
}

CommandLine::Result CommandLine::parse(const std::vector<std::string>& arguments) {
    Result result;
    ProgramOptions& o = result.options;
    // Returns a copy of the result with the options read so far still in it, so a caller must look
    // at the outcome before using them.
    auto fail = [&](std::string message) {
        result.outcome = Outcome::Error;
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        auto [name, value, inlineValue] = CommandLineArgument::split(arguments[i]);
        // An option that reads a value below has to be in this list. Without it, a value given as
        // the next argument would not be fetched but taken for an option of its own.
        auto takesValue = name == "--window" || name == "--data-dir" || name == "--quit-after" || name == "--screenshot" ||
                          name == "--server" || name == "--server-ca" || name == "--store-failure" || name == "--seed" || name == "--replay" ||
                          name == "--check-replay";
        // The next argument is taken as it stands, even if it looks like an option: "--data-dir
        // --fast" makes "--fast" the directory. Advancing i keeps it from being parsed a second
        // time.
        if (takesValue && !inlineValue) {
            if (i + 1 >= arguments.size()) return fail(name + " needs a value");
            value = arguments[++i];
        } else if (!takesValue && inlineValue) {
            // An unknown name with "=" ends here too, so "--foo=1" is answered with "takes no
            // value", not with "unknown option".
            return fail(name + " takes no value");
        }

        // Help and version end the walk at once: later arguments are not looked at and the
        // combination checks are skipped. A bad argument before them still gives an error.
        if (name == "--help" || name == "-h") {
            result.outcome = Outcome::Help;
            return result;
        } else if (name == "--version") {
            result.outcome = Outcome::Version;
            return result;
        } else if (name == "--headless") {
            o.headless = true;
        } else if (name == "--fast") {
            o.fast = true;
        } else if (name == "--demo") {
            o.demo = true;
        } else if (name == "--mini-play") {
            o.miniPlay = true;
        } else if (name == "--autoplay") {
            o.autoplay = true;
        } else if (name == "--tutorial") {
            o.tutorial = true;
        } else if (name == "--verbose") {
            o.verbose = true;
        } else if (name == "--seed") {
            std::uint32_t seed = 0;
            if (!parseSeed(value, seed)) return fail("--seed expects a whole number from 0 to 4294967295, not \"" + value + "\"");
            // Stored in an optional, so a seed of 0 stays distinct from no seed; quitAfter does
            // the same for 0 seconds.
            o.seed = seed;
        } else if (name == "--replay") {
            if (value.empty()) return fail("--replay needs a replay file");
            o.replayFile = value;
        } else if (name == "--check-replay") {
            if (value.empty()) return fail("--check-replay needs a replay file (or - for standard input)");
            o.checkReplayFile = value;
            o.headless = true;
        } else if (name == "--server") {
            // rfind from position 0 can match only at the very start, which makes this a prefix
            // test. It is case-sensitive, and nothing after the scheme is checked here.
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
                return fail("--server expects an http:// or https:// address, like http://192.168.0.10:8765/, not \"" + value + "\"");
            o.serverUrl = value;
        } else if (name == "--server-ca") {
            if (value.empty()) return fail("--server-ca needs a certificate file");
            o.serverCa = value;
        } else if (name == "--store-failure") {
            // The parsed failure serves only as a test; the option keeps the text.
            if (!SandboxStore::Failure::parse(value))
                return fail("--store-failure expects a negative status or \"unfinished\", not \"" + value + "\"");
            o.storeFailure = value;
        } else if (name == "--window") {
            int w = 0, h = 0;
            if (!parseWindow(value, w, h)) return fail("--window expects WIDTHxHEIGHT in points, like 640x960, not \"" + value + "\"");
            // The limits themselves are allowed: sides of 64 and 8192 pass, 63 and 8193 do not.
            if (w < kMinWindowSide || h < kMinWindowSide || w > kMaxWindowSide || h > kMaxWindowSide)
                return fail("--window sides must be between " + std::to_string(kMinWindowSide) + " and " +
                            std::to_string(kMaxWindowSide) + " points");
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (name == "--data-dir") {
            if (value.empty()) return fail("--data-dir needs a directory");
            o.dataDir = value;
        } else if (name == "--quit-after") {
            double seconds = 0;
            if (!parseSeconds(value, seconds)) return fail("--quit-after expects seconds (0 or more), not \"" + value + "\"");
            o.quitAfter = seconds;
        } else if (name == "--screenshot") {
            if (value.empty()) return fail("--screenshot needs a file name");
            o.screenshot = value;
        } else {
            return fail("unknown option " + name + " (try --help)");
        }
    }
    // --mini-play, --autoplay and --tutorial are not checked against each other, as the bot can be
    // combined with either of the other two.
    if (o.demo && (o.miniPlay || o.autoplay || o.tutorial))
        return fail("--mini-play, --autoplay and --tutorial play the game; they cannot be used with --demo");
    if (!o.replayFile.empty() && (o.demo || o.miniPlay || o.autoplay || o.tutorial))
        return fail("--replay plays a kept game; it cannot be used with --demo, --mini-play, --autoplay or --tutorial");
    // Has to stay ahead of the headless check below. --check-replay turns headless on, so a
    // --screenshot beside it would otherwise be answered with a message about --headless, which
    // the user may never have typed.
    if (!o.checkReplayFile.empty() && (!o.replayFile.empty() || o.demo || o.miniPlay || o.autoplay || o.tutorial ||
                                       !o.serverUrl.empty() || !o.screenshot.empty()))
        return fail("--check-replay checks a replay alone; it cannot be used with --replay, --demo, --mini-play, "
                    "--autoplay, --tutorial, --server or --screenshot");
    if (o.headless && !o.screenshot.empty()) return fail("--screenshot needs the window; it cannot be used with --headless");
    return result;
}
