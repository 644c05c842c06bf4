// Paths in page units: arcs, figures, flattening and lengths.
#include "platform/gfx/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace platform::gfx;

TEST(Path, LinesContinueTheFigureAndConnectGaps)
{
    Path p;
    p.AddLine({0, 0}, {10, 0});
    p.AddLine({10, 0}, {10, 10});
    // The second line starts where the first ended and continues the figure; the third starts at
    // (20, 10), so a line from (10, 10) is added: one move and four lines, length 10 + 10 + 10 +
    // 10 = 40.
    p.AddLine({20, 10}, {20, 20}); // starts elsewhere: a connecting line first
    ASSERT_EQ(p.Elements().size(), 5u);
    EXPECT_EQ(p.Elements()[0].kind, Path::Kind::Move);
    EXPECT_EQ(Path::Length(p.Flatten(0.25)), 40);
}

TEST(Path, ArcsFollowTheCircleClockwiseOnThePage)
{
    Path p;
    // The box is a circle of radius 10 round the origin; 0 degrees is (10, 0) and with y pointing
    // down a sweep of 90 reaches (0, 10), a quarter of length 5π.
    p.AddArc(-10, -10, 20, 20, 0, 90); // from (10, 0) to (0, 10)
    auto pieces = p.Flatten(0.01);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0].points.front().x, 10, 1e-9);
    EXPECT_NEAR(pieces[0].points.back().y, 10, 1e-9);
    EXPECT_NEAR(Path::Length(pieces), std::numbers::pi * 5, 0.01);
    for (PointD q : pieces[0].points)
        EXPECT_NEAR(std::hypot(q.x, q.y), 10, 0.02);
}

TEST(Path, NegativeSweepAndFullCircles)
{
    Path p;
    p.AddArc(-10, -10, 20, 20, 0, -90);
    auto pieces = p.Flatten(0.01);
    EXPECT_NEAR(pieces[0].points.back().y, -10, 1e-9);
    Path circle;
    circle.AddEllipse(-10, -10, 20, 20);
    EXPECT_NEAR(Path::Length(circle.Flatten(0.01)), 2 * std::numbers::pi * 10, 0.05);
    Path big;
    // A sweep of 10000 degrees is clamped to one turn, so the length equals the full circle.
    big.AddArc(-10, -10, 20, 20, 0, 10000); // clamped to one turn
    EXPECT_NEAR(Path::Length(big.Flatten(0.01)), 2 * std::numbers::pi * 10, 0.05);
}

TEST(Path, RectanglesAreClosedFiguresOfTheirOwn)
{
    Path p;
    p.AddLine({0, 0}, {5, 5});
    // The rectangle is its own closed figure with perimeter 2 × (20 + 5) = 50; the bounds span
    // both figures, x from 0 to 30.
    p.AddRectangle(10, 10, 20, 5);
    auto pieces = p.Flatten(0.25);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(pieces[1].closed);
    EXPECT_NEAR(Path::Length({pieces[1]}), 50, 1e-9);
    PointD low, high;
    ASSERT_TRUE(p.Bounds(&low, &high));
    EXPECT_EQ(low.x, 0);
    EXPECT_EQ(high.x, 30);
}

TEST(Path, FlatteningOfAbsurdCurvesIsBounded)
{
    Path p;
    // Control points at ±2e9 would need huge numbers of segments; flattening must stop at 4097
    // points, allowing one more.
    p.AddBezier({-2e9, 0}, {2e9, 2e9}, {-2e9, -2e9}, {2e9, 0});
    auto pieces = p.Flatten(0.25);
    EXPECT_LE(pieces[0].points.size(), 4097u + 1);
}

TEST(Matrix, PrependActsFirst)
{
    Matrix m = Matrix::Scaling(2, 2);
    // Prepend makes the translation act first: (0, 0) goes to (10, 0), then scaling gives (20, 0);
    // a zero scale cannot be inverted, so it is not usable.
    m.Prepend(Matrix::Translation(10, 0));
    PointD p = m.Apply({0, 0});
    EXPECT_EQ(p.x, 20);
    Matrix inverse;
    ASSERT_TRUE(m.Invert(&inverse));
    EXPECT_NEAR(inverse.Apply(p).x, 0, 1e-12);
    EXPECT_FALSE(Matrix::Scaling(0, 1).IsUsable());
}

} // namespace
