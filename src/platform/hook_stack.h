// A process-wide hook (a callback, a factory, an output) that windows install
// for as long as they live. Each installation is a Guard: the newest guard
// alive wins, and a guard going away restores what was there before it, so a
// window closed in the middle of its own run leaves nothing behind that points
// at it. Guards may even go away out of order: each one only takes itself out.
// UI thread only.
#pragma once
#include <utility>

namespace korvi::platform {

template <typename Hook>
class HookStack {
public:
    class Guard {
    public:
        Guard(HookStack& stack, Hook hook) : stack_(stack), hook_(std::move(hook)), below_(stack.top_) {
            stack_.top_ = this;
        }
        ~Guard() {
            if (stack_.top_ == this) {
                stack_.top_ = below_;
                return;
            }
            for (Guard* g = stack_.top_; g; g = g->below_)
                if (g->below_ == this) {
                    g->below_ = below_;
                    return;
                }
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        friend class HookStack;
        HookStack& stack_;
        Hook hook_;
        Guard* below_;
    };

    // What lies under every guard: installed for the whole process (the audio
    // library's preview output) or nothing.
    void SetBase(Hook hook) { base_ = std::move(hook); }
    // The hook in charge now. Callers that invoke a callable hook should call
    // a copy: the call may destroy the guard that holds it.
    const Hook& Current() const { return top_ ? top_->hook_ : base_; }
    bool Guarded() const { return top_ != nullptr; }

private:
    Hook base_{};
    Guard* top_ = nullptr;
};

}  // namespace korvi::platform
