// The two panes of a document window without the toolkit: the source pane on
// top, the destination pane below, which of them is active, and how they follow
// the document. The desktop view forwards its input here and draws from it.
#pragma once
#include <functional>
#include <string>

#include "document/document.h"
#include "platform/signal.h"
#include "view/wave_pane.h"

namespace korvi::platform {
class Prompter;
class IniFile;
}  // namespace korvi::platform

namespace korvi::view {

struct Colour {
    int r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

// What the window draws with, from section "KORVI" of the settings.
struct ViewSettings {
    bool showSource = true;             // "ShowSourcePeak"
    bool showDest = true;               // "ShowDestPeak"
    Colour background{255, 255, 192};   // "BkColorR/G/B"
    Colour highlight{255, 255, 0};      // "FgColorR/G/B", the selection
    int nudge = 100;                    // "Nudge": bytes an arrow key moves a position
    bool operator==(const ViewSettings&) const = default;
};
ViewSettings ReadViewSettings(const platform::IniFile& settings);

class CWaveView : public document::DocumentView {
public:
    CWaveView(document::CMirelDoc& doc, platform::Prompter& prompter, platform::IniFile& settings);
    ~CWaveView() override;
    CWaveView(const CWaveView&) = delete;
    CWaveView& operator=(const CWaveView&) = delete;

    // Loads the source; false when it cannot be read (the window then closes).
    [[nodiscard]] bool OnInitialUpdate();
    void OnUpdate() override;
    void OnSourceRenamed(const std::string& path) override;
    void OnDestRenamed(const std::string& path) override;
    void ActivateSourcePane() override { m_bSourceActive = 1; }

    document::CMirelDoc& Document() { return doc_; }
    CWavePane& ActivePane() { return m_bSourceActive ? m_source : m_dest; }
    CWavePane& Pane(int side) { return side ? m_source : m_dest; }
    // The file edit commands act on: the source path or the destination path.
    std::string ActiveFile() const;

    // Zoom of the active pane; in sync mode with a destination the other pane follows.
    void ZoomIn(const std::optional<Rect>& box = std::nullopt);
    void ZoomOut();
    void Rewind();
    void FastForward();

    // Status bar texts ("Please wait, building peak waveform display...", "Ready").
    std::function<void(const std::string&)> status;

    // Re-read whenever the settings file is written, so every open window
    // follows the settings dialogs at once.
    const ViewSettings& Settings() const { return settings_; }
    // Heard when Settings() changed; the window repaints.
    [[nodiscard]] platform::Subscription OnSettingsChanged(std::function<void()> listener) {
        return settingsChanged_.Subscribe(std::move(listener));
    }
    // The panes' selection and marker changes, with the file each pane shows.
    [[nodiscard]] platform::Subscription OnPaneChanged(document::DocumentSignal::Slot listener) {
        return paneChanged_.Subscribe(std::move(listener));
    }

    CWavePane m_source;
    CWavePane m_dest;
    int m_bSourceActive = 1;
    std::string m_strSourceName;
    std::string m_strDestName;

private:
    void Status(const std::string& text) {
        if (status) status(text);
    }
    // The other pane's view, scaled by its channel count over the active pane's.
    void Follow(CWavePane& from, CWavePane& to);

    document::CMirelDoc& doc_;
    platform::Prompter& prompter_;
    platform::IniFile& settingsFile_;
    ViewSettings settings_;
    platform::Signal<> settingsChanged_;
    document::DocumentSignal paneChanged_;
    // Last: they go before anything their listeners use.
    platform::Subscription settingsSub_;
    platform::Subscription sourceSub_;
    platform::Subscription destSub_;
};

}  // namespace korvi::view
