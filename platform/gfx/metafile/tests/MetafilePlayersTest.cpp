// The players: where records land in the picture and in what colour, as the
// other desktop draws them, for what real files rely on: the size a file
// without a placeable header gets, windows and viewports, raster
// operations, bitmaps, texts, clipping, and pictures carried inside others.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gfx/Png.h"
#include "platform/gfx/metafile/tests/DrawingSamples.h"

namespace {

using namespace DrawingSamples;

constexpr Cardinal Green = 0xFF00FF00, White = 0xFFFFFFFF;

// A Windows metafile without the placeable header.
AnsiString Plain(const std::vector<AnsiString>& Records) { return Wmf(Records); }

AnsiString ViewportOrg(Int64 X, Int64 Y) { return WmfRecord(0x020D, Le({{Y, 2}, {X, 2}})); }
AnsiString ViewportExt(Int64 X, Int64 Y) { return WmfRecord(0x020E, Le({{Y, 2}, {X, 2}})); }
AnsiString OffsetWindowOrg(Int64 X, Int64 Y) { return WmfRecord(0x020F, Le({{Y, 2}, {X, 2}})); }
AnsiString OffsetViewportOrg(Int64 X, Int64 Y) { return WmfRecord(0x0211, Le({{Y, 2}, {X, 2}})); }
// Scale records take y's denominator, y's numerator, x's, x's.
AnsiString ScaleWindowExt(Int64 XNum, Int64 XDenom, Int64 YNum, Int64 YDenom) {
    return WmfRecord(0x0400, Le({{YDenom, 2}, {YNum, 2}, {XDenom, 2}, {XNum, 2}}));
}
AnsiString ScaleViewportExt(Int64 XNum, Int64 XDenom, Int64 YNum, Int64 YDenom) {
    return WmfRecord(0x0412, Le({{YDenom, 2}, {YNum, 2}, {XDenom, 2}, {XNum, 2}}));
}
AnsiString Transparent() { return WmfRecord(0x0102, Le({{1, 2}})); }
AnsiString PatBlt(Int64 L, Int64 T, Int64 W, Int64 H, Int64 Rop) {
    return WmfRecord(0x061D, Le({{Rop, 4}, {H, 2}, {W, 2}, {T, 2}, {L, 2}}));
}
// A red rectangle without an outline (the stock-like objects 0 and 1).
std::vector<AnsiString> RedBox(Int64 L, Int64 T, Int64 R, Int64 B) {
    return {Pen(5, 0, 0), Brush(0x0000FF), Select(0), Select(1), Rectangle(L, T, R, B)};
}
std::vector<AnsiString> Join(std::vector<AnsiString> A, const std::vector<AnsiString>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// A bitmap of 24 bits, its rows given from the bottom up as 0xRRGGBB.
AnsiString Bitmap24(Int64 Width, const std::vector<std::vector<Cardinal>>& RowsFromBottom) {
    AnsiString rows;
    for (const auto& row : RowsFromBottom) {
        AnsiString r;
        for (const Cardinal c : row) r += Le({{c & 0xFF, 1}, {(c >> 8) & 0xFF, 1}, {c >> 16, 1}});
        r += AnsiString((4 - r.size() % 4) % 4, '\0');
        rows += r;
    }
    return Dib(Width, Int64(RowsFromBottom.size()), 24, 0, rows);
}
// StretchDIB of a bitmap's part (from the bottom, as this record reads it)
// over (X, Y, W, H).
AnsiString StretchDib(const AnsiString& Bitmap, Int64 Rop, Int64 SX, Int64 SY, Int64 SW, Int64 SH, Int64 X, Int64 Y,
                      Int64 W, Int64 H) {
    return WmfRecord(0x0F43, Le({{Rop, 4}, {0, 2}, {SH, 2}, {SW, 2}, {SY, 2}, {SX, 2}, {H, 2}, {W, 2}, {Y, 2}, {X, 2}}) +
                                 Bitmap);
}
// DIBStretchBlt of a bitmap's part (from the top, as this record reads it).
AnsiString DibStretchBlt(const AnsiString& Bitmap, Int64 Rop, Int64 SX, Int64 SY, Int64 SW, Int64 SH, Int64 X,
                         Int64 Y, Int64 W, Int64 H) {
    return WmfRecord(0x0B41, Le({{Rop, 4}, {SH, 2}, {SW, 2}, {SY, 2}, {SX, 2}, {H, 2}, {W, 2}, {Y, 2}, {X, 2}}) +
                                 Bitmap);
}

// ---------------------------------------------------------------- sizes and mapping

TEST(MetafilePlayersTest, AFileWithoutAPlaceableHeaderIsSizedByItsWindowOrWhatItDraws) {
    // Its window, in the screen's pixels: a 144 x 30 logo, not squeezed.
    const TMetafileImage logo =
        Translate(Plain(Join({MapMode(8), WindowOrg(0, 0), WindowExt(144, 30)}, RedBox(0, 0, 144, 30))));
    EXPECT_EQ(logo.Width, 144);
    EXPECT_EQ(logo.Height, 30);
    EXPECT_EQ(At(logo, 2, 2), Red);
    EXPECT_EQ(At(logo, 141, 27), Red);
    // A window of units finer than pixels: 1024 wide, its aspect kept.
    const TMetafileImage wide =
        Translate(Plain(Join({MapMode(8), WindowOrg(0, 0), WindowExt(2496, 448)}, RedBox(0, 0, 2496, 448))));
    EXPECT_EQ(wide.Width, 1024);
    EXPECT_EQ(wide.Height, 184);
    // No window: the box of what it draws, its last unit counted in.
    const TMetafileImage drawn = Translate(Plain(RedBox(10, 20, 50, 60)));
    EXPECT_EQ(drawn.Width, 41);
    EXPECT_EQ(drawn.Height, 41);
    EXPECT_EQ(At(drawn, 20, 20), Red);
    // A window of 1 x 1 set first and the file's own after it, before it
    // draws: the picture is its own window, not one pixel.
    const TMetafileImage placeholder = Translate(Plain(Join(
        {MapMode(8), WindowOrg(0, 0), WindowExt(1, 1), WindowExt(144, 30), WindowOrg(0, 0)}, RedBox(0, 0, 144, 30))));
    EXPECT_EQ(placeholder.Width, 144);
    EXPECT_EQ(placeholder.Height, 30);
    // A window set once the drawing has begun belongs to a part of it.
    const TMetafileImage part = Translate(Plain(Join(Join({MapMode(8), WindowOrg(0, 0), WindowExt(144, 30)},
                                                          RedBox(0, 0, 144, 30)),
                                                     {WindowExt(10, 10)})));
    EXPECT_EQ(part.Width, 144);
    EXPECT_EQ(part.Height, 30);
    // A text draws first, too small to draw under the scan's mapping, and
    // an equation's window follows it: the picture is still the first.
    const TMetafileImage noted = Translate(Plain(Join(
        {MapMode(8), WindowOrg(0, 0), WindowExt(2000, 500), Font(-100, 0, "Arial"), Select(0), TextOut(0, 0, "Note"),
         WindowExt(84, 30)},
        RedBox(0, 0, 84, 30))));
    EXPECT_EQ(noted.Width, 1024);
    EXPECT_EQ(noted.Height, 256);
}

TEST(MetafilePlayersTest, AViewportTheFileSetsIsThePicture) {
    // A chart's mapping: a window of 20000 x 15000 units onto a viewport of
    // 800 x 600 pixels; a red background and a blue lower right quarter.
    const std::vector<AnsiString> chart =
        Join(Join({MapMode(8), WindowOrg(0, 0), WindowExt(20000, 15000), ViewportOrg(0, 0), ViewportExt(800, 600)},
                  RedBox(0, 0, 20000, 15000)),
             {Brush(0xFF0000), Select(2), Rectangle(10000, 7500, 20000, 15000)});
    const TMetafileImage plain = Translate(Plain(chart));
    ASSERT_EQ(plain.Width, 800);
    ASSERT_EQ(plain.Height, 600);
    EXPECT_EQ(At(plain, 100, 100), Red);
    EXPECT_EQ(At(plain, 700, 500), Blue);
    // With a placeable box of another size, the drawing still fills it.
    const TMetafileImage placed = Translate(Placeable(0, 0, 400, 300, 96, chart));
    ASSERT_EQ(placed.Width, 400);
    EXPECT_EQ(At(placed, 50, 50), Red);
    EXPECT_EQ(At(placed, 350, 250), Blue);
}

TEST(MetafilePlayersTest, WindowAndViewportRecordsMapAsTheSystemMapsThem) {
    // A placeable 100 x 100 picture whose box is the window; each case
    // changes the mapping and draws a red square, which must cover the
    // quarter named: top left or bottom right.
    const struct {
        const char* What;
        std::vector<AnsiString> Records;
        bool TopLeft;
    } cases[] = {
        {"window scaled twice as large", {ScaleWindowExt(2, 1, 2, 1), Rectangle(0, 0, 100, 100)}, true},
        {"window origin moved", {OffsetWindowOrg(50, 50), Rectangle(50, 50, 100, 100)}, true},
        {"viewport origin moved", {OffsetViewportOrg(50, 50), Rectangle(0, 0, 50, 50)}, false},
        {"viewport scaled to half", {ScaleViewportExt(1, 2, 1, 2), Rectangle(0, 0, 100, 100)}, true},
        {"isotropic: the narrower scale for both",
         {MapMode(7), WindowExt(200, 100), Rectangle(100, 100, 200, 200)},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TMetafileImage image = Translate(Placeable(
            0, 0, 100, 100, 96, Join({MapMode(8), WindowOrg(0, 0), WindowExt(100, 100), Pen(5, 0, 0), Brush(0x0000FF),
                                      Select(0), Select(1)},
                                     c.Records)));
        EXPECT_EQ(At(image, 25, 25), c.TopLeft ? Red : None);
        EXPECT_EQ(At(image, 75, 75), c.TopLeft ? None : Red);
    }
}

TEST(MetafilePlayersTest, PensAreAsWideAsTheyMapAndNeverThinnerThanAPixel) {
    // A window of 1000 units on 100 pixels: a pen of 1 unit maps to a tenth
    // of a pixel and is drawn a pixel wide; one of 60 units, 6 pixels.
    for (const auto& [width, least, most] : {std::tuple{1, 1, 2}, std::tuple{60, 5, 7}}) {
        SCOPED_TRACE(width);
        const TMetafileImage image =
            Translate(Placeable(0, 0, 1000, 1000, 960,
                                {MapMode(8), WindowOrg(0, 0), WindowExt(1000, 1000), Pen(0, width, 0), Select(0),
                                 // MoveTo and LineTo take y, x: a line down the middle of pixel 50.
                                 WmfRecord(0x0214, Le({{0, 2}, {505, 2}})), WmfRecord(0x0213, Le({{1000, 2}, {505, 2}}))}));
        int dark = 0;
        for (Integer x = 0; x < image.Width; ++x) dark += (At(image, x, 30) >> 24) >= 0x80;
        EXPECT_GE(dark, least);
        EXPECT_LE(dark, most);
    }
}

TEST(MetafilePlayersTest, AThinPenLiesOnTheRowsItsPointsName) {
    // A pen of one unit on a picture of its own size: the line from (2, 5)
    // to (18, 5) is row 5, solid, and rows 4 and 6 stay clear; so under a
    // mixing mode (R2_NOTCOPYPEN draws a black pen white, here on blue).
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed);
        std::vector<AnsiString> records{Pen(0, 1, mixed ? 0xFFFFFF : 0), Select(0)};
        if (mixed)
            records.insert(records.end(), {Pen(5, 0, 0), Select(1), Brush(0xFF0000), Select(2),
                                           Rectangle(0, 0, 20, 20), Select(0), WmfRecord(0x0104, Le({{4, 2}}))});
        records.push_back(WmfRecord(0x0214, Le({{5, 2}, {2, 2}})));
        records.push_back(WmfRecord(0x0213, Le({{5, 2}, {18, 2}})));
        const TMetafileImage image = Translate(Placeable(0, 0, 20, 20, 96, records));
        ASSERT_EQ(image.Width, 20);
        const Cardinal background = mixed ? Blue : None;
        for (Integer x = 4; x < 16; ++x) {
            EXPECT_EQ(At(image, x, 5), Black) << x;
            EXPECT_EQ(At(image, x, 4), background) << x;
            EXPECT_EQ(At(image, x, 6), background) << x;
        }
    }
}

TEST(MetafilePlayersTest, AWindowsMetafilesBoxLeavesOutItsRightAndBottomPixel) {
    // The outline of the box from (2, 2) to (12, 12) is columns and rows 2
    // and 11 in a Windows metafile; an enhanced one's box from (10, 10) to
    // (20, 20) takes in column and row 20 as well.
    const TMetafileImage wmf = Translate(Placeable(
        0, 0, 20, 20, 96, {Pen(0, 1, 0), Select(0), WmfRecord(0x02FC, Le({{1, 2}, {0, 4}, {0, 2}})), Select(1),
                           Rectangle(2, 2, 12, 12)}));
    // A reference device of 960 pixels in 254 mm and a frame of 25.4 mm,
    // inclusive: 97 pixels of the device, drawn on as many.
    AnsiString emfFile =
        Emf({EmfRecord(37, Le({{0x80000005, 4}})), EmfRecord(43, Le({{10, 4}, {10, 4}, {20, 4}, {20, 4}}))});
    emfFile.replace(8, 32, Le({{0, 4}, {0, 4}, {96, 4}, {96, 4}, {0, 4}, {0, 4}, {2540, 4}, {2540, 4}}));
    emfFile.replace(72, 16, Le({{960, 4}, {960, 4}, {254, 4}, {254, 4}}));
    const TMetafileImage emf =
        DrawMetafile(reinterpret_cast<const Byte*>(emfFile.data()), emfFile.size(), 97, 97);
    for (const auto& [image, first, last] : {std::tuple{&wmf, 2, 11}, std::tuple{&emf, 10, 20}}) {
        SCOPED_TRACE(first);
        const Integer middle = (first + last) / 2;
        for (const Integer edge : {first, last}) {
            EXPECT_EQ(At(*image, edge, middle), Black);
            EXPECT_EQ(At(*image, middle, edge), Black);
        }
        for (const Integer outside : {first - 1, last + 1}) {
            EXPECT_EQ(At(*image, outside, middle), None);
            EXPECT_EQ(At(*image, middle, outside), None);
        }
    }
    // So do an ellipse's and a whole pie's outlines in the same box: their
    // right side is column 11.
    const AnsiString pie = WmfRecord(0x081A, Le({{7, 2}, {12, 2}, {7, 2}, {12, 2}, {12, 2}, {12, 2}, {2, 2}, {2, 2}}));
    for (const AnsiString& shape : {Ellipse(2, 2, 12, 12), pie}) {
        const TMetafileImage image = Translate(Placeable(
            0, 0, 20, 20, 96, {Pen(0, 1, 0), Select(0), WmfRecord(0x02FC, Le({{1, 2}, {0, 4}, {0, 2}})), Select(1),
                               shape}));
        EXPECT_GE(At(image, 11, 7) >> 24, 0x80u);
        EXPECT_LT(At(image, 12, 7) >> 24, 0x20u);
    }
}

// ---------------------------------------------------------------- raster operations and bitmaps

TEST(MetafilePlayersTest, BandsOfUprightPolygonsEdgeToEdgeLeaveNoSeam) {
    // Three bands a third of the picture high, without an outline, as
    // writers lay a gradient: every row is wholly one band's colour,
    // though the bands' edges fall between pixel rows.
    const auto band = [](Int64 Top, Int64 Bottom) {
        return WmfRecord(0x0324, Le({{4, 2}, {0, 2}, {Top, 2}, {300, 2}, {Top, 2}, {300, 2}, {Bottom, 2}, {0, 2},
                                     {Bottom, 2}}));
    };
    const TMetafileImage image =
        Translate(Placeable(0, 0, 300, 300, 288,
                            {Pen(5, 0, 0), Select(0), Brush(0x0000FF), Select(1), band(0, 100), Brush(0xFF0000),
                             Select(2), band(100, 200), Brush(0x00FF00), Select(3), band(200, 300)}));
    ASSERT_EQ(image.Height, 100);
    for (Integer y = 0; y < image.Height; ++y) {
        const Cardinal c = At(image, 50, y);
        EXPECT_TRUE(c == Red || c == Blue || c == Green) << "row " << y << ": " << std::hex << c;
    }
}

TEST(MetafilePlayersTest, BitmapsAndBrushesMixWithThePictureByTheirRasterOperation) {
    // The left half white, the right half black; then a bitmap of colour S
    // with a brush of colour P over the whole picture by each operation.
    constexpr Cardinal S = 0x336699, P = 0xF00FAA;
    const AnsiString source = Bitmap24(1, {{S}});
    const struct {
        const char* Name;
        Int64 Rop;
        Cardinal OnWhite, OnBlack;
    } ops[] = {
        {"SRCCOPY", 0x00CC0020, S, S},
        {"SRCAND", 0x008800C6, S, 0},
        {"SRCPAINT", 0x00EE0086, 0xFFFFFF, S},
        {"SRCINVERT", 0x00660046, ~S & 0xFFFFFF, S},
        {"SRCERASE", 0x00440328, 0, S},
        {"NOTSRCCOPY", 0x00330008, ~S & 0xFFFFFF, ~S & 0xFFFFFF},
        {"NOTSRCERASE", 0x001100A6, 0, ~S & 0xFFFFFF},
        {"MERGECOPY", 0x00C000CA, P & S, P & S},
        {"MERGEPAINT", 0x00BB0226, 0xFFFFFF, ~S & 0xFFFFFF},
        {"PATCOPY", 0x00F00021, P, P},
        {"PATPAINT", 0x00FB0A09, 0xFFFFFF, (P | ~S) & 0xFFFFFF},
        {"PATINVERT", 0x005A0049, ~P & 0xFFFFFF, P},
        {"DSTINVERT", 0x00550009, 0, 0xFFFFFF},
        {"BLACKNESS", 0x00000042, 0, 0},
        {"WHITENESS", 0x00FF0062, 0xFFFFFF, 0xFFFFFF},
    };
    // COLORREF is 0x00BBGGRR.
    const Int64 brush = Int64(((P & 0xFF) << 16) | (P & 0xFF00) | (P >> 16));
    for (const auto& op : ops) {
        SCOPED_TRACE(op.Name);
        const TMetafileImage image = Translate(Placeable(
            0, 0, 100, 10, 96,
            {Brush(brush), Select(0), PatBlt(0, 0, 50, 10, 0x00FF0062), PatBlt(50, 0, 50, 10, 0x00000042),
             StretchDib(source, op.Rop, 0, 0, 1, 1, 0, 0, 100, 10)}));
        EXPECT_EQ(At(image, 25, 5), 0xFF000000 | op.OnWhite);
        EXPECT_EQ(At(image, 75, 5), 0xFF000000 | op.OnBlack);
    }
}

TEST(MetafilePlayersTest, AMonochromePatternBrushTakesTheTextAndBackgroundColours) {
    // An 8 x 8 checker of one bit a pixel, its table black and white, made
    // a brush of the plain pattern kind (as scroll bars are drawn): its
    // dark bits take the text colour, its light ones the background colour.
    AnsiString rows;
    for (int y = 0; y < 8; ++y) rows += Le({{y % 2 ? 0xAA : 0x55, 1}, {0, 3}});
    const AnsiString checker = Le({{40, 4}, {8, 4}, {8, 4}, {1, 2}, {1, 2}, {0, 4}, {32, 4}, {0, 16}}) +
                               Le({{0x000000, 4}, {0xFFFFFF, 4}}) + rows;
    const auto image = [&](Int64 Style) {
        return Translate(Placeable(0, 0, 40, 40, 96,
                                   {WmfRecord(0x0209, Le({{0x0000FF, 4}})), WmfRecord(0x0201, Le({{0xFF0000, 4}})),
                                    WmfRecord(0x0142, Le({{Style, 2}, {0, 2}}) + checker), Select(0), Pen(5, 0, 0),
                                    Select(1), Rectangle(0, 0, 41, 41)}));  // without a pen, 40 x 40
    };
    const TMetafileImage plain = image(3);
    int red = 0, blue = 0;
    for (Integer y = 0; y < plain.Height; ++y)
        for (Integer x = 0; x < plain.Width; ++x) {
            const Cardinal c = At(plain, x, y);
            red += c == Red;
            blue += c == Blue;
            ASSERT_TRUE(c == Red || c == Blue) << x << ", " << y << ": " << std::hex << c;
        }
    EXPECT_NEAR(red, blue, plain.Width * plain.Height / 8);
    // A pattern of the bitmap's own colours keeps them.
    const Cardinal own = At(image(5), 20, 20);
    EXPECT_TRUE(own == Black || own == White) << std::hex << own;
}

TEST(MetafilePlayersTest, HatchesPastThePatternsAreSolidInTheBrushTextOrBackgroundColour) {
    // A blue hatched brush of each solid kind, the text colour green and
    // the background red when it paints: 6 and 7 the brush's own colour,
    // 8 and 9 the text colour, 10 and 11 the background colour.
    const auto filled = [](Int64 Hatch) {
        const AnsiString brush =
            EmfRecord(39, Le({{1, 4}, {2, 4}, {0xFF0000, 4}, {Hatch, 4}})) + EmfRecord(37, Le({{1, 4}}));
        return At(Translate(Emf({brush, EmfRecord(24, Le({{0x00FF00, 4}})), EmfRecord(25, Le({{0x0000FF, 4}})),
                                 EmfNoPen(), EmfRecord(43, Le({{0, 4}, {0, 4}, {100, 4}, {100, 4}}))})),
                  50, 50);
    };
    const Cardinal expected[] = {Blue, Blue, Green, Green, Red, Red};
    for (Int64 hatch = 6; hatch <= 11; ++hatch) EXPECT_EQ(filled(hatch), expected[hatch - 6]) << hatch;
}

TEST(MetafilePlayersTest, AWidePenPaintsWithItsHatchedOrBitmapBrush) {
    // A geometric pen 40 units wide with flat ends, drawn down the middle of
    // the picture; the text colour green, the background red.
    const auto drawn = [](const AnsiString& Pen, Int64 BkMode) {
        return Translate(Emf({Pen + EmfRecord(37, Le({{1, 4}})), EmfRecord(24, Le({{0x00FF00, 4}})),
                              EmfRecord(25, Le({{0x0000FF, 4}})), EmfRecord(18, Le({{BkMode, 4}})),
                              EmfRecord(27, Le({{50, 4}, {10, 4}})), EmfRecord(54, Le({{50, 4}, {90, 4}}))}));
    };
    // Handle, bitmap fields, style, width, brush style, colour, hatch, no
    // dash entries, then the bitmap.
    const auto pen = [](Int64 BrushStyle, Int64 Colour, Int64 Hatch, const AnsiString& Bitmap = "") {
        const Int64 info = Bitmap.empty() ? 0 : 40;
        return EmfRecord(95, Le({{1, 4}, {52, 4}, {info, 4}, {52 + info, 4}, {Int64(Bitmap.size()) - info, 4},
                                 {0x10200, 4}, {40, 4}, {BrushStyle, 4}, {Colour, 4}, {Hatch, 4}, {0, 4}}) +
                                 Bitmap);
    };
    // Its brush a blue cross hatch (4) or the text colour's solid kind (8).
    const auto line = [&](Int64 Hatch, Int64 BkMode) { return drawn(pen(2, 0xFF0000, Hatch), BkMode); };
    // Transparent: the hatch's lines in blue, nothing between them.
    int blue = 0, none = 0, other = 0;
    const TMetafileImage cross = line(4, 1);
    for (Integer y = 30; y < 70; ++y)
        for (Integer x = 40; x < 60; ++x) {
            const Cardinal c = At(cross, x, y);
            (c == Blue ? blue : c == None ? none : other) += 1;
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(none, 300);
    EXPECT_EQ(other, 0);
    // Opaque: red between the lines.
    const TMetafileImage opaque = line(4, 2);
    int red = 0;
    for (Integer y = 30; y < 70; ++y)
        for (Integer x = 40; x < 60; ++x) {
            const Cardinal c = At(opaque, x, y);
            ASSERT_TRUE(c == Blue || c == Red) << x << ", " << y << ": " << std::hex << c;
            red += c == Red;
        }
    EXPECT_EQ(red, none);
    EXPECT_EQ(At(line(8, 1), 50, 50), Green);
    // A bitmap of its own: a checker of red and blue pixels, tiled.
    const TMetafileImage checker = drawn(pen(6, 0, 0, Bitmap24(2, {{0xFF0000, 0x0000FF}, {0x0000FF, 0xFF0000}})), 1);
    int reds = 0, blues = 0;
    for (Integer x = 40; x < 60; ++x) {
        reds += At(checker, x, 50) == Red;
        blues += At(checker, x, 50) == Blue;
    }
    EXPECT_EQ(reds, 10);
    EXPECT_EQ(blues, 10);
}

TEST(MetafilePlayersTest, AMaskedIconDrawsTheIconAloneWithoutItsBox) {
    // An icon of two pixels: a mask (black: the icon, white: around it)
    // ANDed in, then its image (the icon's colour, black around it) XORed
    // over: the icon's pixel in its colour, nothing beside it.
    AnsiString mask = Dib(2, 1, 1, 0, Le({{0x40, 1}, {0, 3}}), 2);
    mask.replace(40, 8, Le({{0x000000, 4}, {0xFFFFFF, 4}}));  // black and white
    const AnsiString image = Bitmap24(2, {{0x00FF00, 0x000000}});
    // StretchDIBits with the operation in place of SRCCOPY.
    const auto emfStretch = [](const AnsiString& Bitmap, Int64 HeaderSize, Int64 Rop) {
        return EmfStretchDiBits(Bitmap, HeaderSize).replace(68, 4, Le({{Rop, 4}}));
    };
    const TMetafileImage wmf = Translate(Placeable(0, 0, 100, 100, 96,
                                                   {StretchDib(mask, 0x008800C6, 0, 0, 2, 1, 0, 0, 100, 100),
                                                    StretchDib(image, 0x00660046, 0, 0, 2, 1, 0, 0, 100, 100)}));
    const TMetafileImage emf = Translate(Emf({emfStretch(mask, 48, 0x008800C6), emfStretch(image, 40, 0x00660046)}));
    for (const TMetafileImage* icon : {&wmf, &emf}) {
        EXPECT_EQ(At(*icon, 20, 50), Green);
        EXPECT_EQ(At(*icon, 80, 50), None);
    }
    // A mask copied from the top two rows of a bitmap whose bottom row is
    // black, enlarged fifty times: smoothed, it reads no row beyond its
    // part, so no grey line shows along the icon's lower edge (white
    // ANDed leaves the picture as it was: undrawn).
    const AnsiString tall = Bitmap24(2, {{0x000000, 0x000000}, {0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}});
    const TMetafileImage part =
        Translate(Placeable(0, 0, 100, 100, 96, {DibStretchBlt(tall, 0x008800C6, 0, 0, 2, 2, 0, 0, 100, 100)}));
    for (const Integer y : {50, 90, 97, 99}) EXPECT_EQ(At(part, 50, y), None) << y;
}

TEST(MetafilePlayersTest, ACopiedBitmapIsReadFromItsTopAndADrawnOneFromItsBottom) {
    // A bitmap of 1 x 2 pixels stored from the bottom up: blue below, red
    // above. Its first row by DIBStretchBlt, which copies a device's
    // bitmap, is the top one; by StretchDIB the bottom one.
    const AnsiString bitmap = Bitmap24(1, {{0x0000FF}, {0xFF0000}});
    const TMetafileImage copied =
        Translate(Placeable(0, 0, 10, 10, 96, {DibStretchBlt(bitmap, 0x00CC0020, 0, 0, 1, 1, 0, 0, 10, 10)}));
    EXPECT_EQ(At(copied, 5, 5), Red);
    const TMetafileImage drawn =
        Translate(Placeable(0, 0, 10, 10, 96, {StretchDib(bitmap, 0x00CC0020, 0, 0, 1, 1, 0, 0, 10, 10)}));
    EXPECT_EQ(At(drawn, 5, 5), Blue);
}

TEST(MetafilePlayersTest, ABitmapDrawnSmallerAveragesThePixelsEachPointCovers) {
    // A checker of single black and white pixels, 170 x 170, drawn on 100 x
    // 100: every pixel of the picture covers 1.7 x 1.7 of the checker's and
    // is a mid grey, as the system's averaging stretch draws it, not a
    // pattern of light and dark that sampling a few of them would make.
    AnsiString rows;
    for (int y = 0; y < 170; ++y) {
        for (int x = 0; x < 170; ++x) rows += AnsiString(3, (x + y) % 2 ? '\xFF' : '\0');
        rows += AnsiString(2, '\0');
    }
    const TMetafileImage image =
        Translate(Placeable(0, 0, 100, 100, 96, {WmfRecord(0x0107, Le({{4, 2}})), WmfStretchDib(Dib(170, 170, 24, 0, rows))}));
    ASSERT_EQ(image.Width, 100);
    int off = 0;
    for (Integer y = 2; y < 98; ++y)
        for (Integer x = 2; x < 98; ++x) off += std::abs(int(At(image, x, y) & 0xFF) - 128) > 24;
    EXPECT_EQ(off, 0);
}

TEST(MetafilePlayersTest, ABitmapWithFewerRowsThanItsHeaderClaimsDrawsTheRowsThereAre) {
    // 1 x 4 pixels claimed, 2 rows stored (from the bottom): the lower half
    // is drawn, the upper is not.
    AnsiString bitmap = Bitmap24(1, {{0xFF0000}, {0xFF0000}});
    bitmap.replace(8, 4, Le({{4, 4}}));
    const TMetafileImage image =
        Translate(Placeable(0, 0, 10, 40, 96, {StretchDib(bitmap, 0x00CC0020, 0, 0, 1, 4, 0, 0, 10, 40)}));
    EXPECT_EQ(At(image, 5, 35), Red);
    EXPECT_EQ(At(image, 5, 5), None);
}

// ---------------------------------------------------------------- text

// ExtTextOutW at (X, Y): bounds, graphics mode, scales, the reference point,
// the characters at byte 76, no options, no rectangle, the advances after
// the text.
AnsiString EmfText(Int64 X, Int64 Y, const std::u16string& Text, const std::vector<Int64>& Dx) {
    const Int64 chars = Int64(Text.size()), dxAt = 76 + (2 * chars + 3) / 4 * 4;
    AnsiString fields = Le({{0, 16}, {1, 4}, {0, 4}, {0, 4}, {X, 4}, {Y, 4}, {chars, 4}, {76, 4}, {0, 4}, {0, 16},
                            {Dx.empty() ? 0 : dxAt, 4}});
    for (const char16_t c : Text) fields += Le({{c, 2}});
    fields += AnsiString(std::size_t(dxAt - 8 - Int64(fields.size())), '\0');
    for (const Int64 d : Dx) fields += Le({{d, 4}});
    return EmfRecord(84, fields);
}
// A font of the given height (the characters') in Arial: handle 1.
AnsiString EmfFont(Int64 Height, const std::u16string& Face = u"Arial") {
    AnsiString fields = Le({{1, 4}, {-Height, 4}, {0, 4}, {0, 4}, {0, 4}, {400, 4}, {0, 4}, {0, 4}});
    for (std::size_t i = 0; i < 32; ++i) fields += Le({{i < Face.size() ? Face[i] : 0, 2}});
    return EmfRecord(82, fields + AnsiString(320 - 64, '\0')) + EmfRecord(37, Le({{1, 4}}));
}

// The columns of the image that hold ink, in runs.
std::vector<std::pair<Integer, Integer>> InkColumns(const TMetafileImage& Image) {
    std::vector<std::pair<Integer, Integer>> runs;
    for (Integer x = 0; x < Image.Width; ++x) {
        bool ink = false;
        for (Integer y = 0; y < Image.Height && !ink; ++y) ink = (At(Image, x, y) >> 24) >= 0x80;
        if (!ink) continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

TEST(MetafilePlayersTest, ATextWithAdvancesPlacesEachCharacterWhereTheyPutIt) {
    // Three bars 30 units apart from x 10: far wider apart than the font
    // sets them.
    const AnsiString transparent = EmfRecord(18, Le({{1, 4}}));
    const TMetafileImage spaced = Translate(Emf({transparent, EmfFont(20), EmfText(10, 50, u"|||", {30, 30, 30})}));
    const auto runs = InkColumns(spaced);
    ASSERT_EQ(runs.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(runs[std::size_t(i)].first, 10 + 30 * i + 2, 3) << i;
    // Without them, the font's own advances.
    const auto plain = InkColumns(Translate(Emf({transparent, EmfFont(20), EmfText(10, 50, u"|||", {})})));
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_LT(plain[2].first - plain[0].first, 20);
}

TEST(MetafilePlayersTest, TheStockFontIsSizedInDevicePixelsWhateverTheMapping) {
    // A placeable picture of 5 inches (480 pixels) whose window is 100
    // units wide: a text in the device's own font is some 16 pixels tall,
    // not 16 units (77 pixels).
    const TMetafileImage image =
        Translate(Placeable(0, 0, 100, 20, 20, {WindowOrg(0, 0), WindowExt(100, 20), Transparent(), TextOut(0, 0, "Hello")}));
    const TInk ink = Ink(image);
    ASSERT_GT(ink.Count, 0);
    EXPECT_LT(ink.Bottom - ink.Top, 24);
    EXPECT_GT(ink.Bottom - ink.Top, 8);
}

TEST(MetafilePlayersTest, TheEquationEditorsFontDrawsTheCharactersItsCodesStandFor) {
    const auto draw = [](const AnsiString& Face, Int64 CharSet, const AnsiString& Text) {
        return Translate(Placeable(0, 0, 100, 100, 96,
                                   {Transparent(), Font(-80, CharSet, Face), Select(0), TextOut(10, 10, Text)}));
    };
    // MT Extra's '&' is a dot above; in another font it is an ampersand.
    const TInk dot = Ink(draw("MT Extra", 2, "&")), ampersand = Ink(draw("Arial", 0, "&"));
    ASSERT_GT(dot.Count, 0);
    EXPECT_LT(dot.Count * 4, ampersand.Count);
    EXPECT_LT(dot.Bottom - dot.Top, (ampersand.Bottom - ampersand.Top) / 3);
    // Its 'l' is the script ell of lengths and lines, whose loop crosses a
    // row twice; a plain l is one stroke in every row.
    const auto loops = [](const TMetafileImage& Image) {
        for (Integer y = 0; y < Image.Height; ++y) {
            int runs = 0;
            for (Integer x = 0; x < Image.Width; ++x)
                if (At(Image, x, y) != None && (x == 0 || At(Image, x - 1, y) == None)) ++runs;
            if (runs >= 2) return true;
        }
        return false;
    };
    EXPECT_TRUE(loops(draw("MT Extra", 1, "l")));
    EXPECT_FALSE(loops(draw("Arial", 0, "l")));
}

TEST(MetafilePlayersTest, WingdingsCodesDrawTheBulletsAndSignsTheyStandFor) {
    const auto draw = [](const AnsiString& Text) {
        return Ink(Translate(Placeable(0, 0, 100, 100, 96,
                                       {Transparent(), Font(-60, 2, "Wingdings"), Select(0), TextOut(10, 10, Text)})));
    };
    const auto fill = [](const TInk& I) {
        return double(I.Count) / double((I.Right - I.Left + 1) * (I.Bottom - I.Top + 1));
    };
    const auto square = [](const TInk& I) {
        const double w = I.Right - I.Left + 1, h = I.Bottom - I.Top + 1;
        return w > 10 && h > 10 && std::abs(w - h) <= 0.15 * h;
    };
    // 'l' is the round bullet and 'n' the square one: as wide as they are
    // high, the disc filling about a quarter less of its box than the
    // square; in a letter font both are narrow strokes.
    const TInk disc = draw("l"), block = draw("n");
    EXPECT_TRUE(square(disc));
    EXPECT_TRUE(square(block));
    EXPECT_NEAR(fill(disc), 0.78, 0.08);
    EXPECT_GT(fill(block), 0.9);
    // 0xFC is the tick of lists and boxes: a thin stroke across a square.
    const TInk tick = draw("\xFC");
    ASSERT_GT(tick.Count, 0);
    EXPECT_LT(fill(tick), 0.5);
    // A sign the free fonts have nothing like (0x24, reading glasses) is
    // left out rather than drawn as the dollar its code is elsewhere.
    EXPECT_EQ(draw("$").Count, 0);
}

// ---------------------------------------------------------------- clipping and world transforms

TEST(MetafilePlayersTest, ClipPathsAndRectanglesBoundWhatIsDrawn) {
    // A path round the left half selected as the clip, then a red fill of
    // the whole: only the left half (a texture's star stays in its star).
    const AnsiString path = EmfRecord(59, "") + EmfRecord(43, Le({{0, 4}, {0, 4}, {50, 4}, {100, 4}})) +
                            EmfRecord(60, "") + EmfRecord(67, Le({{5, 4}}));
    const TMetafileImage clipped =
        Translate(Emf({path, EmfNoPen(), EmfBrush(0x0000FF), EmfRecord(43, Le({{0, 4}, {0, 4}, {100, 4}, {100, 4}}))}));
    EXPECT_EQ(At(clipped, 25, 50), Red);
    EXPECT_EQ(At(clipped, 75, 50), None);
    // A rectangle excluded and one intersected, in a Windows metafile.
    const TMetafileImage windowed = Translate(Placeable(
        0, 0, 100, 100, 96,
        Join({WmfRecord(0x0416, Le({{100, 2}, {100, 2}, {0, 2}, {50, 2}})),
              WmfRecord(0x0415, Le({{60, 2}, {80, 2}, {40, 2}, {60, 2}}))},
             RedBox(0, 0, 100, 100))));
    EXPECT_EQ(At(windowed, 25, 50), None);
    EXPECT_EQ(At(windowed, 55, 20), Red);
    EXPECT_EQ(At(windowed, 70, 50), None);
}

TEST(MetafilePlayersTest, TheWorldTransformMovesAndScalesWhatFollows) {
    // Halved and moved 50 right: a 100-unit square covers the upper right
    // quarter.
    const auto matrix = [](std::initializer_list<double> Values) {
        AnsiString f;
        for (const double v : Values) {
            const float fv = float(v);
            Cardinal bits;
            std::memcpy(&bits, &fv, 4);
            f += Le({{bits, 4}});
        }
        return f;
    };
    const auto xform = [&](double M11, double M22, double Dx, double Dy) { return matrix({M11, 0, 0, M22, Dx, Dy}); };
    const TMetafileImage image =
        Translate(Emf({EmfRecord(35, xform(0.5, 0.5, 50, 0)), EmfNoPen(), EmfBrush(0x0000FF),
                       EmfRecord(43, Le({{0, 4}, {0, 4}, {100, 4}, {100, 4}}))}));
    EXPECT_EQ(At(image, 75, 25), Red);
    EXPECT_EQ(At(image, 25, 25), None);
    EXPECT_EQ(At(image, 75, 75), None);
    // A clip rectangle reaching two thousand million units every way,
    // turned by 45 degrees: it holds the whole picture.
    const AnsiString turned = matrix({0.70710678, 0.70710678, -0.70710678, 0.70710678, 0, 0});
    const TMetafileImage clipped = Translate(Emf(
        {EmfRecord(35, turned), EmfRecord(30, Le({{-2000000000, 4}, {-2000000000, 4}, {2000000000, 4}, {2000000000, 4}})),
         EmfRecord(35, xform(1, 1, 0, 0)), EmfNoPen(), EmfBrush(0x0000FF),
         EmfRecord(43, Le({{0, 4}, {0, 4}, {100, 4}, {100, 4}}))}));
    EXPECT_EQ(At(clipped, 50, 50), Red);
    EXPECT_EQ(At(clipped, 5, 95), Red);
}

// ---------------------------------------------------------------- real files

std::vector<Byte> ReadBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::vector<Byte>(std::istreambuf_iterator<char>(in), {});
}

TEST(MetafilePlayersTest, RealFilesLookAsTheOfficeSuiteDrawsThem) {
    // Each real file kept beside the office suite's drawing of it (its
    // graphic export at 256 pixels on the longer side): drawn at that size,
    // the mean difference of the channels over white stays within a few
    // levels: the edges of shapes and letters, not what is drawn where.
    // (The suite lays a thin pen's line half a pixel up and left of the
    // system's pixels; a chart of many such lines differs by that much.)
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VEMLOR_TEST_DATA) + "/real")) {
        const std::string path = entry.path().string();
        if (entry.path().extension() == ".png" || !std::filesystem::exists(path + ".png")) continue;
        SCOPED_TRACE(path);
        const std::vector<Byte> png = ReadBytes(path + ".png");
        const TPngPixels ref = DecodePng(png.data(), png.size(), 4096);
        const std::vector<Byte> bytes = ReadBytes(path);
        const TMetafileImage ours = DrawMetafile(bytes.data(), bytes.size(), ref.Width, ref.Height);
        ASSERT_EQ(ours.Width, ref.Width);
        ASSERT_EQ(ours.Height, ref.Height);
        double sum = 0;
        for (std::size_t i = 0; i < ours.Pixels.size(); ++i) {
            const Byte* r = ref.Bgra.data() + 4 * i;
            const Cardinal p = ours.Pixels[i];
            for (int k = 0; k < 3; ++k) {
                const double theirs = r[k] * r[3] / 255.0 + 255 - r[3];
                const double mine = double((p >> (8 * k)) & 0xFF) + 255 - double(p >> 24);
                sum += std::abs(theirs - mine);
            }
        }
        const double mean = sum / (3.0 * double(ours.Pixels.size()));
        EXPECT_LT(mean, 11.0);
        ++compared;
    }
    EXPECT_EQ(compared, 21);
}

// ---------------------------------------------------------------- pictures inside pictures

TEST(MetafilePlayersTest, AWindowsMetafileCarryingAnEnhancedOneDrawsThatOne) {
    // The Windows records draw red; the comments carry an enhanced metafile
    // that draws blue, in two parts.
    const AnsiString emf = Emf({EmfNoPen(), EmfBrush(0xFF0000), EmfEllipse(0, 0, 100, 100)});
    const auto comment = [&](std::size_t From, std::size_t Size, std::size_t Left) {
        const AnsiString part = emf.substr(From, Size);
        // escape 15 and its length, "WMFC", type 1, version, checksum,
        // flags, records, this part's size, what follows, the whole size.
        return WmfRecord(0x0626, Le({{15, 2}, {Int64(34 + part.size()), 2}, {0x43464D57, 4}, {1, 4}, {0x10000, 4},
                                     {0, 2}, {0, 4}, {2, 4}, {Int64(part.size()), 4}, {Int64(Left), 4},
                                     {Int64(emf.size()), 4}}) +
                                     part);
    };
    const std::size_t half = emf.size() / 2;
    const std::vector<AnsiString> own = Join({MapMode(8), WindowOrg(0, 0), WindowExt(100, 100)}, RedBox(0, 0, 100, 100));
    const TMetafileImage carried =
        Translate(Plain(Join({comment(0, half, emf.size() - half), comment(half, emf.size() - half, 0)}, own)));
    EXPECT_EQ(At(carried, 50, 50), Blue);
    // A part missing: the Windows records stand.
    const TMetafileImage broken = Translate(Plain(Join({comment(0, half, emf.size() - half)}, own)));
    EXPECT_EQ(At(broken, 50, 50), Red);
    // An escape whose length reaches past its record, as some writers
    // leave them: passed over as the system passes it to a screen, not a
    // reason to refuse the picture.
    const AnsiString overlong = WmfRecord(0x0626, Le({{15, 2}, {8262, 2}, {0x43464D57, 4}}));
    EXPECT_EQ(At(Translate(Plain(Join({overlong}, own))), 50, 50), Red);
}

}  // namespace
