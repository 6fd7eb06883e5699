// The source folders form layers: each may include only from itself and from
// the folders its line of src/README.md names, all of which stand above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One table row: a folder and the folders it may include from besides itself.
struct Layer {
    std::string name;
    std::set<std::string> uses;
};

// Keeps rows in file order. Only rows opening with a name of lowercase letters match, so separator
// rows are skipped. "| engine | platform support |" gives uses {platform, support}, and an
// unreadable file gives an empty table.
std::vector<Layer> ReadLayerTable(const fs::path& readme) {
    std::ifstream in(readme);
    std::vector<Layer> layers;
    const std::regex row(R"(^\| ([a-z]+) \|([a-z ]*)\|)");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        // The header row, whose first cell is folder, is no layer.
        if (!std::regex_search(line, m, row) || m[1] == "folder") continue;
        Layer layer{m[1], {}};
        std::istringstream uses(m[2].str());
        for (std::string use; uses >> use;) layer.uses.insert(use);
        layers.push_back(layer);
    }
    return layers;
}

const fs::path kSrc = fs::path(KORVI_SOURCE_DIR) / "src";

// Each use must name an earlier row, so the table's order is the layering and no folder may use
// itself or a later one. Every directory under src also needs a row.
TEST(Layers, TableCoversEveryFolderAndOnlyLooksUp) {
    const auto layers = ReadLayerTable(kSrc / "README.md");
    ASSERT_FALSE(layers.empty());
    std::set<std::string> above;
    for (const auto& layer : layers) {
        for (const auto& use : layer.uses)
            EXPECT_TRUE(above.count(use)) << layer.name << " uses " << use << ", which does not stand above it";
        EXPECT_TRUE(above.insert(layer.name).second) << layer.name << " is listed twice";
    }
    for (const auto& entry : fs::directory_iterator(kSrc)) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(above.count(entry.path().filename().string()))
            << entry.path().filename() << " has no line in src/README.md";
    }
}

TEST(Layers, EveryIncludeIsAllowed) {
    const auto layers = ReadLayerTable(kSrc / "README.md");
    std::map<std::string, std::set<std::string>> allowed;
    for (const auto& layer : layers) {
        allowed[layer.name] = layer.uses;
        allowed[layer.name].insert(layer.name);
    }
    // Only quoted includes that start with a folder and a slash are checked.
    const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/)");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSrc)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        // This is the first part of the path below src, so src/engine/a/b.cpp is in engine. A file
        // lying directly in src gives its own name, which has no row.
        const std::string folder = fs::relative(entry.path(), kSrc).begin()->string();
        ASSERT_TRUE(allowed.count(folder)) << entry.path();
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            EXPECT_TRUE(allowed[folder].count(m[1]))
                << fs::relative(entry.path(), kSrc).string() << ":" << number << " includes from " << m[1]
                << ", which " << folder << " may not use";
        }
    }
    // Guards against a walk that finds almost nothing, such as with a wrong source directory.
    EXPECT_GT(files, 50);
}

}  // namespace
