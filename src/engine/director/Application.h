#pragma once

// The program's application object: the engine calls it at launch and when the program goes to
// and comes back from the background. There is one at a time; it registers itself on creation.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The live application object, or null.
    static Application* getInstance();

    // Builds the first scene. False stops the program.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationWillEnterBackground() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidEnterForeground() {}

    // Entry points of the backends: the will- and did- calls in order.
    void enterBackground();
    void enterForeground();
    bool isInBackground() const { return inBackground_; }

private:
    bool inBackground_ = false;
};
