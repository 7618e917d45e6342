/*
 * Takes a replay upload in three steps: the token names the account, the body is bounded and
 * decoded, and GameTickets takes the replay for that account and the replay's seed. The first and
 * last steps have a transaction each, and decoding happens between them, outside both. Success
 * means that the replay was taken and the verifier woken, not that the replay passed its check.
 */
#include "server/ReplayRoute.h"

#include <httplib.h>

#include <numeric>

#include "play/GameReplay.h"
#include "server/MakerRequest.h"
#include "server/RepeatedLog.h"
#include "service/EconomyLedger.h"
#include "service/GameTickets.h"
#include "service/ReplayProfileCheck.h"
#include "service/LocalGameService.h"
#include "service/ReplayVerifier.h"

void ReplayRoute::addRoutes(httplib::Server& server, LocalGameService& service, ReplayVerifier& verifier,
                            RepeatedLog& log) {
    server.Post(kUploadPath, [&service, &verifier, &log](const httplib::Request& request, httplib::Response& response) {
        const std::string token = MakerRequest::bearerToken(request);
        // Stays 0 for an empty token, which opens no transaction, and for a token with no owner;
        // both get 401. A transaction that fails is answered with a refusal instead.
        long long user = 0;
        if (!token.empty() && !service.runInTransaction([&](ServiceStore&, long long now) {
                user = service.accessTokenOwner(token, now);
            }))
            return MakerRequest::refuse(response);
        if (user == 0) {
            log.warning("replay server: no token", "replay server: a replay from " + request.remote_addr +
                                                       " has no valid token");
            return MakerRequest::unauthorized(response);
        }
        // Bounded before anything is unpacked: the file's size here, its record's in decode.
        if (request.body.size() > GameReplay::kMaxFileBytes) {
            log.warning("replay server: too large", "replay server: a replay of account " + std::to_string(user) +
                                                        " is larger than a replay can be");
            return MakerRequest::refuse(response);
        }
        std::optional<GameReplay> replay = GameReplay::decode(request.body, "of account " + std::to_string(user));
        if (!replay) return MakerRequest::refuse(response);
        // The start value 0.0 keeps the sum a double; with 0 the fractions of the steps would be
        // cut off.
        const double gameSeconds = std::accumulate(replay->steps.begin(), replay->steps.end(), 0.0);
        GameTickets::Taken taken;
        if (!service.runInTransaction([&](ServiceStore& store, long long now) {
                EconomyLedger ledger(store);
                // A refusal found here is not answered directly: it goes to takeReplay, and the
                // outcome comes back in taken.
                const std::string refusal =
                    ReplayProfileCheck::refusal(store, user, replay->seed, *replay, service.content());
                taken = GameTickets(store, ledger, service.settings())
                            .takeReplay(user, replay->seed, gameSeconds, request.body, now, refusal);
            }))
            return MakerRequest::refuse(response);
        if (!taken.ticket) {
            log.warning("replay server: refused", "replay server: a replay of account " + std::to_string(user) +
                                                      " is refused: " + taken.refusal);
            return MakerRequest::refuse(response);
        }
        // Woken after the transaction has ended, so the verifier can find what it stored.
        verifier.wake();
        MakerRequest::answer(response, "{\"success\":true}");
    });
}
