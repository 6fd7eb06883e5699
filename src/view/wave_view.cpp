/*
 * Runs the two-pane window: reads the "KORVI" settings, loads the source pane on the first update
 * and the destination pane on each later document update, and in sync mode makes the other pane
 * follow the active one's view. The constructor registers the view with the document and
 * subscribes to settings writes and to both panes. Each pane change is passed on with the file
 * that pane shows. The destructor unregisters the view. Status texts surround each load.
 */
#include "view/wave_view.h"

#include "document/clipboard.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"

namespace korvi::view {

namespace {
constexpr const char* kBuilding = "Please wait, building peak waveform display...";
constexpr const char* kReady = "Ready";
}  // namespace

// A missing key keeps the default from ViewSettings. Each colour is read from three keys, the
// prefix plus R, G and B.
ViewSettings ReadViewSettings(const platform::IniFile& settings) {
    ViewSettings v;
    auto colour = [&](const char* prefix, Colour def) {
        const std::string p = prefix;
        return Colour{settings.ReadInt("KORVI", p + "R", def.r), settings.ReadInt("KORVI", p + "G", def.g),
                      settings.ReadInt("KORVI", p + "B", def.b)};
    };
    v.showSource = settings.ReadInt("KORVI", "ShowSourcePeak", 1) != 0;
    v.showDest = settings.ReadInt("KORVI", "ShowDestPeak", 1) != 0;
    v.background = colour("BkColor", v.background);
    v.highlight = colour("FgColor", v.highlight);
    v.nudge = settings.ReadInt("KORVI", "Nudge", v.nudge);
    return v;
}

CWaveView::CWaveView(document::CMirelDoc& doc, platform::Prompter& prompter, platform::IniFile& settings)
    : doc_(doc), prompter_(prompter), settingsFile_(settings), settings_(ReadViewSettings(settings)) {
    doc_.AddView(this);
    // Writes to another file or section are ignored. Listeners hear only when the re-read settings
    // differ from the current ones, so unrelated writes cause no repaint.
    settingsSub_ = platform::SettingsChanges().Subscribe([this](const platform::SettingsChange& change) {
        if (change.path != settingsFile_.Path() || change.section != "KORVI") return;
        ViewSettings fresh = ReadViewSettings(settingsFile_);
        if (fresh == settings_) return;
        settings_ = fresh;
        settingsChanged_.Emit();
    });
    // A pane does not know which file it shows, so each pane's subscription stamps its changes
    // with Source or Destination before re-emitting them through paneChanged_.
    auto forward = [this](document::DocumentChange::File file) {
        return [this, file](const document::DocumentChange& change) {
            document::DocumentChange c = change;
            c.file = file;
            paneChanged_.Emit(c);
        };
    };
    sourceSub_ = m_source.Subscribe(forward(document::DocumentChange::File::Source));
    destSub_ = m_dest.Subscribe(forward(document::DocumentChange::File::Destination));
}

CWaveView::~CWaveView() {
    doc_.RemoveView(this);
    document::ReleaseClipboardFile();
}

std::string CWaveView::ActiveFile() const { return m_bSourceActive ? doc_.GetPathName() : doc_.GetDestPath(); }

bool CWaveView::OnInitialUpdate() {
    Status(kBuilding);
    // On failure the status stays at the building text, and the source name and the active pane
    // are left as they were.
    if (!m_source.Load(prompter_, doc_.GetPathName(), settings_.showSource)) return false;
    m_strSourceName = doc_.GetPathName();
    m_bSourceActive = 1;
    Status(kReady);
    return true;
}

// Positions are scaled by the channel ratio. For example, a mono view of [1000, 3000) becomes
// [2000, 6000) in a stereo pane. The 64-bit product cannot overflow before the divide. Because
// force is false, views inside the whole-file summary are taken from it without reading.
void CWaveView::Follow(CWavePane& from, CWavePane& to) {
    if (!to.HasFile() || from.Channels() == 0) return;
    const uint64_t s = static_cast<uint64_t>(from.ViewStart()) * to.Channels() / from.Channels();
    const uint64_t e = static_cast<uint64_t>(from.ViewEnd()) * to.Channels() / from.Channels();
    to.Refresh(prompter_, static_cast<uint32_t>(s), static_cast<uint32_t>(e), false);
}

void CWaveView::OnUpdate() {
    m_strDestName = doc_.GetDestPath();
    // There are three cases: a destination that is named but missing, a destination that is named
    // and present, or no destination at all.
    if (!doc_.GetDestPath().empty() && !platform::FileExists(doc_.GetDestPath())) {
        // A destination named but not written yet: the first run creates it.
        m_dest.Reset();
    } else if (!doc_.GetDestPath().empty()) {
        Status(kBuilding);
        // An unreadable destination is dropped from the document along with its temp flag, so
        // later updates treat the document as having none.
        if (!m_dest.Load(prompter_, doc_.GetDestPath(), settings_.showDest)) {
            doc_.SetDestPath(std::string());
            doc_.m_bDestIsTemp = 0;
            m_dest.Reset();
            m_strDestName.clear();
        } else if (doc_.m_bSyncMode) {
            Follow(m_source, m_dest);
        }
    } else {
        m_dest.Reset();
    }
    Status(kReady);
}

void CWaveView::OnSourceRenamed(const std::string& path) {
    m_source.Rename(path);
    m_strSourceName = path;
}

void CWaveView::OnDestRenamed(const std::string& path) {
    m_dest.Rename(path);
    m_strDestName = path;
}

void CWaveView::ZoomIn(const std::optional<Rect>& box) {
    CWavePane& active = ActivePane();
    active.ZoomIn(prompter_, box);
    // The other pane follows only when a destination path is set. Rewind and FastForward below
    // never move the other pane.
    if (doc_.m_bSyncMode && !doc_.GetDestPath().empty()) Follow(active, m_bSourceActive ? m_dest : m_source);
}

void CWaveView::ZoomOut() {
    CWavePane& active = ActivePane();
    active.ZoomOut(prompter_);
    if (doc_.m_bSyncMode && !doc_.GetDestPath().empty()) Follow(active, m_bSourceActive ? m_dest : m_source);
}

void CWaveView::Rewind() { ActivePane().Rewind(prompter_); }
void CWaveView::FastForward() { ActivePane().FastForward(prompter_); }

}  // namespace korvi::view
