// The equalizers' "Overload" light: lit by the kernel after a block that
// clipped, put out again by the dialog's timer.
#pragma once
#include <functional>

#include "wavefile/block_stream.h"

namespace korvi::effects {

class OverloadLight {
public:
    // After each block: a clip lights the light once; the dialog then starts its timer.
    void AfterBlock() {
        if (wavefile::gStream.clip && !lit_) {
            lit_ = true;
            if (onLit_) onLit_();
        }
    }
    // The dialog's timer: the light goes out and clipping is forgotten.
    void TimerFired() {
        lit_ = false;
        wavefile::gStream.clip = 0;
    }
    bool Lit() const { return lit_; }
    // Red while the engine's clip flag is set, grey otherwise.
    static bool Red() { return wavefile::gStream.clip != 0; }
    void SetOnLit(std::function<void()> onLit) { onLit_ = std::move(onLit); }

private:
    bool lit_ = false;
    std::function<void()> onLit_;
};

}  // namespace korvi::effects
