// JPEG encoding with libjpeg-turbo into memory. The library's own error handler ends
// the process, which would leave the high voltage on: an error here returns to us.
#include "Export.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace orvex {
namespace {

// The error manager must stay the first member, because onError casts info->err back to this
// struct to reach the jump target.
struct Failure {
    jpeg_error_mgr base;
    std::jmp_buf back;
};

[[noreturn]] void onError(j_common_ptr info)
{
    // Jumps back to the setjmp in JpegBytes with 1, so that branch cleans up and returns empty
    // instead of the process ending.
    std::longjmp(reinterpret_cast<Failure*>(info->err)->back, 1);
}

// The library's messages and warnings are dropped rather than printed.
void quiet(j_common_ptr) {}

}  // namespace

QByteArray JpegBytes(const QImage& image, int quality)
{
    if (image.isNull()) return {};
    // RGB888 is three bytes per pixel in R, G, B order, which matches input_components 3 and
    // JCS_RGB, so rows can be handed over directly.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    Failure failure{};
    c.err = jpeg_std_error(&failure.base);
    failure.base.error_exit = onError;
    failure.base.output_message = quiet;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Any later library error lands here: the compress object is destroyed and any memory buffer
    // it already allocated is freed.
    if (setjmp(failure.back)) {
        jpeg_destroy_compress(&c);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(rgb.width());
    c.image_height = JDIMENSION(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // The library only reads the row; the const_cast merely fits its non-const pointer type.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

}  // namespace orvex
