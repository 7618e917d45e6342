/*
 * Holds one encoded replay at a time and posts it until the service answers or the tries run out.
 * send() fills the record and post() sends it; the answer then either empties the record or marks
 * it failed, and afterFrame() posts a failed one again after a wait. Empty bytes mean that nothing
 * is waiting.
 */
#include "play/ReplayUpload.h"

#include "app/GameApplication.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/Log.h"
#include "social/SessionAuthorization.h"

ReplayUpload::ReplayUpload() : kept_(std::make_shared<Kept>()) {}

bool ReplayUpload::posted(const GameReplay& replay) {
    return !replay.choices.miniPlay && !replay.choices.tutorial && replay.reported.state >= GameApplication::Results;
}

std::string ReplayUpload::url() { return GameApplication::getInstance().assetServerRoot + kPath; }

void ReplayUpload::send(const GameReplay& replay) {
    // A replay that is not posted leaves an earlier one still waiting; one that is posted replaces
    // it, along with its tries and flags.
    if (!posted(replay)) return;
    *kept_ = Kept{replay.encode(), replay.reported.score};
    post();
}

void ReplayUpload::sendAgain() {
    // Unlike afterFrame(), this neither waits nor needs a failed try, so it also sends a replay
    // that post() held back for want of an address.
    if (!kept_->bytes.empty() && !kept_->onItsWay) post();
}

bool ReplayUpload::afterFrame(float dt) {
    if (kept_->bytes.empty() || kept_->onItsWay || !kept_->failed) return false;
    kept_->sinceFailure += dt;
    if (kept_->sinceFailure < kRetrySeconds) return false;
    // The first sending counts too: after the 20th failure and one more wait, the replay is
    // dropped.
    if (kept_->tries >= kMaxTries) {
        Log::warning("replay: the game of score %d did not reach the service after %d tries; it does not count",
                     kept_->score, kept_->tries);
        kept_->bytes.clear();
        return false;
    }
    post();
    return true;
}

void ReplayUpload::post() {
    if (GameApplication::getInstance().assetServerRoot.empty()) {
        Log::info("replay: no game service address; the replay is not sent");
        return;
    }
    auto request = HttpRequest::create(HttpRequest::Type::Post, url());
    request->setRequestData(kept_->bytes);
    request->setHeaders({"Content-Type: application/octet-stream"});
    SessionAuthorization::sign(*request);
    request->setAllowsFileAddresses(false);
    request->setTimeout(kTimeoutSeconds);
    request->setMaxBodySize(4096);
    request->setTag("replay upload");
    // Set before the request goes out, so the answer finds the state it is to change.
    kept_->onItsWay = true;
    kept_->failed = false;
    ++kept_->tries;
    // Holding kept_ keeps the record alive for a late answer. The copied bytes tell whether send()
    // has put another replay there since.
    request->setResponseCallback([kept = kept_, bytes = kept_->bytes](const HttpResponse& response) {
        // Only the answer to the replay still kept counts.
        if (kept->bytes != bytes) return;
        kept->onItsWay = false;
        if (response.isSucceed() && response.text().find("\"success\":true") != std::string::npos) {
            Log::info("replay: the game of score %d is sent for its check", kept->score);
            kept->bytes.clear();
        } else if (response.isSucceed()) {
            // Refused for good (not this account's game, or not the replay of its result).
            Log::warning("replay: the service refused the game of score %d (%s); it does not count", kept->score,
                         response.text().c_str());
            kept->bytes.clear();
        } else {
            Log::warning("replay: the game of score %d did not reach the service (%s); it is sent again later",
                         kept->score, response.error.c_str());
            // Starts the wait in afterFrame(); the bytes stay for the next try.
            kept->failed = true;
            kept->sinceFailure = 0;
        }
    });
    HttpClient::getInstance().send(request);
}
