// JPEG through libjpeg-turbo, read from the byte source as the decoder asks for data.
// Every warning about the data (cut short, corrupt) is taken as an error, and so is
// running out of data: the library would otherwise fill the rest of the picture in.
// Warnings about metadata alone (a JFIF revision, an Adobe transform code, an ICC
// marker) are not.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <exception>
#include <optional>

#include "tubeoff/pictures/picture_error.h"
#include "picture_decoder.h"

namespace tubeoff::pictures {

namespace {

constexpr std::size_t kInputChunk = 1 << 16;
// Progressive files have about ten scans; thousands of tiny ones only cost time.
constexpr int kMostScans = 500;
// The most compressed data one sample of a component can take (Huffman codes and
// magnitude bits of every coefficient, with byte stuffing), with room to spare.
constexpr std::uint64_t kMostBytesPerSample = 8;

class JpegDecoder final : public PictureDecoder {
public:
    JpegDecoder(ByteSource& source, const PictureLimits& limits) : source_(source), limits_(limits)
    {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = &JpegDecoder::onError;
        errors_.manager.emit_message = &JpegDecoder::onMessage;
        errors_.owner = this;
        input_.manager.init_source = [](j_decompress_ptr) {};
        input_.manager.fill_input_buffer = &JpegDecoder::fillInput;
        input_.manager.skip_input_data = &JpegDecoder::skipInput;
        input_.manager.resync_to_restart = jpeg_resync_to_restart;
        input_.manager.term_source = [](j_decompress_ptr) {};
        input_.owner = this;
        progress_.manager.progress_monitor = &JpegDecoder::onProgress;
        progress_.owner = this;
        try {
            if (!start()) raise();
        } catch (...) {
            if (created_) jpeg_destroy_decompress(&info_);
            throw;
        }
        size_ = {static_cast<std::int32_t>(info_.image_width), static_cast<std::int32_t>(info_.image_height)};
        const std::uint64_t samples = std::uint64_t{info_.image_width} * info_.image_height *
                                      static_cast<std::uint64_t>(info_.num_components);
        source_.setLimit(source_.position() + samples * kMostBytesPerSample + limits_.metadataBytes,
                         "more data than a JPEG picture of its size holds");
    }
    ~JpegDecoder() override { jpeg_destroy_decompress(&info_); }

    RgbImage decode() override
    {
        if (!decodeRows()) raise();
        return rows_->finish(false);
    }

private:
    // libjpeg reports errors by calling back, never returning: the callbacks note the
    // error and jump back to the setjmp in start() or decodeRows(), which hold nothing
    // that needs destroying.
    struct Errors {
        jpeg_error_mgr manager;
        JpegDecoder* owner;
    };
    struct Input {
        jpeg_source_mgr manager;
        JpegDecoder* owner;
    };
    struct Progress {
        jpeg_progress_mgr manager;
        JpegDecoder* owner;
    };

    static JpegDecoder& of(j_common_ptr info) { return *reinterpret_cast<Errors*>(info->err)->owner; }

    bool start()
    {
        if (setjmp(jump_) != 0) return false;
        jpeg_create_decompress(&info_);
        created_ = true;
        info_.src = &input_.manager;
        info_.progress = &progress_.manager;
        jpeg_read_header(&info_, TRUE);
        checkDeclaredSize(source_, info_.image_width, info_.image_height, limits_);
        return true;
    }

    bool decodeRows()
    {
        if (setjmp(jump_) != 0) return false;
        info_.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info_);
        rows_.emplace(size_);
        while (info_.output_scanline < info_.output_height) {
            JSAMPROW row = rows_->nextRow();
            jpeg_read_scanlines(&info_, &row, 1);
        }
        jpeg_finish_decompress(&info_);
        return true;
    }

    [[noreturn]] void raise()
    {
        if (error_) std::rethrow_exception(error_);
        throw PictureError(source_.name() + ": " + message_);
    }

    // Ends the current libjpeg call with the error noted.
    [[noreturn]] void abandon() { std::longjmp(jump_, 1); }

    void note(j_common_ptr info, const char* prefix)
    {
        char text[JMSG_LENGTH_MAX] = {};
        info->err->format_message(info, text);
        message_ = std::string(prefix) + text + ")";
    }

    static void onError(j_common_ptr info)
    {
        JpegDecoder& self = of(info);
        self.note(info, "corrupt or unsupported JPEG picture (");
        self.abandon();
    }

    static void onMessage(j_common_ptr info, int level)
    {
        if (level >= 0) return;  // trace messages
        // Warnings about metadata alone leave the picture whole.
        const int code = info->err->msg_code;
        if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC) return;
        JpegDecoder& self = of(info);
        self.note(info, "corrupt JPEG picture (");
        self.abandon();
    }

    static boolean fillInput(j_decompress_ptr info)
    {
        JpegDecoder& self = of(reinterpret_cast<j_common_ptr>(info));
        std::size_t got = 0;
        try {
            got = self.source_.read(self.buffer_, sizeof self.buffer_);
        } catch (...) {
            self.error_ = std::current_exception();
        }
        if (self.error_) self.abandon();
        if (got == 0) {
            self.message_ = "truncated JPEG file (the data ends before the picture does)";
            self.abandon();
        }
        self.input_.manager.next_input_byte = self.buffer_;
        self.input_.manager.bytes_in_buffer = got;
        return TRUE;
    }

    static void skipInput(j_decompress_ptr info, long count)
    {
        if (count <= 0) return;
        JpegDecoder& self = of(reinterpret_cast<j_common_ptr>(info));
        jpeg_source_mgr& input = self.input_.manager;
        auto remaining = static_cast<std::uint64_t>(count);
        const std::size_t buffered = remaining < input.bytes_in_buffer ? static_cast<std::size_t>(remaining)
                                                                        : input.bytes_in_buffer;
        input.next_input_byte += buffered;
        input.bytes_in_buffer -= buffered;
        remaining -= buffered;
        if (remaining == 0) return;
        try {
            self.source_.skip(remaining, "truncated JPEG file (the data ends before the picture does)");
        } catch (...) {
            self.error_ = std::current_exception();
        }
        // Never jump out of a handler: the exception's own bookkeeping must end first.
        if (self.error_) self.abandon();
    }

    static void onProgress(j_common_ptr info)
    {
        JpegDecoder& self = of(info);
        try {
            self.source_.checkpoint();
        } catch (...) {
            self.error_ = std::current_exception();
        }
        if (self.error_) self.abandon();
        if (self.created_ && self.info_.input_scan_number > kMostScans) {
            self.message_ = "corrupt JPEG picture (more than " + std::to_string(kMostScans) + " scans)";
            self.abandon();
        }
    }

    ByteSource& source_;
    PictureLimits limits_;
    jpeg_decompress_struct info_{};
    Errors errors_{};
    Input input_{};
    Progress progress_{};
    std::jmp_buf jump_{};
    bool created_ = false;
    std::exception_ptr error_;
    std::string message_;
    std::optional<DecodedRows> rows_;
    std::uint8_t buffer_[kInputChunk] = {};
};

}  // namespace

std::unique_ptr<PictureDecoder> openJpeg(ByteSource& source, const PictureLimits& limits)
{
    return std::make_unique<JpegDecoder>(source, limits);
}

}  // namespace tubeoff::pictures
