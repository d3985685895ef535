/*
 * Undoes the content codings of a response body as its bytes arrive. BodyReader turns the header
 * values into a chain of layers, each decoding through a buffer of its own and writing to the next
 * sink, down to the end that keeps the body and feeds the tap if there is one. write pushes bytes
 * into the front layer; finish, called after the last of them, asks the layers in the same order
 * whether their streams were complete and then flushes the collector. An error at any step is
 * returned at once.
 */
#include "send/decode.h"

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "send/records.h"

namespace zembra::send {
namespace {

constexpr size_t kChunk = 64 * 1024;

// Each layer's output buffer, made when the layer first has bytes to decode.
class OutBuffer {
 public:
  char* data() {
    // Left uninitialised: the decoders fill it first, and only the bytes they report as produced
    // are passed on.
    if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(kChunk);
    return bytes_.get();
  }
  static constexpr size_t size() { return kChunk; }

 private:
  std::unique_ptr<char[]> bytes_;
};

Error cannotDecompress() { return codedError(kUpstream, "The response body could not be decompressed."); }
Error unexpectedEof() { return Error{{}, kUnexpectedEof.text, {&kUnexpectedEof}}; }

// gzip and zlib-wrapped or raw deflate through zlib's inflate.
class InflateLayer : public Layer {
 public:
  enum class Wrapping { Gzip, Deflate };
  InflateLayer(Wrapping wrapping, Sink& next) : wrapping_(wrapping), next_(next) {}
  ~InflateLayer() override {
    if (open_) inflateEnd(&stream_);
  }

  Status write(std::string_view bytes) override {
    if (ended_ || bytes.empty()) return {};
    if (!open_) {
      if (wrapping_ == Wrapping::Deflate && prefix_.size() + bytes.size() < 2) {
        prefix_.append(bytes);  // the zlib header check needs two bytes
        return {};
      }
      if (!prefix_.empty()) {
        std::string joined = std::move(prefix_);
        joined.append(bytes);
        TRY(open(joined));
        return inflateSome(joined);
      }
      TRY(open(bytes));
    }
    return inflateSome(bytes);
  }

  Status finish() override {
    if (!open_ && !prefix_.empty()) {
      // One byte of deflate data: raw deflate, and certainly cut short.
      std::string pending = std::move(prefix_);
      TRY(open(pending));
      TRY(inflateSome(pending));
    }
    // A gzip header that never completed: not gzip data that was cut short,
    // but no gzip data at all.
    if (open_ && !ended_ && wrapping_ == Wrapping::Gzip && member_ == 0 && header_.done != 1) return cannotDecompress();
    // A body without a single byte does not open the decoder, so it ends without an error whatever
    // its coding.
    if (open_ && !ended_) return unexpectedEof();
    return {};
  }

 private:
  Status open(std::string_view first) {
    // zlib reads the wrapping from this number: 15 is the 32 KiB window with a zlib header, 16
    // more asks for a gzip one, and a negative value means raw deflate.
    int windowBits = 15 + 16;  // gzip only
    zlib_ = false;
    if (wrapping_ == Wrapping::Deflate) {
      auto b0 = static_cast<unsigned char>(first[0]);
      auto b1 = static_cast<unsigned char>(first[1]);
      // A zlib header has 8 in its low four bits and, read as a 16-bit number, divides by 31: 0x78
      // 0x9C is 30876, or 31 times 996. Servers send both forms as "deflate", so anything else is
      // taken as raw.
      zlib_ = (b0 & 0x0f) == 8 && ((b0 << 8) | b1) % 31 == 0;
      if (zlib_) {
        // A preset dictionary is never given, and a window over 32 KiB is not deflate.
        if ((b1 & 0x20) != 0 || (b0 >> 4) > 7) return cannotDecompress();
        windowBits = 15;
      } else {
        windowBits = -15;
      }
    }
    stream_ = {};
    if (inflateInit2(&stream_, windowBits) != Z_OK) return plainError("inflate: cannot start the decoder");
    // Set only once the decoder has started, because the destructor calls inflateEnd on the
    // strength of it.
    open_ = true;
    if (wrapping_ == Wrapping::Gzip) resetGzipHeader();
    return {};
  }

