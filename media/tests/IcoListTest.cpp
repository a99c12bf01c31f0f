/*
 * Tests an icon list and the icon helpers around it. The list is checked in four ways: through its
 * stored binary form, which is read back and written again byte for byte; through form files,
 * using a test component that publishes a list and a GIF picture; through change notification; and
 * through refusing damaged input. The icon helpers are checked for pixel size, for picking an
 * image to suit the screen depth, for colour tables, for PNG images and for the clipboard format.
 * PixelOf, Bytes and LoadList let every test read pixels and move bytes into and out of streams.
 */
#include "media/IcoList.h"

#include <gtest/gtest.h>

#include "media/ClipIcon.h"
#include "media/VmGIF.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Filer.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/tests/IconFiles.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Clipbrd.h"

using namespace icon_files;

namespace {

// Draws the icon into a new bitmap of the icon's own size and reads one pixel, so see-through
// pixels read as whatever a fresh bitmap holds; the PNG test expects that to be white.
TColor PixelOf(HICON Icon, int x, int y) {
    const TPoint size = IconSize(Icon);
    TBitmap b;
    b.SetSize(size.x, size.y);
    DrawIcon(*b.Canvas(), Rect(0, 0, size.x, size.y), Icon);
    return b.GetPixel(x, y);
}

// Copies the whole stream, whatever its position, so two saved forms can be compared with ==.
std::vector<Byte> Bytes(TMemoryStream& s) {
    const Byte* p = static_cast<const Byte*>(s.Memory());
    return std::vector<Byte>(p, p + s.Size());
}

// An empty vector writes nothing, which gives an empty stream; the stream is rewound before
// loading either way, because WriteBuffer leaves the position at the end.
void LoadList(TIconList& List, const std::vector<Byte>& Data) {
    TMemoryStream s;
    if (!Data.empty()) s.WriteBuffer(Data.data(), LongInt(Data.size()));
    s.SetPosition(0);
    List.LoadFromStream(&s);
}

// A component that keeps an icon list and a GIF picture in form files.
class TIconHolder : public TComponent {
public:
    // The owner is passed on to TComponent; the tests use nullptr, so the holder lives on the
    // stack.
    explicit TIconHolder(TComponent* AOwner) : TComponent(AOwner) {}
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    TIconList* Icons() { return &FIcons; }
    // Setters copy through Assign rather than swapping the owned members, so the reader fills the
    // embedded list and picture that the getters return.
    void SetIcons(TIconList* Value) { FIcons.Assign(Value); }
    VmGIF::TGIFImage* Animation() { return &FAnimation; }
    void SetAnimation(VmGIF::TGIFImage* Value) { FAnimation.Assign(Value); }

private:
    TIconList FIcons;
    VmGIF::TGIFImage FAnimation;
};

}  // namespace

// Publishes both members under the names that appear in form text; the nested names "Icons.Icons"
// and "Animation.Data" in the written text come from these objects' own binary properties.
VEMLOR_PUBLISHED(TIconHolder, TComponent) {
    Prop("Icons", &TIconHolder::Icons, &TIconHolder::SetIcons);
    Prop("Animation", &TIconHolder::Animation, &TIconHolder::SetAnimation);
}
// Registration lets ReadComponent create a TIconHolder from the class name stored in the text.
VEMLOR_REGISTER_CLASS(TIconHolder);

