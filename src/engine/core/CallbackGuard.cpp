/*
 * Logs a skipped callback, whether its guard was destroyed or revoked.
 */
#include "engine/core/CallbackGuard.h"

#include "engine/platform/Log.h"

void CallbackGuard::dropped() { Log::info("a late callback arrived after its owner was gone; nothing was called"); }
