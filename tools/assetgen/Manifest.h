#pragma once

// The picture manifest: one line per picture (or per animation / button pair), read by the
// generator and by the tests that check its outputs. Header-only so both share one parser.
//
//   <where> <name> <W>x<H> <style> [key=value ...] ["text"]
//
// <where> is a sheet stem ("play" for play.plist + play.pvr.ccz), several joined by commas, or
// "event" / "profile" / "res" for a plain PNG file. <name> is the frame name; "name#N" is an animation of N
// frames "name_01.png" .. "name_NN.png"; a name without ".png" whose style is "button" is a button
// pair "name_01.png" (normal) and "name_02.png" (pressed). Braces expand: "{red,blue}.png" gives
// two lines, "{1..3}" a range; "$1", "$2" in the parameters and text are the chosen alternatives.
// The optional quoted text may hold "\n" for a line break. "#" starts a comment line.

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct PictureSpec {
    std::vector<std::string> places;  // sheet stems, or "event" / "profile" / "res"
    std::string name;                 // frame or file name, with ".png"
    int width = 0, height = 0;
    std::string style;
    std::map<std::string, std::string> params;
    std::string text;
    int frame = 0, frames = 0;  // animation frame 1..frames; 0 for a still
    bool pressed = false;       // the "_02" picture of a button
    int line = 0;

    std::string param(const std::string& key, const std::string& fallback = "") const {
        auto it = params.find(key);
        return it == params.end() ? fallback : it->second;
    }
    double number(const std::string& key, double fallback) const {
        auto it = params.find(key);
        return it == params.end() ? fallback : std::atof(it->second.c_str());
    }
    // 0..1 through an animation (0 for a still).
    double progress() const { return frames > 1 ? double(frame - 1) / (frames - 1) : 0.0; }
};

namespace manifest_detail {

inline std::vector<std::string> splitWords(const std::string& line, std::string& quoted) {
    std::vector<std::string> words;
    size_t q = line.find('"');
    std::string head = line;
    quoted.clear();
    if (q != std::string::npos) {
        size_t end = line.rfind('"');
        if (end > q) quoted = line.substr(q + 1, end - q - 1);
        head = line.substr(0, q);
    }
    std::istringstream in(head);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

inline std::vector<std::string> braceChoices(const std::string& body) {
    std::vector<std::string> out;
    size_t dots = body.find("..");
    if (dots != std::string::npos && body.find(',') == std::string::npos) {
        int a = std::atoi(body.substr(0, dots).c_str()), b = std::atoi(body.substr(dots + 2).c_str());
        for (int i = a; i <= b; ++i) out.push_back(std::to_string(i));
        return out;
    }
    std::string cur;
    for (char c : body) {
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Expands every brace group of the name; each result carries the chosen alternatives.
inline void expandBraces(const std::string& name, std::vector<std::string> chosen,
                         std::vector<std::pair<std::string, std::vector<std::string>>>& out) {
    size_t open = name.find('{');
    size_t close = name.find('}', open);
    if (open == std::string::npos || close == std::string::npos) {
        out.emplace_back(name, chosen);
        return;
    }
    for (const std::string& choice : braceChoices(name.substr(open + 1, close - open - 1))) {
        auto next = chosen;
        next.push_back(choice);
        expandBraces(name.substr(0, open) + choice + name.substr(close + 1), next, out);
    }
}

inline std::string substitute(std::string text, const std::vector<std::string>& chosen) {
    for (size_t i = chosen.size(); i-- > 0;) {
        const std::string key = "$" + std::to_string(i + 1);
        for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + chosen[i].size()))
            text.replace(p, key.size(), chosen[i]);
    }
    for (size_t p = text.find("\\n"); p != std::string::npos; p = text.find("\\n", p + 1)) text.replace(p, 2, "\n");
    return text;
}

inline std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ',') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

inline bool endsWithPng(const std::string& s) { return s.size() > 4 && s.compare(s.size() - 4, 4, ".png") == 0; }

}  // namespace manifest_detail

// Parses the manifest text into one entry per picture. Bad lines are reported into errors.
inline std::vector<PictureSpec> parseManifest(const std::string& text, std::vector<std::string>& errors) {
    using namespace manifest_detail;
    std::vector<PictureSpec> specs;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string quoted;
        auto words = splitWords(line, quoted);
        int w = 0, h = 0;
        if (words.size() < 4 || std::sscanf(words[2].c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            errors.push_back("manifest line " + std::to_string(number) + ": expected <where> <name> <W>x<H> <style>");
            continue;
        }
        std::vector<std::pair<std::string, std::vector<std::string>>> names;
        expandBraces(words[1], {}, names);
        if (line.find('$') != std::string::npos) {
            // every "$n" must name a brace group of the name
            size_t groups = 0;
            for (char ch : words[1]) groups += ch == '{';
            for (size_t p = line.find('$'); p != std::string::npos; p = line.find('$', p + 1)) {
                const int n = std::atoi(line.c_str() + p + 1);
                if (n < 1 || static_cast<size_t>(n) > groups)
                    errors.push_back("manifest line " + std::to_string(number) + ": $" + std::to_string(n) +
                                     " names no brace group of the name");
            }
        }
        for (const auto& [expanded, chosen] : names) {
            PictureSpec base;
            base.places = splitCommas(words[0]);
            base.width = w;
            base.height = h;
            base.style = words[3];
            base.line = number;
            base.text = substitute(quoted, chosen);
            for (size_t i = 4; i < words.size(); ++i) {
                size_t eq = words[i].find('=');
                if (eq == std::string::npos) base.params[words[i]] = "1";
                else base.params[words[i].substr(0, eq)] = substitute(words[i].substr(eq + 1), chosen);
            }
            size_t hash = expanded.find('#');
            if (hash != std::string::npos) {
                const std::string stem = expanded.substr(0, hash);
                const int n = std::atoi(expanded.substr(hash + 1).c_str());
                if (n <= 0 || n > 99) {
                    errors.push_back("manifest line " + std::to_string(number) + ": bad frame count");
                    continue;
                }
                for (int i = 1; i <= n; ++i) {
                    PictureSpec s = base;
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "_%02d.png", i);
                    s.name = stem + buf;
                    s.frame = i;
                    s.frames = n;
                    specs.push_back(s);
                }
            } else if (base.style == "button" && !endsWithPng(expanded)) {
                for (int i = 1; i <= 2; ++i) {
                    PictureSpec s = base;
                    s.name = expanded + (i == 1 ? "_01.png" : "_02.png");
                    s.pressed = (i == 2);
                    specs.push_back(s);
                }
            } else if (endsWithPng(expanded)) {
                base.name = expanded;
                specs.push_back(base);
            } else {
                errors.push_back("manifest line " + std::to_string(number) + ": name needs .png, #N or the button style");
            }
        }
    }
    return specs;
}

inline std::vector<PictureSpec> loadManifest(const std::string& path, std::vector<std::string>& errors) {
    std::ifstream file(path);
    if (!file) {
        errors.push_back("cannot read manifest " + path);
        return {};
    }
    std::stringstream buffer;
    buffer << file.rdbuf();
    return parseManifest(buffer.str(), errors);
}
