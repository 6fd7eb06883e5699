#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "platform/settings.h"
#include "platform/signal.h"
#include "support/test_support.h"

using namespace korvi;
using namespace korvi::platform;

namespace {

TEST(Signal, ListenersComeAndGoEvenWhileBeingTold) {
    Signal<int> signal;
    std::vector<std::string> heard;
    Subscription a, b, c, late;
    a = signal.Subscribe([&](int v) {
        heard.push_back("a" + std::to_string(v));
        b.Reset();  // b is not told any more, not even this time
        if (!late.Active()) late = signal.Subscribe([&](int w) { heard.push_back("late" + std::to_string(w)); });
    });
    b = signal.Subscribe([&](int v) { heard.push_back("b" + std::to_string(v)); });
    c = signal.Subscribe([&](int v) {
        heard.push_back("c" + std::to_string(v));
        c.Reset();  // unsubscribes itself during its own call
    });
    signal.Emit(1);
    signal.Emit(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "c1", "a2", "late2"}));
    EXPECT_EQ(signal.ListenerCount(), 2u);
}

TEST(Signal, ASubscriptionMayOutliveItsSignal) {
    auto signal = std::make_unique<Signal<>>();
    int heard = 0;
    Subscription s = signal->Subscribe([&] { ++heard; });
    Subscription moved = std::move(s);
    EXPECT_FALSE(s.Active());
    signal->Emit();
    signal.reset();
    moved.Reset();  // nothing left to unsubscribe from
    EXPECT_EQ(heard, 1);
}

TEST(SettingsChanges, EveryWriteAndDeletionIsToldWithItsFileAndKey) {
    test::TempDir dir;
    IniFile one(dir.File("a.ini")), sameFile(dir.File("a.ini"));
    std::vector<std::string> heard;
    Subscription s = SettingsChanges().Subscribe([&](const SettingsChange& c) {
        // The new value is already readable through any owner of the file.
        heard.push_back(c.path.substr(c.path.size() - 5) + " " + c.section + "/" + c.key + "=" +
                        sameFile.ReadString(c.section, c.key, "(none)"));
    });
    EXPECT_TRUE(one.WriteInt("KORVI", "Nudge", 250));
    EXPECT_TRUE(one.WriteString("paths", "TempPath", "/tmp/x"));
    EXPECT_TRUE(one.DeleteKey("KORVI", "Nudge"));
    EXPECT_TRUE(one.DeleteKey("KORVI", "Nudge"));  // nothing to delete: gone already, nothing told
    test::WriteAll(dir.File("plain"), {1});
    {
        const wxLogNull quiet;  // the library's own complaint about the failed write
        IniFile unwritable(dir.File("plain/b.ini"));  // under a plain file: the write fails
        EXPECT_FALSE(unwritable.WriteInt("KORVI", "Nudge", 1));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"a.ini KORVI/Nudge=250", "a.ini paths/TempPath=/tmp/x",
                                               "a.ini KORVI/Nudge=(none)"}));
}

}  // namespace
