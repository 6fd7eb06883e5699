#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/hook_stack.h"

using korvi::platform::HookStack;

namespace {

using Stack = HookStack<std::string>;

TEST(HookStack, GuardsRestoreWhatWasThereInAnyOrder) {
    // Three guards a, b, c over the base, torn down in every order: the
    // newest guard still alive is in charge, then the base.
    const std::vector<std::vector<int>> orders = {{2, 1, 0}, {0, 1, 2}, {1, 0, 2}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}};
    for (const auto& order : orders) {
        Stack stack;
        stack.SetBase("base");
        std::optional<Stack::Guard> g[3];
        const char* names[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            g[i].emplace(stack, names[i]);
            EXPECT_EQ(stack.Current(), names[i]);
        }
        bool alive[3] = {true, true, true};
        for (int gone : order) {
            g[gone].reset();
            alive[gone] = false;
            std::string expect = "base";
            for (int i = 0; i < 3; ++i)
                if (alive[i]) expect = names[i];
            EXPECT_EQ(stack.Current(), expect) << "after removing " << names[gone];
        }
        EXPECT_FALSE(stack.Guarded());
    }
}

TEST(HookStack, SettingTheBaseUnderAGuardTakesEffectWhenTheGuardGoes) {
    Stack stack;
    {
        Stack::Guard g(stack, "window");
        stack.SetBase("program");
        EXPECT_EQ(stack.Current(), "window");
    }
    EXPECT_EQ(stack.Current(), "program");
}

// A hook whose call closes the window that holds its guard: callers call a
// copy, so the closure being destroyed mid-call is harmless.
TEST(HookStack, ACopiedHookMayDestroyItsOwnGuardWhileRunning) {
    HookStack<std::function<int()>> stack;
    struct Window {
        explicit Window(HookStack<std::function<int()>>& s, std::unique_ptr<Window>& self)
            : text(std::make_shared<std::string>("still here")),
              guard(s, [this, &self, t = text] {
                  self.reset();  // the window closes itself
                  return static_cast<int>(t->size());
              }) {}
        std::shared_ptr<std::string> text;
        HookStack<std::function<int()>>::Guard guard;
    };
    std::unique_ptr<Window> window;
    window = std::make_unique<Window>(stack, window);
    const auto hook = stack.Current();
    EXPECT_EQ(hook(), 10);
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(stack.Guarded());
    EXPECT_FALSE(static_cast<bool>(stack.Current()));
}

}  // namespace
