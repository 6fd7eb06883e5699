/*
 * Runs an engine operation on the document window's files for a dialog's Run or Preview, and
 * offers the front document window to the dialogs as a RunTarget. RunOperation builds an
 * engine::RunRequest from the document and the source selection and runs it to the end before
 * returning. ActiveView looks up the main frame's active view again on every call.
 */
#include "gui/run_operation.h"

#include <wx/utils.h>
#include <wx/weakref.h>

#include "audio/playback.h"
#include "engine/audio_state.h"
#include "engine/operation.h"
#include "engine/run_filter.h"
#include "gui/app.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "wavefile/block_stream.h"

namespace korvi::gui {

int RunOperation(KorviView& view, int type, bool preview, int channelMode, const engine::RunParams& params,
                 engine::SettingsModel* model) {
    // While audio plays, a press only requests a cancel, stops output and returns kRunRefused
    // without starting a run.
    if (engine::AudioBusyPlaying()) {
        // A second press stops what plays, a preview included.
        (void)wavefile::RequestCancel();
        audio::StopOutput();
        return engine::kRunRefused;
    }
    wxBusyCursor busy;
    auto& doc = view.Doc().Model();
    const engine::Operation* op = engine::FindOperation(type);
    // Mark Silence never writes a destination. An operation type that FindOperation does not know
    // is treated as writing.
    const bool writes = type != engine::kOpMarkSilence && (!op || op->writesDestination);
    if (!preview && writes && !doc.EnsureDestination()) return -1;

    auto& source = view.Model().m_source;
    engine::RunRequest request;
    request.type = type;
    request.preview = preview;
    request.channelMode = channelMode;
    request.params = params;
    request.sync = doc.m_bSyncMode != 0;
    request.start = source.SelStart();
    request.end = source.SelEnd();
    request.source = doc.GetPathName();
    request.destination = preview || !writes ? std::string() : doc.GetDestPath();
    request.model = model;
    if (!preview && writes) {
        doc.SetModifiedFlag(true);
        view.Model().m_bSourceActive = 0;
    }
    // The window may be closed from the run's own pump.
    wxWeakRef<KorviView> alive(&view);
    int result = 0;
    {
        KorviApp::RunningScope running;
        result = engine::RunOperationOnFiles(App().Services(), request);
    }
    if (!alive) return result;
    if (result == engine::kRunOk && !preview && writes) doc.UpdateAllViews();
    return result;
}

namespace {
class ActiveView final : public commands::RunTarget {
public:
    bool Available() const override { return View() != nullptr; }
    int SourceChannels() const override {
        KorviView* v = View();
        return v ? v->Model().m_source.Channels() : 1;
    }
    void RunOperation(int type, bool preview, int channelMode, const engine::RunParams& params,
                      engine::SettingsModel* model) override {
        if (KorviView* v = View()) (void)gui::RunOperation(*v, type, preview, channelMode, params, model);
    }

private:
    static KorviView* View() {
        CMainFrame* frame = App().Frame();
        KorviView* v = frame ? frame->ActiveView() : nullptr;
        // A view without a canvas counts as no view, so Available is false and runs are dropped.
        return v && v->Canvas() ? v : nullptr;
    }
};
}  // namespace

commands::RunTarget& ActiveViewTarget() {
    // One function-local instance serves every caller; it keeps no state and finds the view anew
    // each time.
    static ActiveView target;
    return target;
}

}  // namespace korvi::gui
