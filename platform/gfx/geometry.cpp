/*
 * Implements Matrix's rotation, composition, usability check and inversion; Invert refuses any
 * matrix that IsUsable rejects.
 */
#include "platform/gfx/geometry.h"

#include <initializer_list>
#include <numbers>

namespace platform::gfx {

Matrix Matrix::Rotation(double degrees)
{
    double r = degrees * std::numbers::pi / 180;
    double c = std::cos(r), s = std::sin(r);
    // For example, 90 degrees gives about {0, 1, -1, 0}, which sends (1,0) to (0,1).
    return {c, s, -s, c, 0, 0};
}

Matrix Matrix::Then(const Matrix& b) const
{
    const Matrix& a = *this;
    Matrix r;
    // Computes b times a. For example, Translation(5,0).Then(Scaling(2,2)) sends (1,0) to (12,0).
    r.xx = b.xx * a.xx + b.xy * a.yx;
    r.yx = b.yx * a.xx + b.yy * a.yx;
    r.xy = b.xx * a.xy + b.xy * a.yy;
    r.yy = b.yx * a.xy + b.yy * a.yy;
    r.x0 = b.xx * a.x0 + b.xy * a.y0 + b.x0;
    r.y0 = b.yx * a.x0 + b.yy * a.y0 + b.y0;
    return r;
}

bool Matrix::IsUsable() const
{
    // The limits of 1e12 on entries and 1e-12 on the determinant reject near-singular matrices
    // before Invert divides.
    for (double v : {xx, yx, xy, yy, x0, y0})
        if (!std::isfinite(v) || std::fabs(v) > 1e12)
            return false;
    double det = Determinant();
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

bool Matrix::Invert(Matrix* inverse) const
{
    if (!IsUsable())
        return false;
    double det = Determinant();
    Matrix r;
    r.xx = yy / det;
    r.yx = -yx / det;
    r.xy = -xy / det;
    r.yy = xx / det;
    // The inverse translation is the inverse linear part applied to the negated offset.
    r.x0 = -(r.xx * x0 + r.xy * y0);
    r.y0 = -(r.yx * x0 + r.yy * y0);
    *inverse = r;
    return true;
}

} // namespace platform::gfx
