#pragma once

namespace httplib {
class Server;
}
class LocalGameService;
class RepeatedLog;

// The maker's invitation server beside the game service, on the same store:
// POST "invite/ver1.0/reqInviteCount.php" {"KakaoId":n} answers {"success":true,"count":n};
// POST "invite/ver1.0/addInviteCount.php" {"KakaoId":n,"AddValue":n} raises the count (by 1 to
// kMaxAdd, and never past the invitations the game service recorded as sent) and answers the new
// count, granting the milestones it reaches through the economy ledger. Unknown players and
// malformed bodies get {"success":false}.
// Both need the player's own access token ("Authorization: Bearer"), else 401 and nothing changes,
// and both take the game service's Idempotency-Key: an addition sent again with its key is
// answered as the first time and counted once.
class InviteCountRoute {
public:
    static constexpr const char* kCountPath = "/invite/ver1.0/reqInviteCount.php";
    static constexpr const char* kAddPath = "/invite/ver1.0/addInviteCount.php";
    static constexpr long long kMaxAdd = 30;

    // Refusals are logged through `log` (at most a line a minute of a kind).
    static void addRoutes(httplib::Server& server, LocalGameService& service, RepeatedLog& log);
};
