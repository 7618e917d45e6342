/*
 * Turns text lines that describe sounds into MP3 bytes, building the waveforms from sines and
 * filtered noise. parseSounds splits a line into file, recipe and key=value strings; synthesise
 * picks the branch for the recipe, reads its parameters by name with a fallback, and has the add
 * helpers mix layers into one float buffer; encodeMp3 turns that buffer into 16-bit samples for
 * LAME. The helpers add to what is already there and lengthen the buffer when needed, so layers
 * may overlap and come in any order. Levelling has to follow the last layer. Noise starts from
 * fixed seeds, so equal specs give equal samples.
 */
#include "Sounds.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Manifest.h"

namespace {

constexpr double kTwoPi = 2 * M_PI;

// Equal temperament: 0 gives 440 Hz, 12 gives 880 Hz, 3 gives about 523 Hz and -33 about 65.4 Hz.
double noteFrequency(double semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

struct Noise {
    uint32_t state = 22222;
    double next() {
        // The unsigned wrap at 32 bits is the modulus of this linear congruential generator, so
        // state has to stay a uint32_t.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat soonest in such a generator, and maps the other 24 to
        // -1 (inclusive) up to 1 (exclusive).
        return (state >> 8) / double(1 << 24) * 2 - 1;
    }
};

// Adds a decaying tone at time t0.
void addTone(std::vector<float>& out, int rate, double t0, double freq, double dur, double gain, double decay,
             double harmonics = 0.3, double attack = 0.004) {
    // Times are cut to whole samples; t0 and dur must not be negative, as the result is unsigned.
    const size_t start = static_cast<size_t>(t0 * rate), n = static_cast<size_t>(dur * rate);
    if (out.size() < start + n) out.resize(start + n, 0.f);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        // Linear attack, exponential decay, then a 10 ms fade to zero so that the tone does not
        // end in a click. With decay 40 the level at 0.05 s is e^-2, about 0.14.
        const double env = std::min(1.0, t / attack) * std::exp(-t * decay) * std::min(1.0, (dur - t) / 0.01);
        const double v = std::sin(kTwoPi * freq * t) + harmonics * std::sin(kTwoPi * 2 * freq * t) +
                         harmonics * 0.4 * std::sin(kTwoPi * 3 * freq * t);
        out[start + i] += static_cast<float>(gain * env * v);
    }
}

void addNoise(std::vector<float>& out, int rate, double t0, double dur, double gain, double decay, double smooth,
              uint32_t seed) {
    Noise noise;
    noise.state = seed;
    const size_t start = static_cast<size_t>(t0 * rate), n = static_cast<size_t>(dur * rate);
    if (out.size() < start + n) out.resize(start + n, 0.f);
    double low = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        // One-pole low-pass: smooth 1 passes the raw noise, while 0.05 follows it slowly and
        // leaves a quieter rumble.
        low += (noise.next() - low) * smooth;
        const double env = std::min(1.0, t / 0.003) * std::exp(-t * decay) * std::min(1.0, (dur - t) / 0.01);
        out[start + i] += static_cast<float>(gain * env * low);
    }
}

void addSweep(std::vector<float>& out, int rate, double t0, double f0, double f1, double dur, double gain,
              double square) {
    const size_t start = static_cast<size_t>(t0 * rate), n = static_cast<size_t>(dur * rate);
    if (out.size() < start + n) out.resize(start + n, 0.f);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        // The pitch moves by equal ratios, not equal steps: from 300 to 1200 Hz the halfway point
        // is 600. f0 must not be zero.
        const double u = double(i) / n, f = f0 * std::pow(f1 / f0, u);
        // Phase is summed sample by sample because f changes; sin(kTwoPi * f * t) with a moving f
        // would give the wrong pitch.
        phase += kTwoPi * f / rate;
        double v = std::sin(phase);
        // Blends from a pure sine (square 0) to a square wave of half height (square 1).
        v = v * (1 - square) + (v > 0 ? 1 : -1) * square * 0.5;
        const double env = std::min(1.0, u * 40) * (1 - u);
        out[start + i] += static_cast<float>(gain * env * v);
    }
}

// Empty text gives an empty list, and an item that is not a number counts as 0.
std::vector<double> numberList(const std::string& text) {
    std::vector<double> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::atof(item.c_str()));
    return out;
}

std::string textParam(const SoundSpec& s, const std::string& key, const std::string& fallback) {
    for (const auto& [k, v] : s.params)
        if (k == key) return v;
    return fallback;
}