  void resetGzipHeader() {
    header_ = {};
    // zlib keeps this pointer and sets done to 1 when a header has been read in full, so header_
    // must live as long as the stream. That flag separates data that is not gzip from gzip data
    // that is damaged or cut short.
    inflateGetHeader(&stream_, &header_);
  }

  Status inflateSome(std::string_view bytes) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    while (stream_.avail_in > 0 && !ended_) {
      stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
      stream_.avail_out = static_cast<uInt>(out_.size());
      int rc = inflate(&stream_, Z_NO_FLUSH);
      size_t produced = out_.size() - stream_.avail_out;
      // Passed on before the result is looked at, so output that came with the end or an error is
      // not lost.
      if (produced > 0) TRY(next_.write({out_.data(), produced}));
      if (rc == Z_STREAM_END) {
        // gzip allows several members one after another; deflate ends here.
        if (wrapping_ == Wrapping::Gzip && stream_.avail_in > 0) {
          // The reset keeps the input position but forgets the header request, which is why the
          // header is asked for again. Two members holding "a" and "b" in one write come out as
          // "ab".
          inflateReset(&stream_);
          resetGzipHeader();
          // From here on bad data is reported as a gzip error with zlib's reason, since the first
          // member proved the body to be gzip.
          member_++;
          continue;
        }
        ended_ = true;
        break;
      }
      if (rc == Z_NEED_DICT) return cannotDecompress();
      if (rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR || rc == Z_MEM_ERROR) {
        // A first gzip header that does not read is not gzip data at all.
        if (wrapping_ == Wrapping::Gzip && member_ == 0 && header_.done != 1) return cannotDecompress();
        std::string reason = stream_.msg ? stream_.msg : "invalid data";
        return plainError(std::string(wrapping_ == Wrapping::Gzip ? "gzip: " : zlib_ ? "zlib: " : "flate: ") + reason);
      }
      // No progress was possible, which is no failure: the decoder waits for the next write.
      if (rc == Z_BUF_ERROR && produced == 0) break;  // needs more input
    }
    return {};
  }

  Wrapping wrapping_;
  Sink& next_;
  z_stream stream_{};
  gz_header header_{};
  bool open_ = false;
  bool ended_ = false;
  bool zlib_ = false;
  int member_ = 0;
  std::string prefix_;
  OutBuffer out_;
};

class BrotliLayer : public Layer {
 public:
  explicit BrotliLayer(Sink& next) : next_(next) {}
  ~BrotliLayer() override {
    if (state_) BrotliDecoderDestroyInstance(state_);
  }

  Status write(std::string_view bytes) override {
    if (ended_ || bytes.empty()) return {};
    if (!state_) {
      state_ = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
      if (!state_) return plainError("brotli: cannot start the decoder");
    }
    size_t availableIn = bytes.size();
    auto* nextIn = reinterpret_cast<const uint8_t*>(bytes.data());
    // The result not handled below is a full output buffer; the loop then goes round with the
    // buffer free again.
    while (true) {
      size_t availableOut = out_.size();
      auto* nextOut = reinterpret_cast<uint8_t*>(out_.data());
      BrotliDecoderResult rc =
          BrotliDecoderDecompressStream(state_, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
      size_t produced = out_.size() - availableOut;
      if (produced > 0) TRY(next_.write({out_.data(), produced}));
      if (rc == BROTLI_DECODER_RESULT_ERROR)
        return plainError(std::string("brotli: ") + BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state_)));
      if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
        ended_ = true;
        return {};
      }
      if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return {};
    }
  }

  Status finish() override {
    // Without bytes there is no state, and an empty body passes.
    if (state_ && !ended_) return unexpectedEof();
    return {};
  }

 private:
  Sink& next_;
  BrotliDecoderState* state_ = nullptr;
  bool ended_ = false;
  OutBuffer out_;
};

// Zstandard decoding runs on the calling thread; the context is released with
// the layer as soon as the body has been read.
class ZstdLayer : public Layer {
 public:
  explicit ZstdLayer(Sink& next) : next_(next) {}
  ~ZstdLayer() override {
    if (stream_) ZSTD_freeDStream(stream_);
  }

