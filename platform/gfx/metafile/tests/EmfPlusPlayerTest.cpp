// Records of the second kind in enhanced metafiles: where what they draw
// lands and in what colour, which plain records are drawn beside them, and
// what becomes of records and objects that do not fit their bytes.

#include "platform/gfx/metafile/EmfPlusPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/metafile/MetafileDrawing.h"
#include "platform/gfx/tests/MetafileSamples.h"
#include "platform/rtl/Exceptions.h"

namespace {

using namespace MetafileSamples;


TMetafileImage Draw(const AnsiString& Bytes) {
    return DrawMetafile(reinterpret_cast<const Byte*>(Bytes.data()), Bytes.size());
}

Cardinal At(const TMetafileImage& Image, Integer X, Integer Y) {
    return Image.Pixels[std::size_t(Y) * std::size_t(Image.Width) + std::size_t(X)];
}

constexpr Cardinal Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, Black = 0xFF000000, None = 0;

// A 32-bit float's bytes.
AnsiString Fl(double Value) {
    const float f = float(Value);
    Cardinal bits;
    std::memcpy(&bits, &f, 4);
    return Le({{bits, 4}});
}
AnsiString Fls(std::initializer_list<double> Values) {
    AnsiString out;
    for (double v : Values) out += Fl(v);
    return out;
}

// A record of the second kind: type, flags, size with these 12 bytes, the
// data's size, the data.
AnsiString Plus(Int64 Type, Int64 Flags, const AnsiString& Data) {
    return Le({{Type, 2}, {Flags, 2}, {12 + Int64(Data.size()), 4}, {Int64(Data.size()), 4}}) + Data;
}
// A comment of the second kind: its data's size, "EMF+", the records.
AnsiString Comment(const std::vector<AnsiString>& Records) {
    AnsiString data = Le({{0x2B464D45, 4}});
    for (const AnsiString& r : Records) data += r;
    return EmfRecord(70, Le({{Int64(data.size()), 4}}) + data);
}
// The header: version, flags, 96 dots per inch; the record's flag 1 says
// the plain records repeat the picture.
AnsiString Header(bool Dual = true) {
    return Plus(0x4001, Dual ? 1 : 0, Le({{0xDBC01002, 4}, {1, 4}, {96, 4}, {96, 4}}));
}
// FillRects of one rectangle (x, y, width, height, floats) in a colour.
AnsiString FillRect(Cardinal Argb, double X, double Y, double W, double H) {
    return Plus(0x400A, 0x8000, Le({{Argb, 4}, {1, 4}}) + Fls({X, Y, W, H}));
}
AnsiString PageUnit(Int64 Unit, double Scale) { return Plus(0x4030, Unit, Fl(Scale)); }
AnsiString World(double M11, double M12, double M21, double M22, double Dx, double Dy) {
    return Plus(0x402A, 0, Fls({M11, M12, M21, M22, Dx, Dy}));
}
// Plain records: a brush of a colour (0x00BBGGRR) selected, a rectangle.
AnsiString PlainRect(Cardinal Colour, Int64 L, Int64 T, Int64 R, Int64 B) {
    return EmfRecord(39, Le({{1, 4}, {0, 4}, {Colour, 4}, {0, 4}})) + EmfRecord(37, Le({{1, 4}})) +
           EmfRecord(37, Le({{0x80000008, 4}})) + EmfRecord(43, Le({{L, 4}, {T, 4}, {R, 4}, {B, 4}}));
}
// An object record: its slot, kind and bytes.
AnsiString Object(Int64 Slot, Int64 Kind, const AnsiString& Bytes) { return Plus(0x4008, Slot | (Kind << 8), Bytes); }
// A path of points joined by lines and closed: version, count, flags
// (floats), the points, the types, padding.
AnsiString PathObject(const std::vector<std::pair<double, double>>& Points) {
    AnsiString bytes = Le({{0xDBC01002, 4}, {Int64(Points.size()), 4}, {0, 4}});
    for (const auto& [x, y] : Points) bytes += Fls({x, y});
    for (std::size_t i = 0; i < Points.size(); ++i) bytes += char(i == 0 ? 0 : i + 1 == Points.size() ? 0x81 : 1);
    return bytes + AnsiString((4 - Points.size() % 4) % 4, '\0');
}
// A solid pen of a width (world units) and colour: version, 0, no optional
// data, unit world, width, then a solid brush: version, 0, colour.
AnsiString PenObject(double Width, Cardinal Argb) {
    return Le({{0xDBC01002, 4}, {0, 4}, {0, 4}, {0, 4}}) + Fl(Width) + Le({{0xDBC01002, 4}, {0, 4}, {Argb, 4}});
}

// Each channel of a pixel within Slack of another's.
bool Near(Cardinal A, Cardinal B, int Slack = 8) {
    for (int k = 0; k < 32; k += 8)
        if (std::abs(int((A >> k) & 0xFF) - int((B >> k) & 0xFF)) > Slack) return false;
    return true;
}

TEST(EmfPlusPlayerTest, ShapesLandWhereTheWorldTransformAndThePageUnitPutThem) {
    // The picture is 100 x 100 device pixels at 96 per inch.
    const TMetafileImage pixels = Draw(Emf({Comment({Header(), PageUnit(2, 1), FillRect(0xFFFF0000, 10, 10, 20, 20)})}));
    EXPECT_EQ(At(pixels, 12, 12), Red);
    EXPECT_EQ(At(pixels, 28, 28), Red);
    EXPECT_EQ(At(pixels, 32, 20), None);
    // Millimetres: 10 to 15 mm is 37.8 to 56.7 pixels; then moved 20 mm
    // right by the world transform.
    const TMetafileImage mm = Draw(Emf({Comment({Header(), PageUnit(6, 1), FillRect(0xFF00FF00, 10, 10, 5, 5),
                                                 World(1, 0, 0, 1, 10, 0), FillRect(0xFF0000FF, 10, 10, 5, 5)})}));
    EXPECT_EQ(At(mm, 40, 40), Green);
    EXPECT_EQ(At(mm, 54, 54), Green);
    EXPECT_EQ(At(mm, 35, 35), None);
    EXPECT_EQ(At(mm, 80, 40), Blue);
    EXPECT_EQ(At(mm, 60, 40), None);
    // A page scale of a half and a turn of the world by 90 degrees about
    // the origin, then moved back into the picture.
    const TMetafileImage turned = Draw(Emf({Comment({Header(), PageUnit(2, 0.5), World(0, 1, -1, 0, 200, 0),
                                                     FillRect(0xFFFF0000, 0, 0, 40, 100)})}));
    // x 0..40 turns into y 0..40 (times a half: 0..20), y 0..100 into x
    // 200..100 (50..100 pixels).
    EXPECT_EQ(At(turned, 75, 10), Red);
    EXPECT_EQ(At(turned, 75, 30), None);
    EXPECT_EQ(At(turned, 25, 10), None);
}

TEST(EmfPlusPlayerTest, PlainRecordsAreDrawnOnlyAfterGetDcOnceTheSecondKindStarts) {
    const AnsiString file = Emf({Comment({Header(), PageUnit(2, 1)}), PlainRect(0xFF0000, 0, 0, 30, 30),
                                 Comment({Plus(0x4004, 0, "")}), PlainRect(0x00FF00, 40, 0, 70, 30),
                                 Comment({Plus(0x401E, 1, "")}), PlainRect(0x0000FF, 0, 40, 30, 70),
                                 Comment({FillRect(0xFF000000, 40, 40, 30, 30)})});
    const TMetafileImage image = Draw(file);
    EXPECT_EQ(At(image, 15, 15), None) << "the fallback the second kind repeats";
    EXPECT_EQ(At(image, 55, 15), Green) << "after GetDC";
    EXPECT_EQ(At(image, 15, 55), None) << "after the next record of the second kind";
    EXPECT_EQ(At(image, 55, 55), Black);
    // Without the header of the second kind, every plain record draws.
    const TMetafileImage plain = Draw(Emf({PlainRect(0xFF0000, 0, 0, 30, 30), PlainRect(0x0000FF, 0, 40, 30, 70)}));
    EXPECT_EQ(At(plain, 15, 15), Blue);
    EXPECT_EQ(At(plain, 15, 55), Red);
}

TEST(EmfPlusPlayerTest, ObjectsSplitOverRecordsAreJoinedAndPathsPensAndClipsDrawWithThem) {
    const AnsiString path = PathObject({{10, 10}, {90, 10}, {90, 90}, {10, 90}});
    // The path in two parts: each the whole object's size, then its bytes.
    const Int64 total = Int64(path.size());
    const AnsiString first = Object(0, 3 | 0x80, Le({{total, 4}}) + path.substr(0, 20));
    const AnsiString second = Object(0, 3 | 0x80, Le({{total, 4}}) + path.substr(20));
    // FillPath: the path's slot in the flags, a colour.
    const AnsiString fill = Plus(0x4014, 0x8000 | 0, Le({{0xFF00FF00, 4}}));
    const TMetafileImage image = Draw(Emf({Comment({Header(), PageUnit(2, 1), first}), Comment({second, fill})}));
    EXPECT_EQ(At(image, 50, 50), Green);
    EXPECT_EQ(At(image, 5, 50), None);
    // A part that claims more than the object's size is no part of it.
    const AnsiString overlong = Object(0, 3 | 0x80, Le({{24, 4}}) + path.substr(20));
    const TMetafileImage refused =
        Draw(Emf({Comment({Header(), PageUnit(2, 1), Object(0, 3 | 0x80, Le({{24, 4}}) + path.substr(0, 20)),
                           overlong, fill})}));
    EXPECT_EQ(At(refused, 50, 50), None);
    // A pen 10 units wide along the path's edges (DrawPath: the path's
    // slot, the pen's), clipped to the upper half.
    const TMetafileImage stroked = Draw(Emf({Comment({Header(), PageUnit(2, 1), Object(0, 3, path),
                                                      Object(1, 2, PenObject(10, 0xFF000000)),
                                                      Plus(0x4032, 1 << 8, Fls({0, 0, 100, 50})),
                                                      Plus(0x4015, 0, Le({{1, 4}}))})}));
    EXPECT_EQ(At(stroked, 50, 8), Black);
    EXPECT_EQ(At(stroked, 50, 13), Black);
    EXPECT_EQ(At(stroked, 50, 18), None);
    EXPECT_EQ(At(stroked, 8, 30), Black);
    EXPECT_EQ(At(stroked, 8, 70), None) << "clipped";
}

TEST(EmfPlusPlayerTest, APenWithDashesButNoLineStyleDrawsItsDashes) {
    // A pen 10 units wide whose optional data is a dash array of 3 and 1
    // widths alone (flag 0x100), as office suites write dashed outlines,
    // along y = 50: dashes 30 long, gaps 10.
    const AnsiString pen = Le({{0xDBC01002, 4}, {0, 4}, {0x100, 4}, {0, 4}}) + Fl(10) + Le({{2, 4}}) + Fls({3, 1}) +
                           Le({{0xDBC01002, 4}, {0, 4}, {0xFF000000, 4}});
    const TMetafileImage image = Draw(Emf({Comment(
        {Header(), PageUnit(2, 1), Object(0, 2, pen), Plus(0x400D, 0, Le({{2, 4}}) + Fls({0, 50, 100, 50}))})}));
    EXPECT_EQ(At(image, 15, 50), Black);
    EXPECT_EQ(At(image, 35, 50), None);
    EXPECT_EQ(At(image, 55, 50), Black);
    EXPECT_EQ(At(image, 75, 50), None);
}

TEST(EmfPlusPlayerTest, ARightToLeftStringStartsFromTheRightWithItsFullStopOnTheLeft) {
    // A font of 20 pixels (unit 2) named "DejaVu Sans"; string formats of
    // near alignment, left to right and right to left; DrawString of
    // "ll." in black in a layout of x 0..100.
    AnsiString name;
    for (const char c : AnsiString("DejaVu Sans")) name += Le({{c, 2}});
    const AnsiString font = Le({{0xDBC01002, 4}}) + Fl(20) + Le({{2, 4}, {0, 4}, {0, 4}, {11, 4}}) + name;
    const auto format = [](Int64 Flags) { return Le({{0xDBC01002, 4}, {Flags, 4}, {0, 4}, {0, 4}, {0, 4}}); };
    const auto ink = [&](Int64 Flags) {
        const AnsiString text = Le({{'l', 2}, {'l', 2}, {'.', 2}});
        const TMetafileImage image = Draw(Emf({Comment(
            {Header(), PageUnit(2, 1), Object(0, 6, font), Object(1, 7, format(Flags)),
             Plus(0x401C, 0x8000 | 0, Le({{0xFF000000, 4}, {1, 4}, {3, 4}}) + Fls({0, 10, 100, 40}) + text)})}));
        // The columns holding ink, and how many rows the first one holds.
        std::vector<int> rows(std::size_t(image.Width), 0);
        for (Integer y = 0; y < image.Height; ++y)
            for (Integer x = 0; x < image.Width; ++x) rows[std::size_t(x)] += At(image, x, y) != None;
        return rows;
    };
    const auto first = [](const std::vector<int>& Rows) {
        for (std::size_t x = 0; x < Rows.size(); ++x)
            if (Rows[x] > 0) return int(x);
        return -1;
    };
    const std::vector<int> ltr = ink(0), rtl = ink(1);
    ASSERT_GE(first(ltr), 0);
    ASSERT_GE(first(rtl), 0);
    EXPECT_LT(first(ltr), 20) << "near is the left";
    EXPECT_GT(first(rtl), 50) << "near is the right";
    // Read from the left, the full stop (a few rows) comes first in the
    // right-to-left line, an l (most of the text's height) in the other.
    EXPECT_GT(ltr[std::size_t(first(ltr))], 8);
    EXPECT_LT(rtl[std::size_t(first(rtl))], 5);
}

TEST(EmfPlusPlayerTest, APlaceableWindowsMetafileImageIsDrawnWhole) {
    // A placeable Windows metafile of 10 x 10 pixels filled red, stored as
    // an image's metafile the way its writer stores one: the placeable
    // header padded to 24 bytes, the size counting what follows it.
    const AnsiString wmf = PlaceableWmf(10, 10,
                                        {WmfRecord(0x02FA, Le({{5, 2}, {0, 2}, {0, 2}, {0, 4}})),
                                         WmfRecord(0x012D, Le({{0, 2}})), WmfRecord(0x02FC, Le({{0, 2}, {0x0000FF, 4}, {0, 2}})),
                                         WmfRecord(0x012D, Le({{1, 2}})), WmfRecord(0x041B, Le({{10, 2}, {10, 2}, {0, 2}, {0, 2}}))},
                                        2);
    AnsiString stored = wmf.substr(0, 22) + AnsiString(2, '\0') + wmf.substr(22);
    const Int64 size = Int64(wmf.size()) - 22;
    stored += AnsiString((4 - stored.size() % 4) % 4, '\0');
    const AnsiString image = Le({{0xDBC01002, 4}, {2, 4}, {2, 4}, {size, 4}}) + stored;
    // DrawImagePoints: no attributes, pixels, the source rectangle, three
    // points placing it over 10..90.
    const AnsiString draw =
        Plus(0x401B, 0, Le({{0, 4}, {2, 4}}) + Fls({0, 0, 10, 10}) + Le({{3, 4}}) + Fls({10, 10, 90, 10, 10, 90}));
    const TMetafileImage drawn = Draw(Emf({Comment({Header(), PageUnit(2, 1), Object(0, 5, image), draw})}));
    EXPECT_TRUE(Near(At(drawn, 50, 50), Red)) << std::hex << At(drawn, 50, 50);
    EXPECT_TRUE(Near(At(drawn, 85, 85), Red)) << std::hex << At(drawn, 85, 85);
    EXPECT_EQ(At(drawn, 5, 5), None);
}

TEST(EmfPlusPlayerTest, RecordsThatDoNotFitTheirBytesArePassedOver) {
    // FillRects of 1000 rectangles holding one; a record claiming more
    // than its comment holds ends that comment; the next comment draws.
    const AnsiString many = Plus(0x400A, 0x8000, Le({{0xFFFF0000, 4}, {1000, 4}}) + Fls({0, 0, 50, 50}));
    AnsiString overlong = FillRect(0xFF0000FF, 50, 0, 50, 50);
    overlong.replace(4, 4, Le({{400, 4}}));
    const TMetafileImage image = Draw(Emf({Comment({Header(), PageUnit(2, 1), many}),
                                           Comment({overlong, FillRect(0xFF0000FF, 0, 50, 50, 50)}),
                                           Comment({FillRect(0xFF00FF00, 50, 50, 50, 50)})}));
    EXPECT_EQ(At(image, 25, 25), None);
    EXPECT_EQ(At(image, 75, 25), None);
    EXPECT_EQ(At(image, 25, 75), None) << "after the damaged record in the same comment";
    EXPECT_EQ(At(image, 75, 75), Green);
    // A path whose points reach past its object is no path.
    AnsiString path = PathObject({{10, 10}, {90, 10}, {90, 90}});
    path.replace(4, 4, Le({{50, 4}}));
    const TMetafileImage none = Draw(Emf({Comment({Header(), PageUnit(2, 1), Object(0, 3, path),
                                                   Plus(0x4014, 0x8000, Le({{0xFF00FF00, 4}}))})}));
    EXPECT_EQ(At(none, 70, 30), None);
}

TEST(EmfPlusPlayerTest, ColoursWithAlphaGradientsAndBitmapsAreMixedOverWhatIsThere) {
    // Half-transparent red over white.
    const TMetafileImage alpha =
        Draw(Emf({Comment({Header(), PageUnit(2, 1), FillRect(0xFFFFFFFF, 0, 0, 100, 100),
                           FillRect(0x80FF0000, 0, 0, 100, 100)})}));
    EXPECT_TRUE(Near(At(alpha, 50, 50), 0xFFFF7F7F, 2)) << std::hex << At(alpha, 50, 50);
    // A linear gradient brush from red to blue across 0..100: version,
    // linear, flags, wrap, rectangle, start, end, reserved.
    const AnsiString gradient = Le({{0xDBC01002, 4}, {4, 4}, {0, 4}, {0, 4}}) + Fls({0, 0, 100, 100}) +
                                Le({{0xFFFF0000, 4}, {0xFF0000FF, 4}, {0, 8}});
    const TMetafileImage shaded = Draw(Emf({Comment({Header(), PageUnit(2, 1), Object(0, 1, gradient),
                                                     Plus(0x400A, 0, Le({{0, 4}, {1, 4}}) + Fls({0, 0, 100, 100}))})}));
    EXPECT_TRUE(Near(At(shaded, 5, 50), 0xFFF3000C, 12)) << std::hex << At(shaded, 5, 50);
    EXPECT_TRUE(Near(At(shaded, 50, 50), 0xFF800080, 12)) << std::hex << At(shaded, 50, 50);
    EXPECT_TRUE(Near(At(shaded, 95, 50), 0xFF0C00F3, 12)) << std::hex << At(shaded, 95, 50);
    // A bitmap of 2 x 1 pixels (alpha, not premultiplied): red, then
    // half-transparent blue, drawn over the picture (DrawImage: image
    // attributes, source unit, source rectangle, destination).
    const AnsiString bitmap = Le({{0xDBC01002, 4}, {1, 4}, {2, 4}, {1, 4}, {8, 4}, {0x0026200A, 4}, {0, 4},
                                  {0xFFFF0000, 4}, {0x800000FF, 4}});
    const TMetafileImage drawn =
        Draw(Emf({Comment({Header(), PageUnit(2, 1), Object(2, 5, bitmap),
                           Plus(0x401A, 2, Le({{0, 4}, {2, 4}}) + Fls({0, 0, 2, 1}) + Fls({0, 0, 100, 100}))})}));
    EXPECT_EQ(At(drawn, 10, 50), Red);
    EXPECT_TRUE(Near(At(drawn, 90, 50), 0x80000080, 2)) << std::hex << At(drawn, 90, 50);
}

// Where the middle of what row or column 12 covers lies, in pixels: the
// alpha-weighted mean of the pixels' centres.
double Middle(const TMetafileImage& Image, bool Across) {
    double sum = 0, weight = 0;
    for (Integer i = 0; i < 100; ++i) {
        const double a = double(At(Image, Across ? i : 12, Across ? 12 : i) >> 24);
        sum += a * (i + 0.5);
        weight += a;
    }
    return weight > 0 ? sum / weight : -1;
}

TEST(EmfPlusPlayerTest, PixelCentresLieOnWholeCoordinatesUnlessTheFileSetsThemHalfWay) {
    // Smoothed, a square lies half a pixel further right and down than
    // with the centres half way between (2, high quality; 4, half), where
    // a plain record's square lies: by default a point names the middle of
    // a pixel, not its corner.
    const auto square = [](std::vector<AnsiString> Mode) {
        std::vector<AnsiString> records{Header(), PageUnit(2, 1), Plus(0x401E, 1, "")};
        records.insert(records.end(), Mode.begin(), Mode.end());
        records.push_back(FillRect(0xFFFF0000, 10, 10, 4, 4));
        return Draw(Emf({Comment(records)}));
    };
    const TMetafileImage half = square({Plus(0x4022, 4, "")});
    for (const TMetafileImage& whole : {square({}), square({Plus(0x4022, 3, "")}), square({Plus(0x4022, 0, "")})}) {
        EXPECT_NEAR(Middle(whole, true) - Middle(half, true), 0.5, 0.02);
        EXPECT_NEAR(Middle(whole, false) - Middle(half, false), 0.5, 0.02);
    }
    const TMetafileImage quality = square({Plus(0x4022, 2, "")});
    EXPECT_NEAR(Middle(quality, true), Middle(half, true), 0.02);
    // A saved state keeps its centres.
    const TMetafileImage restored = square({Plus(0x4022, 4, ""), Plus(0x4025, 0, Le({{1, 4}})), Plus(0x4022, 3, ""),
                                            Plus(0x4026, 0, Le({{1, 4}}))});
    EXPECT_NEAR(Middle(restored, true), Middle(half, true), 0.02);
}

TEST(EmfPlusPlayerTest, SavedStatesComeBackByTheirIndex) {
    // Save 7 with the world moved; move it more; restore 7; fill.
    const TMetafileImage image =
        Draw(Emf({Comment({Header(), PageUnit(2, 1), World(1, 0, 0, 1, 50, 0), Plus(0x4025, 0, Le({{7, 4}})),
                           World(1, 0, 0, 1, 0, 50), Plus(0x4026, 0, Le({{7, 4}})),
                           FillRect(0xFFFF0000, 0, 0, 40, 40)})}));
    EXPECT_EQ(At(image, 70, 20), Red);
    EXPECT_EQ(At(image, 20, 70), None);
    EXPECT_EQ(At(image, 20, 20), None);
}

}  // namespace
