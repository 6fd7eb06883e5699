#include <gtest/gtest.h>

#include "document/fade_model.h"

namespace korvi::document {
namespace {

TEST(FadeGraph, EndsShowTheLevelsWithinTheRangeAndDragsSetThem) {
    FadeModel m;
    m.OpenAs(FadeModel::kFadeIn);
    m.SetGainRange(2);  // +/-10 dB: -100 dB is drawn on the bottom edge
    EXPECT_EQ(-1000, m.Points()[0].y);
    EXPECT_EQ(-10000, m.StartLevel());
    m.SetGainRange(0);  // and back at its level once the range reaches it
    EXPECT_EQ(-10000, m.Points()[0].y);

    // Each shape draws in its style.
    const std::pair<int, graphs::CurveEditor::Style> styles[] = {{FadeModel::kLinear, graphs::CurveEditor::kStraight},
                                                                 {FadeModel::kLogarithmic, graphs::CurveEditor::kExponential},
                                                                 {FadeModel::kCurve, graphs::CurveEditor::kCurved}};
    for (auto [shape, style] : styles) {
        m.SetShape(shape);
        EXPECT_EQ(style, m.GraphStyle()) << shape;
    }

    // 240 x 120 pixels over -10..+10 dB: 2000 hundredths over 120 rows. The
    // end point dragged to row 30 stands 90 rows up: 90 * 2000 / 120 = 1500.
    m.SetFadeType(FadeModel::kAdjustable);
    m.SetGainRange(2);
    const FadeGraphRect area{0, 0, 240, 120};
    // The stop level of the fade in, 0 dB, is drawn half way up at the right edge.
    EXPECT_EQ(3, m.HitPoint(area, 236, 60 - 3));
    EXPECT_EQ(-1, m.HitPoint(area, 232, 60));
    m.DragPoint(area, 3, 100, 30);
    EXPECT_EQ((graphs::CurvePoint{1000, 500}), m.Points()[3]);
    EXPECT_EQ(500, m.StopLevel());
    EXPECT_EQ(30, m.PixelY(area, 500));
}

}  // namespace
}  // namespace korvi::document
