#pragma once

#include <string>
#include <vector>

// Sound recipes: one line per file, "<file> <recipe> [key=value ...]", braces expand as in the
// picture manifest ("sound/combo/combo_0{1..8}.mp3 chime step=$1").
struct SoundSpec {
    std::string file;
    std::string recipe;
    std::vector<std::pair<std::string, std::string>> params;
    double number(const std::string& key, double fallback) const;
};

std::vector<SoundSpec> parseSounds(const std::string& text, std::vector<std::string>& errors);

// Synthesises the recipe as mono samples at the given rate; empty for an unknown recipe.
std::vector<float> synthesise(const SoundSpec& sound, int rate);

// MP3 (mono, constant bit rate, no tags) of the samples.
std::string encodeMp3(const std::vector<float>& samples, int rate);
