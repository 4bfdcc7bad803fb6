// Scene manager: scenes registered by name, one current scene, fades in and out through a fade
// colour. States: none -> fading-in -> active -> fading-out -> (next scene) fading-in ...
// Time comes in as milliseconds from the caller, so the flow can be driven by a test clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

template <class Data> class SceneManager;

// Base of every scene. A scene shares the manager's data and can ask the manager for a change.
template <class Data> class Scene {
  public:
    virtual ~Scene() = default;
    virtual void onEnter() {}
    virtual void onFadeInUpdate(double /*t*/) {}
    virtual void onUpdate() {}
    virtual void onFadeOutUpdate(double /*t*/) {}
    virtual void onDraw() {}
    virtual void onFadeInDraw(double t) {
        onDraw();
        manager->fillFade(1.0 - t);
    }
    virtual void onFadeOutDraw(double t) {
        onDraw();
        manager->fillFade(t);
    }

    std::shared_ptr<Data> data;
    SceneManager<Data>* manager = nullptr;
};

enum class SceneState { none, fadingIn, active, fadingOut };

template <class Data> class SceneManager {
  public:
    using Factory = std::function<std::unique_ptr<Scene<Data>>()>;
    // fillFade(alpha) covers the whole window with the fade colour at that opacity.
    using FadeFill = std::function<void(double alpha)>;

    explicit SceneManager(std::shared_ptr<Data> d, std::function<uint64_t()> clockMs, FadeFill fill = {})
        : data_(std::move(d)), clockMs_(std::move(clockMs)), fadeFill_(std::move(fill)) {}
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
    ~SceneManager() { current_.reset(); } // the scene goes before the data

    // Registers a factory; a name already registered keeps its first factory. The first name
    // registered is the initial scene.
    void add(const std::string& name, Factory factory) {
        if (factories_.count(name)) return;
        if (factories_.empty()) initial_ = name;
        factories_.emplace(name, std::move(factory));
    }

    // The fade-in of the first scene (1000 ms unless set before the first update).
    void setFirstFadeMs(uint64_t ms) {
        if (!current_) transitionMs_ = ms;
    }

    // Requests a change to a registered scene with a fade of transitionMs; false for an unknown name.
    bool changeScene(const std::string& name, uint64_t transitionMs = 500) {
        if (!factories_.count(name)) return false;
        next_ = name;
        transitionMs_ = transitionMs;
        state_ = SceneState::fadingOut;
        stateStartMs_ = clockMs_();
        return true;
    }

    // One frame of scene logic; false when the initial scene cannot be created.
    bool update() {
        uint64_t now = clockMs_();
        if (!current_) {
            if (!create(initial_)) return false;
            state_ = SceneState::fadingIn;
            stateStartMs_ = now;
        }
        uint64_t elapsed = now - stateStartMs_;
        if (state_ == SceneState::fadingOut && elapsed >= transitionMs_) {
            current_.reset();
            if (!create(next_)) return false;
            state_ = SceneState::fadingIn;
            stateStartMs_ = now;
            elapsed = 0;
        }
        if (state_ == SceneState::fadingIn && elapsed >= transitionMs_) state_ = SceneState::active;
        switch (state_) {
        case SceneState::fadingIn:
            current_->onFadeInUpdate(ratio(elapsed));
            break;
        case SceneState::active:
            current_->onUpdate();
            break;
        case SceneState::fadingOut:
            current_->onFadeOutUpdate(ratio(elapsed));
            break;
        case SceneState::none:
            break;
        }
        return true;
    }

    void draw() {
        if (!current_) return;
        double t = ratio(clockMs_() - stateStartMs_);
        if (state_ == SceneState::active || transitionMs_ == 0)
            current_->onDraw();
        else if (state_ == SceneState::fadingIn)
            current_->onFadeInDraw(t);
        else if (state_ == SceneState::fadingOut)
            current_->onFadeOutDraw(t);
    }

    void fillFade(double alpha) {
        if (fadeFill_) fadeFill_(alpha < 0 ? 0 : alpha > 1 ? 1 : alpha);
    }

    SceneState state() const { return state_; }
    uint64_t elapsedMs() const { return clockMs_() - stateStartMs_; }
    const std::string& currentName() const { return currentName_; }
    uint64_t transitionMs() const { return transitionMs_; }
    Scene<Data>* current() { return current_.get(); }
    Data& data() { return *data_; }
    std::shared_ptr<Data> sharedData() { return data_; }

  private:
    bool create(const std::string& name) {
        auto it = factories_.find(name);
        if (it == factories_.end()) return false;
        current_ = it->second();
        current_->data = data_;
        current_->manager = this;
        currentName_ = name;
        current_->onEnter();
        return true;
    }
    double ratio(uint64_t elapsed) const {
        return transitionMs_ == 0 ? 1.0 : double(elapsed) / double(transitionMs_);
    }

    std::shared_ptr<Data> data_;
    std::function<uint64_t()> clockMs_;
    FadeFill fadeFill_;
    std::map<std::string, Factory> factories_;
    std::string initial_;
    std::string next_;
    std::string currentName_;
    std::unique_ptr<Scene<Data>> current_;
    SceneState state_ = SceneState::none;
    uint64_t stateStartMs_ = 0;
    uint64_t transitionMs_ = 1000;
};

} // namespace platform