// A short looping tune: chords, bass, an arpeggio and a light beat.
void music(std::vector<float>& out, const SoundSpec& s, int rate) {
    // Tempo 120 makes a beat 0.5 s and a bar 2 s, so the default 8 bars last 16 s.
    const double tempo = s.number("tempo", 120), beat = 60.0 / tempo;
    const int bars = static_cast<int>(s.number("bars", 8));
    const double key = s.number("key", 0);
    const bool minor = textParam(s, "mood", "major") == "minor";
    // Chord roots in semitones above the key, one per bar, starting over after four bars.
    const std::vector<int> progression = minor ? std::vector<int>{0, 5, 3, 7} : std::vector<int>{0, 7, 9, 5};
    const double total = bars * 4 * beat;
    out.assign(static_cast<size_t>(total * rate) + 1, 0.f);
    const double lead = s.number("lead", 1);
    for (int bar = 0; bar < bars; ++bar) {
        const int root = progression[bar % progression.size()];
        // Picks the chords that take a minor third: roots 0 and 5 in a minor tune, only root 9 in
        // a major one.
        const bool minorChord = minor ? (root == 0 || root == 5) : (root == 9);
        const int third = minorChord ? 3 : 4;
        const double t0 = bar * 4 * beat;
        for (int b = 0; b < 4; ++b) {
            addTone(out, rate, t0 + b * beat, noteFrequency(key + root - 33), beat * 0.9, 0.16, 3, 0.5);
            // Beats 0 and 2 get a dull thump, the other two a short bright tick. The seed changes
            // with bar and beat, so hits differ yet repeat from run to run.
            if (b % 2 == 0) addNoise(out, rate, t0 + b * beat, 0.12, 0.22, 30, 0.08, 100 + bar * 4 + b);
            else addNoise(out, rate, t0 + b * beat, 0.08, 0.1, 40, 0.9, 200 + bar * 4 + b);
        }
        const int arp[] = {0, third, 7, 12, 7, third, 0, 7};
        for (int k = 0; k < 8; ++k)
            addTone(out, rate, t0 + k * beat / 2, noteFrequency(key + root + arp[k] - 9), beat * 0.45, 0.07 * lead, 6, 0.2);
        if (lead > 0) {
            const int melody[] = {12, 14, 16, 19, 16, 14, 12, 7};
            // Stepping by 3 through 8 entries visits 0, 3, 6, 1, 4, 7, 2, 5, so eight bars in a
            // row start on different entries.
            const int note = melody[(bar * 3) % 8] + (minor ? -1 : 0);
            addTone(out, rate, t0, noteFrequency(key + root + note - 9), beat * 1.8, 0.08 * lead, 1.5, 0.15);
            addTone(out, rate, t0 + 2 * beat, noteFrequency(key + root + melody[(bar * 3 + 1) % 8] - 9), beat * 1.8,
                    0.07 * lead, 1.5, 0.15);
        }
    }
    // Cuts back to exactly the given bars, dropping the spare sample from above, so a loop comes
    // round on the beat.
    out.resize(static_cast<size_t>(total * rate));
}

}  // namespace

// The first match wins when a key is repeated. A value that is present but not numeric gives 0,
// not the fallback.
double SoundSpec::number(const std::string& key, double fallback) const {
    for (const auto& [k, v] : params)
        if (k == key) return std::atof(v.c_str());
    return fallback;
}

std::vector<SoundSpec> parseSounds(const std::string& text, std::vector<std::string>& errors) {
    std::vector<SoundSpec> specs;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so the reported number matches the line in the text.
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        if (w.size() < 2) {
            errors.push_back("sounds line " + std::to_string(number) + ": expected <file> <recipe>");
            continue;
        }
        std::vector<std::pair<std::string, std::vector<std::string>>> files;
        // One line can yield several specs; chosen holds what the braces stood for in that name,
        // for use in the parameter values.
        manifest_detail::expandBraces(w[0], {}, files);
        for (const auto& [file, chosen] : files) {
            SoundSpec s;
            s.file = file;
            s.recipe = w[1];
            for (size_t i = 2; i < w.size(); ++i) {
                const size_t eq = w[i].find('=');
                if (eq == std::string::npos) continue;
                // Splits at the first '=', so a value may hold further ones: a=b=c gives key a and
                // value b=c.
                s.params.emplace_back(w[i].substr(0, eq), manifest_detail::substitute(w[i].substr(eq + 1), chosen));
            }
            specs.push_back(s);
        }
    }
    return specs;
}