  Status write(std::string_view bytes) override {
    if (bytes.empty()) return {};
    if (!stream_) {
      stream_ = ZSTD_createDStream();
      // stream_ is assigned before the start is checked, so the destructor frees it even when the
      // start fails.
      if (!stream_ || ZSTD_isError(ZSTD_initDStream(stream_))) return plainError("zstd: cannot start the decoder");
    }
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    while (true) {
      ZSTD_outBuffer out{out_.data(), out_.size(), 0};
      size_t rc = ZSTD_decompressStream(stream_, &out, &in);
      if (ZSTD_isError(rc)) return plainError(std::string("zstd: ") + ZSTD_getErrorName(rc));
      if (out.pos > 0) TRY(next_.write({out_.data(), out.pos}));
      // Zero means a frame is decoded and flushed in full. There is no ended state as in the other
      // layers, since another frame may follow.
      frameDone_ = rc == 0;
      // Done with this input once it is used up and nothing is left to flush.
      if (in.pos == in.size && out.pos < out.size) return {};
    }
  }

  Status finish() override {
    if (stream_ && !frameDone_) return unexpectedEof();
    return {};
  }

 private:
  Sink& next_;
  ZSTD_DStream* stream_ = nullptr;
  bool frameDone_ = false;
  OutBuffer out_;
};

}  // namespace

// Returns null for "identity" or a name it does not know; BodyReader then adds no layer, and the
// bytes pass through as they are.
std::unique_ptr<Layer> decoder(std::string_view token, Sink& next) {
  std::string name = text::asciiLower(text::trim(token, text::kBlanks));
  if (name == "gzip" || name == "x-gzip") return std::make_unique<InflateLayer>(InflateLayer::Wrapping::Gzip, next);
  if (name == "deflate") return std::make_unique<InflateLayer>(InflateLayer::Wrapping::Deflate, next);
  if (name == "br") return std::make_unique<BrotliLayer>(next);
  if (name == "zstd") return std::make_unique<ZstdLayer>(next);
  return nullptr;
}

Status BodyReader::End::write(std::string_view chunk) {
  // The keeper goes first, so a chunk it refuses is not heard by the tap.
  TRY(kept->write(chunk));
  return tap ? tap->write(chunk) : Status{};
}

BodyReader::BodyReader(const std::vector<std::string>& contentEncoding, BodyLimits limits) : collector_(limits) {
  // The last coding applied is undone first, so the chain is built from the
  // collector outwards, first token first.
  Sink* next = &end_;
  std::vector<std::unique_ptr<Layer>> chain;
  for (const std::string& value : contentEncoding) {
    for (std::string_view rest = value; !tooManyCodings_;) {
      auto comma = rest.find(',');
      if (auto layer = decoder(rest.substr(0, comma), *next)) {
        if (chain.size() == kMaxCodings) {
          // Only codings with a decoder count towards the limit. The constructor cannot return an
          // error, so the flag stops the parsing here and write reports it.
          tooManyCodings_ = true;
          break;
        }
        next = layer.get();
        chain.push_back(std::move(layer));
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  identity_ = chain.empty();
  // For "gzip, br" the gzip layer was made first and writes to the end, and br writes to gzip;
  // reversed, br stands in front and gets the raw bytes. Only the pointers move, so the layers'
  // references to one another still hold.
  layers_.assign(std::make_move_iterator(chain.rbegin()), std::make_move_iterator(chain.rend()));
}

void BodyReader::expect(uint64_t bytes) {
  // With a coding in place, the size before decoding does not tell how much will be kept.
  if (identity_) collector_.expect(bytes);
}

Status BodyReader::write(std::string_view raw) {
  if (tooManyCodings_) return cannotDecompress();
  if (layers_.empty()) return end_.write(raw);
  return layers_.front()->write(raw);
}

Status BodyReader::finish() {
  // The order matters: finishing a deflate layer may still write a held byte's output to the next
  // one, which must have it before it is finished itself.
  for (auto& layer : layers_) TRY(layer->finish());
  return collector_.flush();
}

Result<std::string> readBody(const std::vector<std::string>& contentEncoding, std::string_view raw, size_t limit) {
  // Both limits are the same and there is no folder, so the result has to fit in memory within
  // limit.
  BodyReader reader(contentEncoding, BodyLimits{.memory = limit, .streamed = limit, .folder = nullptr});
  TRY(reader.write(raw));
  TRY(reader.finish());
  return std::move(reader.take().bytes);
}

}  // namespace zembra::send
