#pragma once

#include <string>

// Copies of texts the program received or found but could not use (a damaged settings file, a
// profile written by another version), kept owner-only in a directory so that what a player had
// can still be recovered. Only the few most recent copies of each kind stay.
class KeptCopies {
public:
    static constexpr int kKept = 5;

    // Writes text as <directory><stem><hash of the text><extension> (the same text is kept once, and
    // counts as the most recent again), then removes the oldest copies of that stem beyond kKept.
    // Returns the copy's path, or "" when it could not be written.
    static std::string keep(const std::string& directory, const std::string& stem, const std::string& extension,
                            const std::string& text);
};
