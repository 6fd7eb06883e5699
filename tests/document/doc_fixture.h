// A document window without windows: settings, prompter, document, view model
// and edit commands over files in a scratch directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "document/clipboard.h"
#include "document/document.h"
#include "commands/edit_commands.h"
#include "platform/temp_name.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/preset_store.h"
#include "support/test_support.h"
#include "view/wave_view.h"

namespace korvi::document {

using commands::EditCommands;
using commands::kAppCaption;
using commands::kUndoQuestion;
using platform::MakeTempName;
using platform::SetTempDirectory;

// Base for document tests. SetUp points the temporary files, the clipboard and the presets file
// into the scratch directory, and each test then calls Open to build a document, its view and its
// edit commands.
class DocFixture : public ::testing::Test {
public:
    void SetUp() override {
        std::filesystem::create_directories(dir.File("tmp"));
        SetTempDirectory(dir.File("tmp"));
        // The clipboard file name is shared by every test, so it is cleared before and after each
        // one to keep one test's clip out of the next.
        ClipboardFile().clear();
        SetClipboard(&clip);
        presets::SetPresetsFilePath(dir.File("KorviPresets.INI"));
    }
    void TearDown() override {
        // Close runs before the clipboard is detached, so the document and view are destroyed
        // while it is still set.
        Close();
        SetClipboard(nullptr);
        ClipboardFile().clear();
    }
    void Open(const std::string& path) {
        Close();
        doc = std::make_unique<CMirelDoc>(host);
        ASSERT_TRUE(doc->OnOpenDocument(path));
        view = std::make_unique<view::CWaveView>(*doc, prompter, settings);
        ASSERT_TRUE(view->OnInitialUpdate());
        edit = std::make_unique<EditCommands>(*doc, *view, settings);
    }
    void Close() {
        // Released in the reverse order of creation, because the view and the edit commands are
        // built on the document.
        edit.reset();
        view.reset();
        doc.reset();
    }
    // Puts a wave file on the clipboard as a copy would.
    void SetClipboardWave(int channels, const std::vector<int16_t>& samples) {
        // The clip goes in the scratch tmp directory set up in SetUp; AnnounceWave then makes it
        // known as available.
        ClipboardFile() = dir.File("tmp/clip.wav");
        test::WriteWave(ClipboardFile(), channels, 44100, samples);
        clip.AnnounceWave();
    }
    view::CWavePane& Pane() { return view->ActivePane(); }
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.File("tmp"))) out.push_back(e.path().string());
        // Sorted because the order of directory_iterator is unspecified.
        std::sort(out.begin(), out.end());
        return out;
    }

    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    platform::IniFile settings{dir.File("korvi.ini")};
    InProcessClipboard clip;
    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> playlists;
    int closed = 0;
    // The callbacks record what the document asks of its host: paths to open, closed windows and
    // playlists to play; the fifth callback is left null.
    DocumentHost host{prompter,
                      settings,
                      [this](const std::string& p) {
                          opened.push_back(p);
                          return true;
                      },
                      [this](CMirelDoc&) { ++closed; },
                      nullptr,
                      [this](const std::vector<std::string>& files) { playlists.push_back(files); }};
    std::unique_ptr<CMirelDoc> doc;
    std::unique_ptr<view::CWaveView> view;
    std::unique_ptr<EditCommands> edit;
};

}  // namespace korvi::document
