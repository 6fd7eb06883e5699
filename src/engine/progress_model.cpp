/*
 * Holds what the progress window shows: the total frame count, fixed when it opens, and a percent
 * refreshed on each timer tick until Cancel closes it.
 */
#include "engine/progress_model.h"

#include <algorithm>

#include "wavefile/block_stream.h"

namespace korvi::engine {

ProgressModel::ProgressModel() : total_(std::to_string(engine::ProgressTotalFrames())) { SetPercent(0); }

void ProgressModel::SetPercent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
    percentText_ = std::to_string(percent) + "%";
}

void ProgressModel::OnTimer() {
    // Once closed, a tick leaves the percent as it was.
    if (!closed_) SetPercent(engine::ProgressPercent());
}

void ProgressModel::Cancel() {
    wavefile::RequestCancel();
    timer_ = false;
    closed_ = true;
}

}  // namespace korvi::engine
