// Points, sizes, rectangles, colours and affine matrices shared by the
// drawing layer and by every window calculation. Rectangles follow the screen
// rule: left and top lie inside, right and bottom outside.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::gfx {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Contains(Point point) const { return Contains(point.x, point.y); }
    void Offset(int32_t dx, int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    void Unite(const Rect& other)
    {
        if (other.IsEmpty())
            return;
        if (IsEmpty()) {
            *this = other;
            return;
        }
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }
    bool operator==(const Rect&) const = default;
};

struct PointD {
    double x = 0;
    double y = 0;
};

// 0xAARRGGBB, as the page drawing code's back ends keep colours.
using Argb = uint32_t;

inline constexpr Argb MakeArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<Argb>(a) << 24 | static_cast<Argb>(r) << 16 | static_cast<Argb>(g) << 8 | b;
}
inline constexpr Argb kOpaqueBlack = 0xFF000000u;
inline constexpr Argb kOpaqueWhite = 0xFFFFFFFFu;

// x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0 (the same layout as cairo's).
struct Matrix {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    static Matrix Identity() { return {}; }
    static Matrix Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Matrix Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Matrix Rotation(double degrees);
    static Matrix Shearing(double shearX, double shearY) { return {1, shearY, shearX, 1, 0, 0}; }

    // first.Then(second): apply `first`, then `second`.
    Matrix Then(const Matrix& second) const;
    // Prepends `op`, so that it acts on points before this matrix.
    void Prepend(const Matrix& op) { *this = op.Then(*this); }

    PointD Apply(PointD p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
    PointD ApplyDistance(PointD p) const { return {xx * p.x + xy * p.y, yx * p.x + yy * p.y}; }
    double Determinant() const { return xx * yy - xy * yx; }
    // Finite and invertible well enough to draw with.
    bool IsUsable() const;
    bool Invert(Matrix* inverse) const;
};

inline bool IsFinite(double v) { return std::isfinite(v); }

} // namespace platform::gfx
