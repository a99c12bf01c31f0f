// Metafiles as pictures: the file as read, and the image its translation
// drew, which is all that painting uses.

#include "platform/gfx/Metafile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/metafile/MetafileTranslate.h"
#include "platform/rtl/Exceptions.h"

struct TMetafile::TData {
    std::vector<Byte> File;
    bool Enhanced = false;
    TMetafileImage Image;
};

namespace {

// Far beyond any picture a logo is cut from; the translators read the whole
// file into memory.
constexpr std::size_t MaxFileSize = 16 * 1024 * 1024;

[[noreturn]] void Bad(const AnsiString& What) { throw EInvalidGraphic("Metafile: " + What); }

AnsiString Num(Int64 v) { return std::to_string(v); }

}  // namespace

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

std::unique_ptr<TGraphic> TMetafile::NewInstance() const { return std::make_unique<TMetafile>(); }

void TMetafile::Assign(TPersistent* Source) {
    if (auto* m = dynamic_cast<TMetafile*>(Source)) {
        FData = m->FData;
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

void TMetafile::LoadFromStream(TStream* Stream) {
    const Int64 left = Stream->Size() - Stream->Position();
    if (left > Int64(MaxFileSize)) Bad(Num(left) + " bytes; at most " + Num(Int64(MaxFileSize)) + " are read");
    auto data = std::make_shared<TData>();
    data->File.resize(std::size_t(std::max<Int64>(left, 0)));
    if (!data->File.empty()) Stream->ReadBuffer(data->File.data(), LongInt(data->File.size()));
    data->Enhanced = IsEnhancedMetafile(data->File.data(), data->File.size());
    data->Image = TranslateMetafile(data->File.data(), data->File.size());
    FData = std::move(data);
    Changed(this);
}

void TMetafile::LoadFromFile(const AnsiString& FileName) {
    try {
        TGraphic::LoadFromFile(FileName);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(FileName + ": " + e.Message());
    }
}

void TMetafile::SaveToStream(TStream* Stream) {
    if (!FData) throw EInvalidGraphicOperation("Cannot save an empty metafile");
    Stream->WriteBuffer(FData->File.data(), LongInt(FData->File.size()));
}

void TMetafile::Draw(TCanvas& ACanvas, const TRect& Rect) {
    if (!FData || Rect.IsEmpty()) return;
    // Only what the canvas can show is drawn: a picture stretched far past
    // it costs no more than one that fits.
    const TRect part = IntersectRect(Rect, ACanvas.ClipRect());
    if (part.IsEmpty()) return;
    const TMetafileImage& image = FData->Image;
    const Int64 rw = Int64(Rect.Right) - Rect.Left, rh = Int64(Rect.Bottom) - Rect.Top;
    for (Integer y = part.Top; y < part.Bottom; ++y) {
        const Int64 sy = (Int64(y) - Rect.Top) * image.Height / rh;
        const Cardinal* row = image.Pixels.data() + sy * image.Width;
        for (Integer x = part.Left; x < part.Right; ++x) {
            const Cardinal p = row[(Int64(x) - Rect.Left) * image.Width / rw];
            const Cardinal a = p >> 24;
            if (a == 0) continue;
            const Cardinal r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (a == 255) {
                ACanvas.SetPixel(x, y, RGB(r, g, b));
                continue;
            }
            const TColor under = ACanvas.Pixel(x, y);
            const auto over = [a](Cardinal Top, Cardinal Beneath) { return Top + Beneath * (255 - a) / 255; };
            ACanvas.SetPixel(x, y, RGB(over(r, GetRValue(under)), over(g, GetGValue(under)), over(b, GetBValue(under))));
        }
    }
}

Integer TMetafile::Width() const { return FData ? FData->Image.Width : 0; }
Integer TMetafile::Height() const { return FData ? FData->Image.Height : 0; }

void TMetafile::SetWidth(Integer) {}
void TMetafile::SetHeight(Integer) {}

bool TMetafile::Empty() const { return !FData; }

bool TMetafile::Enhanced() const { return FData && FData->Enhanced; }
