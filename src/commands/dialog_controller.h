// What every filter and effect dialog does, without the toolkit: Run and
// Preview through the window's run command, Bypass and Keep Residue at once,
// the preset row over the dialog's settings model, and Close. The desktop
// dialog only binds its controls to the model and to this.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/run_state.h"
#include "engine/settings_model.h"
#include "presets/preset_list.h"
#include "presets/preset_store.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::commands {

// The window whose files a dialog processes: its view's run command.
class RunTarget {
public:
    virtual ~RunTarget() = default;
    // False when there is no window to run in (the dialog then does nothing).
    virtual bool Available() const = 0;
    virtual int SourceChannels() const = 0;
    virtual void RunOperation(int type, bool preview, int channelMode, const engine::RunParams& params,
                              engine::SettingsModel* model) = 0;
};

class DialogController {
public:
    struct Options {
        // The command that opens the dialog: one dialog per kind at a time.
        int kind = 0;
        // Closing while idle stores the values as the "Default" preset.
        bool storesDefault = true;
        // Empty: the presets file the whole program shares.
        std::string presetsFile;
    };

    // The model is shared so that a run keeps it for as long as the run
    // lasts, even when the dialog goes away in the middle of it.
    DialogController(std::shared_ptr<engine::SettingsModel> model, RunTarget& target, platform::Prompter& prompter,
                     Options options);
    ~DialogController();
    DialogController(const DialogController&) = delete;
    DialogController& operator=(const DialogController&) = delete;

    // The open dialog of a kind, or nullptr.
    static DialogController* Find(int kind);
    // The kinds of every open dialog (the commands greyed or refused while open).
    static std::set<int> OpenKinds();

    engine::SettingsModel& Model() { return *model_; }
    const std::shared_ptr<engine::SettingsModel>& SharedModel() const { return model_; }
    presets::PresetList& Presets() { return combo_; }
    presets::PresetStore& Store() { return store_; }
    int Kind() const { return options_.kind; }

    // Opening: the model's opening values, the preset list filled and its
    // "Default" entry applied. Dialogs without presets only reset the model.
    void Open();

    void Run();
    // A second Preview while one plays stops it (the run command does).
    void Preview();
    // Inside this dialog's own Run or Preview call.
    bool Running() const { return runs_ > 0; }
    bool Previewing() const { return previews_ > 0; }

    void SetBypass(bool on);
    bool Bypass() const { return bypass_; }
    void SetKeepResidue(bool on);
    bool KeepResidue() const { return keepResidue_; }

    // The dialog changed the model: a running preview of this dialog gets
    // the new parameters at once.
    void ValuesChanged();

    // Preset row. Selecting loads the entry into the model (after the
    // model's fallback values) and passes it on to a running preview.
    void SelectPreset(int index);
    // Asks for a name and stores the model's record; true when stored.
    bool SavePreset();
    // Deletes the selected preset after asking, then loads what is selected next.
    bool DeletePreset();

    enum class CloseResult { CancelRequested, Closed };
    // While a run or preview is in progress only requests its cancellation;
    // otherwise stores "Default" (when the dialog does) and says it may close.
    CloseResult Close();
    // Close with an explicit choice about "Default" (a dialog whose close box
    // stores it but whose Close button does not).
    CloseResult Close(bool storeDefault);

    // Heard after a preset changed the model (the dialog shows the new values).
    void SetOnModelChanged(std::function<void()> listener) { onModelChanged_ = std::move(listener); }
    // Heard when a run or preview of this dialog starts and when it ends.
    void SetOnRunStateChanged(std::function<void()> listener) { onRunState_ = std::move(listener); }

private:
    void Start(bool preview);
    void ModelChanged() {
        if (onModelChanged_) onModelChanged_();
    }
    bool HasPresets() const { return !model_->PresetName().empty(); }

    std::shared_ptr<engine::SettingsModel> model_;
    RunTarget& target_;
    Options options_;
    presets::PresetStore store_;
    presets::PresetList combo_;
    bool bypass_ = false;
    bool keepResidue_ = false;
    int runs_ = 0;
    int previews_ = 0;
    // Cleared when the controller goes; a run still on the stack looks at it
    // before touching the controller again.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<void()> onModelChanged_;
    std::function<void()> onRunState_;
};

}  // namespace korvi::commands