TEST(TIconListTest, FormFilesKeepTheListAndTheAnimationAsBinaryData) {
    TIconHolder holder(nullptr);
    holder.SetName("Holder");
    // Written before anything is added, so the list is still empty here.
    const AnsiString empty = WriteComponent(&holder);
    EXPECT_EQ(empty.find("Icons"), AnsiString::npos) << "an empty list is not written";
    holder.Icons()->Add(SolidIcon(8, clRed).get());
    holder.Icons()->Add(SolidIcon(16, clBlue).get());
    TBitmap frame;
    frame.SetPixelFormat(pf4bit);
    frame.SetSize(6, 4);
    holder.Animation()->AddBitmap(&frame);
    const AnsiString text = WriteComponent(&holder);
    EXPECT_NE(text.find("Icons.Icons = {"), AnsiString::npos) << text;
    EXPECT_NE(text.find("Animation.Data = {"), AnsiString::npos) << text;
    // The result is owned here; the holder on the stack and the one read back are separate
    // objects.
    std::unique_ptr<TComponent> back(ReadComponent(text, nullptr, "holder.form"));
    auto* read = dynamic_cast<TIconHolder*>(back.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Icons()->Count(), 2);
    EXPECT_EQ(read->Icons()->Icons(1)->Width(), 16);
    // Pixel 3,3 lies inside the 16-pixel icon, so it checks that the image data came back as well
    // as the size.
    EXPECT_EQ(PixelOf(read->Icons()->Icons(1)->Handle(), 3, 3), clBlue);
    ASSERT_EQ(read->Animation()->FrameCount(), 1);
    EXPECT_EQ(read->Animation()->Width(), 6);
}

TEST(TIconListTest, StoredFormKeepsEmptyEntriesAndReadsBack) {
    TIconList list;
    list.Add(SolidIcon(16, clRed).get());
    TIcon empty;
    // Putting an empty TIcon at index 1 makes the list hold three entries once the next icon is
    // added.
    list.SetIcons(1, &empty);
    list.Add(SolidIcon(8, clBlue).get());
    TMemoryStream out;
    list.SaveToStream(&out);
    const std::vector<Byte> stored = Bytes(out);
    // At least a 4-byte count plus a 4-byte entry, which must be there before stored[0] is read.
    ASSERT_GE(stored.size(), 8u);
    EXPECT_EQ(stored[0], 3);  // count
    TIconList back;
    LoadList(back, stored);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Icons(1), nullptr) << "an empty icon is stored as a count of 0";
    EXPECT_EQ(PixelOf(back.Icons(0)->Handle(), 5, 5), clRed);
    EXPECT_EQ(back.Icons(2)->Width(), 8);
    TMemoryStream again;
    back.SaveToStream(&again);
    // Writing again must give the same bytes, so the empty middle entry has to come back as the
    // same zero-count form.
    EXPECT_EQ(Bytes(again), stored);
    // Index 3 is one past the end of the three entries.
    EXPECT_THROW(back.Icons(3), EListError);
}

TEST(TIconListTest, ChangesAreReportedOncePerUpdateAndFromTheIconsThemselves) {
    TIconList list;
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    // Updates nest: only the outermost EndUpdate reports, so two Begin calls need two End calls
    // before the count moves.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(SolidIcon(8, clRed).get());
    list.Add(SolidIcon(8, clLime).get());
    list.EndUpdate();
    EXPECT_EQ(changes, 0);
    list.EndUpdate();
    EXPECT_EQ(changes, 1);
    // Changing an icon inside the list is reported through the list's OnChange as well.
    list.Icons(0)->SetHandle(CreateDefaultApplicationIcon());
    EXPECT_EQ(changes, 2) << "an icon's own change";
    // Move counts as one change (3), and Exchange as another (4).
    list.Move(0, 1);
    EXPECT_EQ(PixelOf(list.Icons(0)->Handle(), 1, 1), clLime);
    list.Exchange(0, 1);
    EXPECT_EQ(changes, 4);
    // IndexOf follows the object rather than the slot: deleting entry 0 moves the kept icon from 1
    // to 0.
    TIcon* kept = list.Icons(1);
    EXPECT_EQ(list.IndexOf(kept), 1);
    list.Delete(0);
    EXPECT_EQ(list.IndexOf(kept), 0);
    const int before = changes;
    // Clear reports exactly one change, not one for each entry removed.
    list.Clear();
    EXPECT_EQ(changes, before + 1);
}

