// Metafiles through their SVG translation (libwmf for Windows metafiles,
// libemf2svg for enhanced ones), drawn once by the toolkit's SVG renderer
// into the picture's image.

#include "platform/gfx/metafile/MetafileTranslate.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <emf2svg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/metafile/MetafileRecords.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

constexpr Cardinal PlaceableKey = 0x9AC6CDD7;
constexpr Cardinal EmfSignature = 0x464D4520;  // " EMF"
constexpr Integer ScreenDpi = 96;
// Zero bytes after the copy a translator gets: a field it reads past a
// record's end, or a string it reads to its terminator, stays inside
// memory of ours.
constexpr std::size_t SpareBytes = 4096;

[[noreturn]] void Bad(const AnsiString& What) { throw EInvalidGraphic("Metafile: " + What); }

AnsiString Num(Int64 v) { return std::to_string(v); }

// libwmf's headers take the names of the usual field readers as macros.
Cardinal Le16(const Byte* p) { return Cardinal(p[0]) | (Cardinal(p[1]) << 8); }
Cardinal Le32(const Byte* p) { return Le16(p) | (Le16(p + 2) << 16); }
Int64 I32(const Byte* p) { return static_cast<std::int32_t>(Le32(p)); }

bool IsWindowsMetafile(const Byte* d, std::size_t size) {
    if (size >= 22 + 18 && Le32(d) == PlaceableKey) return true;
    return size >= 18 && (Le16(d) == 1 || Le16(d) == 2) && Le16(d + 2) == 9;
}

void CheckSize(Int64 w, Int64 h) {
    if (w < 1 || w > TMetafile::MaxSide || h < 1 || h > TMetafile::MaxSide)
        Bad("a picture of " + Num(w) + " x " + Num(h) + " pixels; each side must lie in 1.." +
            Num(TMetafile::MaxSide));
}

// The translation as text, and the size it is drawn at.
struct TSvg {
    QByteArray Text;
    Integer Width = 0;
    Integer Height = 0;
};

TSvg TranslateWindowsMetafile(const Byte* data, std::size_t size) {
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    // The library's own messages would only go to the terminal.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api) wmf_api_destroy(api);
        Bad("the Windows metafile translator cannot start");
    }
    auto destroy = ScopeExit([api] { wmf_api_destroy(api); });
    // The library reads, never writes, the buffer it is given.
    std::vector<Byte> file(size + SpareBytes, 0);
    std::copy_n(data, size, file.begin());
    wmfD_Rect box{};
    if (wmf_mem_open(api, file.data(), long(size)) != wmf_E_None || wmf_scan(api, 0, &box) != wmf_E_None)
        Bad("the Windows metafile of " + Num(Int64(size)) + " bytes cannot be read");
    unsigned int width = 0, height = 0;
    wmf_display_size(api, &width, &height, ScreenDpi, ScreenDpi);
    CheckSize(width, height);
    wmf_svg_t* svg = WMF_SVG_GetData(api);
    svg->bbox = box;
    svg->width = width;
    svg->height = height;
    svg->flags |= WMF_SVG_INLINE_IMAGES;
    svg->out = wmf_stream_create(api, nullptr);
    const wmf_error_t played = wmf_play(api, 0, &box);
    char* text = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(api, svg->out, &text, &length);
    if (played != wmf_E_None || text == nullptr || length == 0)
        Bad("the Windows metafile of " + Num(Int64(size)) + " bytes cannot be drawn");
    return {QByteArray(text, qsizetype(length)), Integer(width), Integer(height)};
}

TSvg TranslateEnhancedMetafile(const Byte* h, std::size_t size) {
    // The frame is the picture's own size; the bounds only what was drawn.
    const Int64 frameW = I32(h + 32) - I32(h + 24), frameH = I32(h + 36) - I32(h + 28);
    Int64 w = frameW * ScreenDpi / 2540, h2 = frameH * ScreenDpi / 2540;
    if (w < 1 || h2 < 1) {
        w = I32(h + 16) - I32(h + 8) + 1;
        h2 = I32(h + 20) - I32(h + 12) + 1;
    }
    CheckSize(w, h2);
    std::vector<char> file(size + SpareBytes, 0);
    std::copy_n(h, size, file.begin());
    generatorOptions options{};
    char none[] = "";
    options.nameSpace = none;
    options.svgDelimiter = true;
    // The records of the second kind repeat what the plain records draw, in
    // a form the translator follows only in part and checks less; the plain
    // records alone draw the whole picture.
    options.emfplus = false;
    char* out = nullptr;
    std::size_t length = 0;
    const int ok = emf2svg(file.data(), size, &out, &length, &options);
    auto release = ScopeExit([out] { std::free(out); });
    if (!ok || out == nullptr || length == 0)
        Bad("the enhanced metafile of " + Num(Int64(size)) + " bytes cannot be drawn");
    return {QByteArray(out, qsizetype(length)), Integer(w), Integer(h2)};
}

TMetafileImage Render(const TSvg& Svg) {
    EnsureGuiApplication();
    QSvgRenderer renderer(Svg.Text);
    if (!renderer.isValid()) Bad("the translation of the picture cannot be drawn");
    TMetafileImage image;
    image.Width = Svg.Width;
    image.Height = Svg.Height;
    image.Pixels.assign(std::size_t(Svg.Width) * std::size_t(Svg.Height), 0);
    // Drawn straight into the result's pixels: no second copy of the image.
    QImage target(reinterpret_cast<uchar*>(image.Pixels.data()), Svg.Width, Svg.Height,
                  qsizetype(Svg.Width) * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, false);
    renderer.render(&painter, QRectF(0, 0, Svg.Width, Svg.Height));
    return image;
}

}  // namespace

bool IsEnhancedMetafile(const Byte* d, std::size_t size) {
    return size >= 88 && Le32(d) == 1 && Le32(d + 40) == EmfSignature;
}

TMetafileImage TranslateMetafile(const Byte* Data, std::size_t Size) {
    // The translators trust what the file says of itself; every record is
    // checked before one of them sees it.
    if (IsEnhancedMetafile(Data, Size))
        return Render(TranslateEnhancedMetafile(Data, CheckEnhancedMetafileRecords(Data, Size)));
    if (IsWindowsMetafile(Data, Size)) {
        CheckWindowsMetafileRecords(Data, Size);
        return Render(TranslateWindowsMetafile(Data, Size));
    }
    Bad("the " + Num(Int64(Size)) + " bytes are neither a Windows nor an enhanced metafile");
}
