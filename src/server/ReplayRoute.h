#pragma once

namespace httplib {
class Server;
}
class LocalGameService;
class RepeatedLog;
class ReplayVerifier;

// Where the game sends a game's replay after its result (the bridge's UpdateResult text stays as
// the game protocol has it): POST "replay/ver1.0/upload.php", the body one ZRPL file as the game
// keeps it (already zlib-compressed, at most GameReplay::kMaxFileBytes, checked before it is
// unpacked), with the player's own access token ("Authorization: Bearer"), else 401. It answers
// {"success":true} when the replay belongs to the player's posted game of the replay's seed and
// waits for its check (ReplayVerifier), {"success":false} otherwise. Sent again, the same replay
// is taken again and checked once.
class ReplayRoute {
public:
    static constexpr const char* kUploadPath = "/replay/ver1.0/upload.php";

    static void addRoutes(httplib::Server& server, LocalGameService& service, ReplayVerifier& verifier, RepeatedLog& log);
};
