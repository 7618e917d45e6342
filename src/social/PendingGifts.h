#pragma once

#include <string>
#include <vector>

class Dictionary;

// Event gifts the message server has already deleted but whose grant has not reached the game
// service yet (its upload failed, or the game stopped first). They are kept in the user defaults
// under "pending_gifts" until the upload that carries them succeeds, and granted again at the
// next start, so a gift deleted on the server is never lost.
class PendingGifts {
public:
    static constexpr const char* kKey = "pending_gifts";

    struct Gift {
        std::string messageId;
        std::string type;  // "strawberry", "honey", "diamond", "giftPoint"
        int value = 0;

        bool isHearts() const { return type == "strawberry"; }
    };

    // The gift an event message grants; none (value 0) for a zero or empty value or an unknown type.
    static Gift fromMessage(const Dictionary* message);
    // The gift as the message box shows it ("꿀 1,000개", "선물 포인트 30"); an unknown type keeps
    // its key ("ticket - 2").
    static std::string describe(const Dictionary* message);
    // Adds honey, diamonds or gift points to the profile in memory (hearts go through the service).
    static void addMoney(const Gift& gift);

    static void keep(const Gift& gift);
    static void forget(const std::string& messageId);
    static std::vector<Gift> kept();

    // At start, once the profile is loaded: adds the kept money gifts again and uploads the
    // private data, and asks the service for the kept hearts; each is forgotten when its upload
    // succeeds and stays for the next start otherwise.
    static void grantKept();
};
