/*
 * Carries out a filter or effect dialog's actions against a RunTarget and keeps a static registry
 * from dialog kind to its open controller. Start counts runs and previews around the target's
 * blocking RunOperation and copies Bypass and Keep Residue into the shared engine::gRun. Close and
 * the destructor only request cancellation while a run is on. Presets are used only when the model
 * has a preset name.
 */
#include "commands/dialog_controller.h"

#include <map>

#include "wavefile/block_stream.h"

namespace korvi::commands {

namespace {
// A function-local static, so the map exists before the first controller registers.
std::map<int, DialogController*>& Registry() {
    static std::map<int, DialogController*> open;
    return open;
}
}  // namespace

DialogController::DialogController(std::shared_ptr<engine::SettingsModel> model, RunTarget& target,
                                   platform::Prompter& prompter, Options options)
    : model_(std::move(model)), target_(target), options_(std::move(options)), store_(prompter, options_.presetsFile) {
    if (HasPresets()) store_.SetSection(model_->PresetName());
    // A second controller of the same kind replaces the first in the registry.
    Registry()[options_.kind] = this;
}

DialogController::~DialogController() {
    // A dialog destroyed inside its own run: the run stops at its next block
    // and finds the controller gone; the model lives on with the run.
    if (runs_ > 0) (void)wavefile::RequestCancel();
    *alive_ = false;
    // Erases only its own entry, so a newer controller of the same kind stays registered.
    auto it = Registry().find(options_.kind);
    if (it != Registry().end() && it->second == this) Registry().erase(it);
}

DialogController* DialogController::Find(int kind) {
    auto it = Registry().find(kind);
    return it == Registry().end() ? nullptr : it->second;
}

std::set<int> DialogController::OpenKinds() {
    std::set<int> kinds;
    for (const auto& [kind, controller] : Registry()) kinds.insert(kind);
    return kinds;
}

void DialogController::Open() {
    if (HasPresets()) {
        engine::OpenModelPresets(store_, combo_, *model_);
    } else {
        model_->ResetToOpening();
    }
    ModelChanged();
}

void DialogController::Run() { Start(false); }
void DialogController::Preview() { Start(true); }

void DialogController::Start(bool preview) {
    if (!target_.Available()) return;
    // Held for the whole call: the kernel reads the model until the run returns.
    std::shared_ptr<engine::SettingsModel> model = model_;
    // Copied so the check after RunOperation still works if this object is destroyed during the
    // run.
    std::shared_ptr<bool> alive = alive_;
    engine::gRun.bypass = bypass_ ? 1 : 0;
    engine::gRun.keepResidue = keepResidue_ ? 1 : 0;
    const int type = model->OperationType();
    const int mode = model->ChannelMode(target_.SourceChannels());
    const engine::RunParams params = model->RunParameters();
    ++runs_;
    if (preview) ++previews_;
    if (onRunState_) onRunState_();
    // A local reference, so the call below does not go through a member of an object that may be
    // gone when it returns.
    RunTarget& target = target_;
    target.RunOperation(type, preview, mode, params, model.get());
    // If the controller died during the run, its counters and listener are not touched.
    if (!*alive) return;
    --runs_;
    if (preview) --previews_;
    if (onRunState_) onRunState_();
}

void DialogController::SetBypass(bool on) {
    bypass_ = on;
    engine::gRun.bypass = on ? 1 : 0;
}

void DialogController::SetKeepResidue(bool on) {
    keepResidue_ = on;
    engine::gRun.keepResidue = on ? 1 : 0;
}

void DialogController::ValuesChanged() {
    // Passes new values on only while this dialog previews and the engine is busy; otherwise the
    // next Start reads them from the model.
    if (previews_ > 0 && engine::gRun.busy) engine::UpdateRunParameters(model_->RunParameters());
}

void DialogController::SelectPreset(int index) {
    if (!HasPresets()) return;
    combo_.Select(index);
    (void)engine::LoadSelectedPresetIntoModel(store_, combo_, *model_);
    ModelChanged();
    ValuesChanged();
}

bool DialogController::SavePreset() {
    if (!HasPresets()) return false;
    // The store returns 0 when the preset was saved.
    return store_.SavePreset(combo_, model_->Record()) == 0;
}

bool DialogController::DeletePreset() {
    if (!HasPresets() || !store_.DeletePreset(combo_)) return false;
    // Loads whatever the list selects after the deletion, which also informs listeners and a
    // running preview.
    SelectPreset(combo_.Selection());
    return true;
}

DialogController::CloseResult DialogController::Close() { return Close(options_.storesDefault); }

DialogController::CloseResult DialogController::Close(bool storeDefault) {
    if (engine::gRun.busy || runs_ > 0) {
        (void)wavefile::RequestCancel();
        return CloseResult::CancelRequested;
    }
    // Reached only when idle; the Default preset is written from the model's current record.
    if (storeDefault && HasPresets()) store_.SaveDefaultPreset(combo_, model_->Record());
    return CloseResult::Closed;
}

}  // namespace korvi::commands
