#pragma once

class EventMessageLoader;

// Told when the message server has answered (or failed to).
class EventMessageLoaderDelegate {
public:
    virtual ~EventMessageLoaderDelegate() = default;
    virtual void completionHandler(EventMessageLoader* loader) = 0;
};
