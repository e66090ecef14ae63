#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace testsupport {

// A one-way gate that server handlers wait on, so a test decides when a server answers. Copies share
// the gate; a GateOpener declared after the server opens it before the server shuts down.
class Gate
{
  public:
    Gate() : state_(std::make_shared<State>()) {}

    void Open() const
    {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    void Wait() const
    {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->open; });
    }

    // Waits until the gate opens or `limit` passes (a server that answers late); true when opened.
    bool WaitFor(std::chrono::milliseconds limit) const
    {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, limit, [this] { return state_->open; });
    }

  private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> state_;
};

struct GateOpener
{
    Gate gate;
    ~GateOpener() { gate.Open(); }
};

} // namespace testsupport
