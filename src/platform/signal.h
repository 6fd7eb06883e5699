// A small observer list without a toolkit: whoever wants to hear about a
// change subscribes a callback and keeps the Subscription; dropping the
// Subscription unsubscribes, so a window that closes can never be called
// again. Listeners may subscribe or unsubscribe (themselves or others) while a
// notification is being delivered: one unsubscribed mid-way is not called, one
// subscribed mid-way hears from the next notification on. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvi::platform {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }
    bool Active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

template <typename... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    // A signal belongs to its owner: a copied owner starts with no listeners.
    Signal(const Signal&) : Signal() {}
    Signal& operator=(const Signal&) { return *this; }

    [[nodiscard]] Subscription Subscribe(Slot slot) {
        const uint64_t id = ++state_->nextId;
        state_->slots.push_back({id, std::make_shared<Slot>(std::move(slot))});
        // The subscription may outlive the signal: it holds the list weakly.
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) {
                auto& slots = state->slots;
                for (auto it = slots.begin(); it != slots.end(); ++it)
                    if (it->id == id) {
                        slots.erase(it);
                        break;
                    }
            }
        });
    }

    void Emit(Args... args) const {
        // Delivered from a snapshot; each listener is checked again before its
        // call, since an earlier one may have unsubscribed it.
        const std::shared_ptr<State> state = state_;
        const auto snapshot = state->slots;
        for (const auto& entry : snapshot) {
            if (!state->Has(entry.id)) continue;
            const std::shared_ptr<Slot> slot = entry.slot;  // alive through its own call
            (*slot)(args...);
        }
    }

    size_t ListenerCount() const { return state_->slots.size(); }

private:
    struct Entry {
        uint64_t id;
        std::shared_ptr<Slot> slot;
    };
    struct State {
        std::vector<Entry> slots;
        uint64_t nextId = 0;
        bool Has(uint64_t id) const {
            for (const auto& e : slots)
                if (e.id == id) return true;
            return false;
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace korvi::platform
