#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "engine/operation.h"
#include "engine/passthrough_kernel.h"
#include "operations/operation_table.h"
#include "support/kernel_run.h"
#include "support/test_support.h"

using namespace korvi;
using engine::Operation;
using operations::ProgramOperations;

namespace {

// Every operation type the program knows, written out here rather than taken
// from the table under test.
constexpr int kProgramTypes[] = {
    engine::kOpConvert,       engine::kOpAveraging,  engine::kOpMedian,        engine::kOpBandPass,
    engine::kOpHighPass,      engine::kOpNotch,      engine::kOpMMSqerr,       engine::kOpLowPass,
    engine::kOpGraphicEq,     engine::kOpChangeSpeed, engine::kOpHarmonicReject, engine::kOpReverb,
    engine::kOpValve,         engine::kOpDynamics,   engine::kOpParagraphicEq, engine::kOpMarkSilence,
};

}  // namespace

TEST(OperationTable, OneEntryPerTypeUnderAUniqueName) {
    std::set<std::string> names;
    for (const Operation& op : ProgramOperations()) {
        SCOPED_TRACE(op.name);
        EXPECT_FALSE(std::string(op.name).empty());
        EXPECT_TRUE(names.insert(op.name).second) << "name used twice";
        EXPECT_NE(op.kernel, nullptr);
        EXPECT_EQ(operations::FindProgramOperation(op.name), &op);
        // What the engine runs for the type is this entry.
        const Operation* registered = engine::FindOperation(op.type);
        ASSERT_NE(registered, nullptr);
        EXPECT_STREQ(registered->name, op.name);
        EXPECT_EQ(registered->kernel, op.kernel);
    }
    for (int type : kProgramTypes) {
        int count = 0;
        for (const Operation& op : ProgramOperations()) count += op.type == type && !op.hidden;
        EXPECT_EQ(count, 1) << "type " << type;
    }
    // Only the benchmarks' passthrough is kept out of sight.
    for (const Operation& op : ProgramOperations()) EXPECT_EQ(op.hidden, op.type == engine::kOpPassthrough) << op.name;
    EXPECT_EQ(ProgramOperations().size(), std::size(kProgramTypes) + 1);
    EXPECT_EQ(operations::FindProgramOperation("no-such-operation"), nullptr);
}

// Each value's opening value is what the model opens with, inside its range,
// and the record holds nothing beyond the values listed.
TEST(OperationTable, ValuesMatchTheModelsOpeningRecord) {
    for (const Operation& op : ProgramOperations()) {
        SCOPED_TRACE(op.name);
        if (!op.makeModel) {
            EXPECT_TRUE(op.values.empty());
            continue;
        }
        auto model = op.makeModel();
        EXPECT_EQ(model->OperationType(), op.type);
        model->ResetToOpening();
        const presets::PresetValues record = model->Record();
        ASSERT_FALSE(op.values.empty());
        ASSERT_LE(op.values.size(), record.size());
        for (size_t i = 0; i < record.size(); ++i) {
            if (i >= op.values.size()) {
                EXPECT_EQ(record[i], 0) << "unlisted entry " << i;
                continue;
            }
            const auto& v = op.values[i];
            SCOPED_TRACE(v.name);
            EXPECT_EQ(v.opening, record[i]);
            EXPECT_LE(v.min, v.opening);
            EXPECT_LE(v.opening, v.max);
            EXPECT_FALSE(std::string(v.help).empty());
        }
    }
}

// A stored value beyond a range comes back on its edge: the ranges are the
// models' own limits. The editor's inner points keep their stored horizontal
// place (it only moves the drawing), so their range is the editor's width.
TEST(OperationTable, RangesAreWhereTheModelsHoldValues) {
    const std::set<std::string> keptAsStored = {"change-speed/point 2 x", "change-speed/point 3 x"};
    for (const Operation& op : ProgramOperations()) {
        if (!op.makeModel) continue;
        SCOPED_TRACE(op.name);
        for (size_t i = 0; i < op.values.size(); ++i) {
            const auto& v = op.values[i];
            SCOPED_TRACE(v.name);
            if (keptAsStored.count(std::string(op.name) + "/" + v.name)) continue;
            for (bool above : {false, true}) {
                if (above ? v.max == INT_MAX : v.min == INT_MIN) continue;
                auto model = op.makeModel();
                model->ResetToOpening();
                presets::PresetValues record = model->Record();
                record[i] = above ? v.max + 1000 : v.min - 1000;
                model->ApplyRecord(record, 11);
                const int held = model->Record()[i];
                EXPECT_GE(held, v.min);
                EXPECT_LE(held, v.max);
            }
        }
    }
}

// korvi-batch knows every entry by its name: help lists the values, and the
// operation runs with its opening values.
TEST(OperationTable, BatchAcceptsEveryName) {
    test::TempDir dir;
    test::WriteWave(dir.File("s.wav"), 2, 22050, test::Noise(2 * 3000, 9, 8000));
    for (const Operation& op : ProgramOperations()) {
        SCOPED_TRACE(op.name);
        std::string out;
        ASSERT_EQ(test::RunBatch(std::string("describe ") + op.name, dir.Path(), out), 0) << out;
        for (const auto& v : op.values) EXPECT_NE(out.find(engine::ValueKey(v)), std::string::npos) << out;

        const std::string dest = dir.File(std::string(op.name) + ".wav");
        std::string args = std::string("apply ") + op.name + " '" + dir.File("s.wav") + "'";
        if (op.writesDestination) args += " '" + dest + "'";
        ASSERT_EQ(test::RunBatch(args, dir.Path(), out), 0) << out;
        EXPECT_NE(out.find("result=0"), std::string::npos) << out;
        EXPECT_EQ(test::ParseWave(dest).ok, op.writesDestination);
    }
    std::string out;
    EXPECT_EQ(test::RunBatch("describe no-such-operation", dir.Path(), out), 2);
    EXPECT_NE(out.find("unknown operation 'no-such-operation'"), std::string::npos) << out;
}
