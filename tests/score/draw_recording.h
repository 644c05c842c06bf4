// A drawing back end that writes down every operation it is asked to do, so
// tests can check the interpreter call by call.
#pragma once

#include "score/draw/drawdevice.h"
#include "score/fonts/fonttable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace draw_testing {

class RecordingState : public score::DrawBackEndState {
public:
    std::vector<std::string> calls;
    int resets = 0;
    int32_t threshold = -1;
    void ReleaseSelections(score::DrawDevice&) override { ++resets; }
    int32_t ThickLineThreshold() const override { return threshold; }
};

inline RecordingState* Rec(score::DrawDevice* d) { return static_cast<RecordingState*>(d->state); }

inline std::string Join(std::initializer_list<long long> values)
{
    std::string s;
    for (long long v : values) {
        if (!s.empty())
            s += ',';
        s += std::to_string(v);
    }
    return s;
}

inline std::string Points(const score::DrawPoint* p, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += std::to_string(p[i].x) + ',' + std::to_string(p[i].y);
    }
    return s;
}

inline void Add(score::DrawDevice* d, std::string name, std::string args = {})
{
    Rec(d)->calls.push_back(args.empty() ? name : name + "(" + args + ")");
}

inline const score::DrawOps& RecordingOps()
{
    static const score::DrawOps ops = {
        [](score::DrawDevice* d, double level) {
            // Random bytes give any level; the record keeps it in int's range.
            Add(d, "SetGray", std::to_string(static_cast<int>(std::clamp(level * 1000 + 0.5, -1e9, 1e9))));
        },
        [](score::DrawDevice* d, int32_t v) { Add(d, "SetLineJoin", Join({v})); },
        [](score::DrawDevice* d, int32_t v) { Add(d, "SetLineCap", Join({v})); },
        [](score::DrawDevice* d, int32_t v) { Add(d, "SetLineWidth", Join({v})); },
        [](score::DrawDevice* d) { Add(d, "SaveState"); },
        [](score::DrawDevice* d) { Add(d, "RestoreState"); },
        [](score::DrawDevice* d) { Add(d, "ClipWithPath"); },
        [](score::DrawDevice* d) { Add(d, "IntersectClipWithPath"); },
        [](score::DrawDevice* d, uint8_t c, uint8_t m, uint8_t y, uint8_t k) { Add(d, "SetCmykColor", Join({c, m, y, k})); },
        [](score::DrawDevice* d, int32_t x, int32_t y, int32_t w, int32_t h) { Add(d, "RectPath", Join({x, y, w, h})); },
        [](score::DrawDevice* d, int32_t r, int32_t x, int32_t y, int32_t w, int32_t h) {
            Add(d, "RoundRectPath", Join({r, x, y, w, h}));
        },
        [](score::DrawDevice* d, int32_t dx, int32_t dy) { Add(d, "Translate", Join({dx, dy})); },
        [](score::DrawDevice* d, int32_t a) { Add(d, "Rotate", Join({a})); },
        [](score::DrawDevice* d, int32_t x, int32_t y, int32_t a) { Add(d, "RotateAbout", Join({x, y, a})); },
        [](score::DrawDevice* d, int32_t x, int32_t y, int32_t r, int32_t s, int32_t e) { Add(d, "ArcPath", Join({x, y, r, s, e})); },
        [](score::DrawDevice* d, int32_t x, int32_t y, int32_t r, int32_t s, int32_t e) {
            Add(d, "ArcPathReverse", Join({x, y, r, s, e}));
        },
        [](score::DrawDevice* d, int32_t x, int32_t y, int32_t r) { Add(d, "FillCircle", Join({x, y, r})); },
        [](score::DrawDevice* d) { Add(d, "FillPath"); },
        [](score::DrawDevice* d) { Add(d, "EvenOddFillPath"); },
        [](score::DrawDevice* d, int32_t x, int32_t y) { Add(d, "MoveTo", Join({x, y})); },
        [](score::DrawDevice* d) { Add(d, "StrokePath"); },
        [](score::DrawDevice* d, int32_t x, int32_t y) { Add(d, "LineTo", Join({x, y})); },
        [](score::DrawDevice* d, int32_t x, int32_t y, int32_t dx, int32_t dy) { Add(d, "DrawLine", Join({x, y, dx, dy})); },
        [](score::DrawDevice* d, int32_t x, int32_t y) { Add(d, "StrokeSegment", Join({x, y})); },
        [](score::DrawDevice* d, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t n, int32_t g, int32_t k, int32_t f) {
            Add(d, "DrawDashedLine", Join({x, y, dx, dy, n, g, k, f}));
        },
        [](score::DrawDevice* d, int32_t x, int32_t y, int32_t c, int32_t n) { Add(d, "ShowRepeatedChar", Join({x, y, c, n})); },
        [](score::DrawDevice* d) { Add(d, "ShowLastChar"); },
        [](score::DrawDevice* d, const char* t, int32_t x, int32_t y) { Add(d, "ShowText", std::string(t) + ";" + Join({x, y})); },
        [](score::DrawDevice* d, const char* t, int32_t x, int32_t y) {
            Add(d, "ShowTextRelative", std::string(t) + ";" + Join({x, y}));
        },
        [](score::DrawDevice* d, const char* t, int32_t x, int32_t y) {
            Add(d, "ShowTextOutline", std::string(t) + ";" + Join({x, y}));
        },
        [](score::DrawDevice* d, const score::DrawPoint* p) { Add(d, "FillTriangle", Points(p, 3)); },
        [](score::DrawDevice* d, const score::DrawPoint* p) { Add(d, "FillQuad", Points(p, 4)); },
        [](score::DrawDevice* d, const score::DrawPoint* p, int32_t c) { Add(d, "CurveTo", Points(p, 4) + ";" + Join({c})); },
        [](score::DrawDevice* d, const score::DrawPoint* p, score::DrawPoint o, int32_t f) {
            Add(d, "FillCurvedBand", Points(p, 7) + ";" + Points(&o, 1) + ";" + Join({f}));
        },
        [](score::DrawDevice* d, const score::DrawPoint* p, int32_t f, int32_t dash, int32_t gap, int32_t s, int32_t e) {
            Add(d, "FillCurvedShape", Points(p, 11) + ";" + Join({f, dash, gap, s, e}));
        },
        [](score::DrawDevice* d, const score::DrawPoint* p, int32_t dash, int32_t gap, int32_t s, int32_t e, int32_t f) {
            Add(d, "StrokeCurveSpan", Points(p, 4) + ";" + Join({dash, gap, s, e, f}));
        },
        [](score::DrawDevice* d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t t) {
            Add(d, "FillSlantedBar", Join({x1, y1, x2, y2, t}));
        },
        [](score::DrawDevice* d, int32_t i, int32_t h, int32_t w, int32_t dx, int32_t dy, int32_t lw) {
            Add(d, "StrokeBracket", Join({i, h, w, dx, dy, lw}));
        },
        [](score::DrawDevice* d, const score::FontDescription* f, int32_t h, int32_t w, int32_t s) {
            Add(d, "SelectFont", std::string(f ? f->lfFaceName : "?") + ";" + Join({h, w, s}));
        },
        [](score::DrawDevice* d, int32_t x, int32_t y, int32_t c) { Add(d, "ShowChar", Join({x, y, c})); },
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    return ops;
}

} // namespace draw_testing