TEST(TIconListTest, StoredOnlyWhenItDiffersFromItsAncestor) {
    TIconList ancestor, list, empty;
    // With no ancestor, only a list that has entries is stored.
    EXPECT_FALSE(empty.ShouldStoreIcons(nullptr));
    ancestor.Add(SolidIcon(8, clRed).get());
    list.Assign(&ancestor);
    EXPECT_TRUE(list.ShouldStoreIcons(nullptr));
    EXPECT_TRUE(list.ShouldStoreIcons(&ancestor)) << "copies are other icon objects";
    EXPECT_FALSE(ancestor.ShouldStoreIcons(&ancestor));
    // An empty list that differs from a non-empty ancestor must still be stored, so the empty
    // state survives the ancestor's icons.
    EXPECT_TRUE(empty.ShouldStoreIcons(&ancestor));
}

TEST(TIconListTest, DamagedStoredFormsRaise) {
    TIconList list;
    // Either error type counts as a refusal; anything else escapes and fails the test, and loading
    // without any exception gives false.
    const auto fails = [&](std::vector<Byte> data) {
        try {
            LoadList(list, data);
        } catch (const EReadError&) {
            return true;
        } catch (const EInvalidGraphic&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(fails({0xFF, 0xFF, 0xFF, 0x7F}));                 // two thousand million icons
    EXPECT_TRUE(fails({1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 2, 3}));  // 65535 bytes announced, 3 there
    EXPECT_TRUE(fails({1, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}));        // 3 bytes that are no icon
    // The only input here that must load; afterwards the list holds its two entries.
    EXPECT_FALSE(fails({2, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(list.Count(), 2);
}

TEST(ClipIconTest, PixelSizeOfColourAndMonochromeIcons) {
    const auto colour = SolidIcon(20, clRed);
    EXPECT_EQ(IconPixelSize(colour->Handle()), Point(20, 20));
    TIconInfo info;
    info.Mask = std::make_unique<TBitmap>();
    info.Mask->SetPixelFormat(pf1bit);
    info.Mask->SetSize(12, 40);
    const TIconOwner mono(CreateIconIndirect(info));
    // A monochrome icon's mask holds both halves stacked, so its height is halved: 12 x 40 gives
    // 12 x 20.
    EXPECT_EQ(IconPixelSize(mono.get()), Point(12, 20));
    // A null handle falls back to the system icon size in both directions.
    EXPECT_EQ(IconPixelSize(nullptr), Point(SystemIconSize, SystemIconSize));
}

TEST(ClipIconTest, DisplayIconTakesTheImageThatSuitsTheScreen) {
    if (!HaveTools()) GTEST_SKIP() << "icoutils or imagemagick not installed";
    // icotool makes one depth per file; the images are put into one file here.
    std::vector<std::vector<Byte>> files;
    for (int bits : {1, 4, 8, 24}) {
        // Widths and heights are 16 plus the bit depth (17, 20, 24, 40), so the chosen image can
        // be told apart by width; the 1-bit image gets pattern 1 and the others 15.
        files.push_back(MakeIconFile({Pattern(16 + bits, 16 + bits, bits == 1 ? 1 : 15)}, bits,
                                     "clipicon_" + std::to_string(bits) + ".ico"));
        ASSERT_FALSE(files.back().empty());
    }
    std::vector<Byte> file = {0, 0, 1, 0, 4, 0};
    std::vector<Byte> images;
    // Each file holds a single image, so its 16-byte directory entry runs from byte 6 to byte 22
    // and its image data starts at byte 22.
    for (const auto& f : files) {
        std::vector<Byte> entry(f.begin() + 6, f.begin() + 22);
        // The new offset is the 6-byte header, four 16-byte entries and the images placed so far;
        // for the second image that is 6 + 64 plus the length of the first.
        const Cardinal size = Cardinal(f.size() - 22), offset = Cardinal(6 + 16 * 4 + images.size());
        // Bytes 12 to 15 of the entry receive the offset, low byte first.
        for (int i = 0; i < 4; ++i) entry[std::size_t(12 + i)] = Byte(offset >> (8 * i));
        file.insert(file.end(), entry.begin(), entry.end());
        images.insert(images.end(), f.begin() + 22, f.begin() + 22 + size);
    }
    file.insert(file.end(), images.begin(), images.end());
    TIcon icon;
    TMemoryStream s;
    s.WriteBuffer(file.data(), LongInt(file.size()));
    s.SetPosition(0);
    icon.LoadFromStream(&s);
    // A true-colour screen takes the first image whose colour count says
    // "256 or more": here the 8-bit one.
    const struct {
        int Screen, Width;
    } cases[] = {{1, 17}, {4, 20}, {8, 24}, {16, 24}, {24, 24}, {32, 24}};
    for (const auto& c : cases) {
        const TIconOwner shown(CreateDisplayIcon(&icon, c.Screen));
        EXPECT_EQ(IconSize(shown.get()).x, c.Width) << c.Screen << " bits";
    }
    TIcon empty;
    // An icon with no image still gives a 32 x 32 handle, so the caller always gets something to
    // draw.
    const TIconOwner application(CreateDisplayIcon(&empty));
    EXPECT_EQ(IconSize(application.get()), Point(32, 32));
}

TEST(ClipIconTest, DisplayIconReadsAsManyColoursAsTheImageUses) {
    // 2 x 1 pixels at 4 bits with only 3 colours in its table: the pixels
    // follow the third entry, not the sixteenth.
    std::vector<Byte> file = {0, 0, 1, 0, 1, 0,                          // one image
                              2, 1, 3, 0, 1, 0, 4, 0, 64, 0, 0, 0, 22, 0, 0, 0,  // 2 x 1, 3 colours
                              40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0,  // 4 bits
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              3, 0, 0, 0, 0, 0, 0, 0,                    // 3 colours used
                              0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0,  // red, green, blue
                              0x21, 0, 0, 0,                             // pixels 2, 1
                              0, 0, 0, 0};                               // mask: all shown
    // Pads with zeros so the data reaches 64 bytes past the 22 bytes of header and entry.
    file.resize(22 + 64, 0);
    TIcon icon;
    TMemoryStream s;
    s.WriteBuffer(file.data(), LongInt(file.size()));
    s.SetPosition(0);
    icon.LoadFromStream(&s);
    const TIconOwner shown(CreateDisplayIcon(&icon, 32));
    // The first pixel is the high nibble of 0x21, index 2, which is blue; the second is index 1,
    // green. With a 16-entry table, both would read past the three entries given.
    EXPECT_EQ(PixelOf(shown.get(), 0, 0), clBlue);
    EXPECT_EQ(PixelOf(shown.get(), 1, 0), clLime);

    // The directory entry says 8 bytes for the image of 60: its header counts.
    file[14] = 8;
    TIcon shortEntry;
    TMemoryStream s2;
    s2.WriteBuffer(file.data(), LongInt(file.size()));
    s2.SetPosition(0);
    shortEntry.LoadFromStream(&s2);
    const TIconOwner again(CreateDisplayIcon(&shortEntry, 32));
    // Even though the directory entry reports only 8 bytes, the whole image is read, so the same
    // pixels come out.
    EXPECT_EQ(PixelOf(again.get(), 0, 0), clBlue);
}

TEST(ClipIconTest, ImagesStoredAsPngAreShownAndDamagedOnesRefused) {
    // A 256 x 256 PNG image (red, lime and blue quarters, the fourth one
    // see-through) in front of a classic 32 x 32 image.
    const std::vector<Byte> file = ReadFile(std::string(VEMLOR_TEST_DATA) + "/icons/png256_bmp32.ico");
    ASSERT_GT(file.size(), 1000u);
    const auto load = [](TIcon& Icon, const std::vector<Byte>& Bytes) {
        TMemoryStream s;
        s.WriteBuffer(Bytes.data(), LongInt(Bytes.size()));
        s.SetPosition(0);
        Icon.LoadFromStream(&s);
    };
    const auto expectQuarters = [](HICON Icon) {
        ASSERT_EQ(IconSize(Icon), Point(256, 256));
        EXPECT_EQ(PixelOf(Icon, 10, 10), clRed);
        EXPECT_EQ(PixelOf(Icon, 200, 10), clLime);
        EXPECT_EQ(PixelOf(Icon, 10, 200), clBlue);
        EXPECT_EQ(PixelOf(Icon, 200, 200), clWhite);  // the background shows
    };
    TIcon icon;
    load(icon, file);
    // The icon's own handle uses the classic 32 x 32 image, whose pixels are yellow, and not the
    // PNG in front of it.
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(PixelOf(icon.Handle(), 4, 4), clYellow);
    // A true-colour screen is shown the first image of 256 colours or more.
    const TIconOwner shown(CreateDisplayIcon(&icon, 32));
    expectQuarters(shown.get());

    // The PNG image alone is the icon.
    std::vector<Byte> png = file;
    // Byte 4 of the header is the image count, so only the first entry, the PNG one, remains.
    png[4] = 1;
    TIcon big;
    load(big, png);
    expectQuarters(big.Handle());
    TMemoryStream saved;
    // Saving and loading again must keep the 256-pixel PNG image.
    big.SaveToStream(&saved);
    saved.SetPosition(0);
    TIcon again;
    again.LoadFromStream(&saved);
    EXPECT_EQ(again.Width(), 256);

    // Its size is checked before decoding, its length against the data.
    const Cardinal offset = Cardinal(png[18] | png[19] << 8);
    const auto damaged = [&](const std::function<void(std::vector<Byte>&)>& Change) {
        std::vector<Byte> bytes = png;
        Change(bytes);
        TIcon i;
        return MessageOf([&] { load(i, bytes); });
    };
    // Past the 8-byte PNG signature and the chunk length and type, the width sits big-endian at
    // offsets 16 to 19; writing 0x13 0x88 into its low half gives 5000.
    EXPECT_EQ(damaged([&](auto& b) { b[offset + 18] = 0x13, b[offset + 19] = 0x88; }),
              "PNG image: width 5000 is outside 1..4096");
    // Bytes 14 and 15 are the low half of the entry's length; 20 bytes cannot hold a PNG header,
    // so no image is usable at all.
    EXPECT_EQ(damaged([&](auto& b) { b[14] = 20, b[15] = 0; }), "Icon file: no image holds a bitmap or a PNG picture");
    const auto startsWith = [](const AnsiString& Text, const AnsiString& Start) { return Text.rfind(Start, 0) == 0; };
    // 200 bytes are enough to read the header, so the error names the size and the too-short
    // length.
    EXPECT_TRUE(startsWith(damaged([&](auto& b) { b[14] = 200, b[15] = 0; }),
                           "PNG image: 256 x 256 pixels in 200 bytes: "));
    // Setting the height's low half to 0x0009 gives 256 x 9, which no longer matches the header's
    // stored checksum.
    EXPECT_TRUE(startsWith(damaged([&](auto& b) { b[offset + 22] = 0, b[offset + 23] = 9; }),
                           "PNG image: 256 x 9 pixels in "));  // the header's checksum no longer fits
}

TEST(ClipIconTest, IconsTravelThroughTheirClipboardFormat) {
    // Must run before the format is used, so that IconClipboardFormat names a registered format.
    RegisterIconClipboardFormat();
    const auto icon = SolidIcon(10, clYellow);
    AnsiString format;
    std::vector<Byte> data;
    icon->SaveToClipboardFormat(format, data);
    Clipboard()->SetFormatData(IconClipboardFormat, data);
    ASSERT_TRUE(Clipboard()->HasFormatData(IconClipboardFormat));
    // Only the icon format is put on the clipboard, with no text form beside it.
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
    TPicture picture;
    // TPicture picks the graphic class from the format, so the pasted graphic must come back as a
    // TIcon.
    picture.LoadFromClipboardFormat(IconClipboardFormat, Clipboard()->FormatData(IconClipboardFormat));
    auto* pasted = dynamic_cast<TIcon*>(picture.Graphic());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(PixelOf(pasted->Handle(), 4, 4), clYellow);
    // Setting text replaces the clipboard contents, so afterwards the icon data is gone and reads
    // back as empty.
    Clipboard()->SetAsText("text");
    EXPECT_FALSE(Clipboard()->HasFormatData(IconClipboardFormat));
    EXPECT_TRUE(Clipboard()->FormatData(IconClipboardFormat).empty());
}
