#include "archive/zip_codec.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace vel {

namespace {

// zlib counts in uInt; larger spans go in pieces.
constexpr std::size_t kLargestPiece = std::numeric_limits<uInt>::max();

// Ends the stream when it goes out of scope.
struct Inflater {
    z_stream stream{};
    bool ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;  // negative bits: raw deflate, no header
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> InflateExactly(std::span<const std::uint8_t> compressed, std::uint64_t size,
                                                        std::string* error) {
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    Inflater inflater;
    if (!inflater.ready) return fail("the decompressor could not start");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    z_stream& stream = inflater.stream;
    std::size_t consumed = 0;
    std::size_t produced = 0;
    int status = Z_OK;
    // One byte beyond the declared size tells a stream that goes on from one that only ends.
    std::uint8_t beyond = 0;
    while (status == Z_OK) {
        std::size_t in_piece = std::min(compressed.size() - consumed, kLargestPiece);
        bool past_end = produced == out.size();
        std::size_t out_piece = past_end ? 1 : std::min(out.size() - produced, kLargestPiece);
        stream.next_in = const_cast<Bytef*>(compressed.data() + consumed);
        stream.avail_in = static_cast<uInt>(in_piece);
        stream.next_out = past_end ? &beyond : out.data() + produced;
        stream.avail_out = static_cast<uInt>(out_piece);
        status = inflate(&stream, Z_NO_FLUSH);
        consumed += in_piece - stream.avail_in;
        std::size_t made = out_piece - stream.avail_out;
        if (past_end && made > 0) return fail("inflates to more than the declared " + std::to_string(size) + " bytes");
        produced += made;
        if (status == Z_BUF_ERROR) {
            // No progress was possible: the input ran out before the stream's end.
            if (consumed == compressed.size() || (made == 0 && in_piece == stream.avail_in)) {
                return fail("its compressed data is cut short");
            }
            status = Z_OK;
        }
    }
    if (status != Z_STREAM_END) {
        return fail("its compressed data is damaged (" + std::string(stream.msg ? stream.msg : "zlib error") + ")");
    }
    if (produced != out.size()) {
        return fail("inflates to " + std::to_string(produced) + " bytes, not the declared " + std::to_string(size));
    }
    return out;
}

std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> out;
    std::size_t consumed = 0;
    int status = Z_OK;
    std::vector<std::uint8_t> piece(64 * 1024);
    while (status != Z_STREAM_END) {
        std::size_t in_piece = std::min(bytes.size() - consumed, kLargestPiece);
        stream.next_in = const_cast<Bytef*>(bytes.data() + consumed);
        stream.avail_in = static_cast<uInt>(in_piece);
        stream.next_out = piece.data();
        stream.avail_out = static_cast<uInt>(piece.size());
        bool last = consumed + in_piece == bytes.size();
        status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += in_piece - stream.avail_in;
        out.insert(out.end(), piece.begin(), piece.end() - stream.avail_out);
    }
    deflateEnd(&stream);
    return out;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t at = 0; at < bytes.size(); at += kLargestPiece) {
        std::size_t piece = std::min(bytes.size() - at, kLargestPiece);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(piece));
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace vel