std::vector<float> synthesise(const SoundSpec& s, int rate) {
    std::vector<float> out;
    const std::string& r = s.recipe;
    const double gain = s.number("gain", 0.6);
    if (r == "blip") {
        addTone(out, rate, 0, s.number("freq", 900), s.number("dur", 0.08), gain, s.number("decay", 40), 0.2);
    } else if (r == "chime") {  // rising notes; step moves the whole chime up
        const auto notes = numberList(textParam(s, "notes", "0,4,7,12"));
        // A step is two semitones, so step=3 lifts the chime by 6. Notes start gap apart but last
        // dur, so they ring over one another.
        const double step = s.number("step", 0) * 2, gap = s.number("gap", 0.06);
        for (size_t i = 0; i < notes.size(); ++i)
            addTone(out, rate, i * gap, noteFrequency(notes[i] + step + s.number("base", 3)), s.number("dur", 0.5), gain / 2,
                    s.number("decay", 7), 0.25);
    } else if (r == "sweep") {
        addSweep(out, rate, 0, s.number("from", 300), s.number("to", 1200), s.number("dur", 0.3), gain,
                 s.number("square", 0.3));
    } else if (r == "noise") {
        addNoise(out, rate, 0, s.number("dur", 0.3), gain, s.number("decay", 10), s.number("smooth", 0.3), 1234);
    } else if (r == "boom") {
        addSweep(out, rate, 0, s.number("from", 160), s.number("to", 40), s.number("dur", 0.6), gain, 0);
        addNoise(out, rate, 0, s.number("dur", 0.6), gain * 0.8, 6, 0.12, 77);
    } else if (r == "crackle") {  // ice and glass: bright noise grains
        Noise n;
        const double dur = s.number("dur", 0.4);
        for (int i = 0; i < 14; ++i) {
            // With dur 0.4 the grains start before 0.32 s and, being 50 ms long, end before the
            // noise bed does.
            const double t = (n.next() * 0.5 + 0.5) * dur * 0.8;
            addTone(out, rate, t, 2000 + 1500 * (n.next() * 0.5 + 0.5), 0.05, gain * 0.35, 60, 0.1);
        }
        addNoise(out, rate, 0, dur, gain * 0.4, 8, 0.9, 55);
    } else if (r == "beep") {
        const int count = static_cast<int>(s.number("count", 1));
        for (int i = 0; i < count; ++i)
            addTone(out, rate, i * s.number("gap", 0.15), s.number("freq", 880), s.number("dur", 0.12), gain, 8, 0.1);
    } else if (r == "fanfare") {
        const auto notes = numberList(textParam(s, "notes", "0,4,7,12,7,12"));
        const double gap = s.number("gap", 0.12);
        for (size_t i = 0; i < notes.size(); ++i)
            addTone(out, rate, i * gap, noteFrequency(notes[i] + s.number("base", 3)), gap * 2.5, gain / 2, 3, 0.5);
    } else if (r == "firework") {
        addSweep(out, rate, 0, 400, 1600, 0.35, gain * 0.4, 0);
        addNoise(out, rate, 0.35, 0.8, gain, 5, 0.5, 999);
        if (s.number("crowd", 0) > 0) addNoise(out, rate, 0.3, 1.5, gain * 0.4, 1.5, 0.05, 4242);
    } else if (r == "music") {
        music(out, s, rate);
    }
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    // Only turns loud mixes down: a peak of 1.9 halves the samples, a quiet sound keeps its level,
    // and an empty or silent buffer never reaches the division.
    if (peak > 0.95f)
        for (float& v : out) v *= 0.95f / peak;
    return out;
}

std::string encodeMp3(const std::vector<float>& samples, int rate) {
    lame_global_flags* gf = lame_init();
    lame_set_num_channels(gf, 1);
    // Equal input and output rates keep LAME from resampling. The settings have to be made before
    // lame_init_params, which fixes them.
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, 64);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_write_id3tag_automatic(gf, 0);
    std::string out;
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return out;
    }
    std::vector<short> pcm(samples.size());
    // Clamping comes before the cast, so samples stay within -32000 to 32000 and fit a short.
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<short>(std::clamp(samples[i], -1.f, 1.f) * 32000);
    // The size LAME asks for as its worst case; the same buffer then serves the flush.
    std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * pcm.size()) + 7200);
    int n = lame_encode_buffer(gf, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), buffer.data(),
                               static_cast<int>(buffer.size()));
    if (n > 0) out.append(reinterpret_cast<char*>(buffer.data()), n);
    // LAME holds back the last frames until flushed; without this the end of the sound would be
    // missing.
    n = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
    if (n > 0) out.append(reinterpret_cast<char*>(buffer.data()), n);
    lame_close(gf);
    return out;
}
