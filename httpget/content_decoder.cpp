/*
 * Undoes the content codings of a response body piece by piece, through a chain of stages that
 * keep their state between calls. Each stage hands its output to an emit function that feeds the
 * next stage, and the last output goes to the sink, so one decode() call pushes its bytes as far
 * as they will go. A failure anywhere, the sink's included, comes back up through the same calls.
 * set_codings() must build the chain before the first decode(), and finish() judges after the last
 * one whether the streams were complete.
 */
#include "httpget/content_decoder.h"

#include <zlib.h>

#include <functional>
#ifdef HTTPGET_BROTLI
#include <brotli/decode.h>
#endif
#ifdef HTTPGET_ZSTD
#include <zstd.h>
#endif

namespace httpget {

namespace {

using Emit = std::function<Result<>(const char*, std::size_t)>;

// Each stage at work holds a buffer of this size on the stack while the later ones run inside its
// emit call: with five stages, 5 × 16384 = 81920 bytes.
constexpr std::size_t output_chunk = 16384;
// Bounds the depth of the recursion in feed(); identity and empty items do not count towards it.
constexpr std::size_t max_codings = 5;

// Only a is lowered, so b must be given in lower case. The letters are ASCII and no locale plays a
// part.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// Data a coding's decoder cannot take.
Failure damaged(std::string why) { return {exit_bad_coding, "compressed body damaged: " + std::move(why)}; }

// The result is a view into the caller's text and lives no longer than that text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// One coding's stream.
class ContentDecoder::Stage {
 public:
  // Stages are deleted through pointers to this base, so the destructor has to be virtual.
  virtual ~Stage() = default;
  // Decodes the next bytes, handing the output to `emit`: fails when the
  // data is damaged, or with what `emit` failed with.
  virtual Result<> decode(const unsigned char* data, std::size_t n, const Emit& emit) = 0;
  // Whether any byte of the stream came, and whether its end did.
  virtual bool began() const = 0;
  // This can turn false again when a further gzip member or zstd frame begins after a complete
  // one.
  virtual bool ended() const = 0;
  virtual const char* name() const = 0;
};

namespace {

// gzip, and deflate with or without its zlib wrapper (servers send both).
class ZlibStage : public ContentDecoder::Stage {
 public:
  explicit ZlibStage(bool gzip) : gzip_(gzip) {}
  ~ZlibStage() override {
    // Before start() has succeeded there is no inflate state to release.
    if (initialised_) inflateEnd(&z_);
  }

  // The decoder is set up at the first bytes rather than in the constructor, because for deflate
  // the window setting depends on what those bytes are.
  Result<> decode(const unsigned char* data, std::size_t n, const Emit& emit) override {
    if (!initialised_) {
      if (gzip_) {
        // Adding 16 to the window bits is zlib's way of asking for a gzip header and trailer.
        if (Result<> started = start(16 + MAX_WBITS); !started) return started;
        return inflate_all(data, n, emit);
      }
      // The first two bytes tell a zlib header from raw deflate data.
      while (head_length_ < 2 && n > 0) {
        // The two bytes may come in separate calls, so they are gathered in a member.
        head_[head_length_++] = *data++;
        --n;
      }
      // A single byte decides nothing yet, but began() is already true, so a body that stops here
      // is refused at finish().
      if (head_length_ < 2) return {};
      // 78 9C passes as a zlib header: the low half of 78 is 8 (deflate), the high half is 7, and
      // 0x789C = 30876 = 31 × 996. A first byte of 4B fails at once, its low half being B, and the
      // data is taken as raw.
      const bool wrapped = (head_[0] & 0x0F) == Z_DEFLATED && (head_[0] >> 4) <= 7 &&
                           ((head_[0] << 8) | head_[1]) % 31 == 0;
      // Negative window bits tell zlib to expect neither header nor checksum.
      if (Result<> started = start(wrapped ? MAX_WBITS : -MAX_WBITS); !started) return started;
      // The two bytes held back belong to the stream and must reach inflate before the rest.
      if (Result<> head = inflate_all(head_, 2, emit); !head) return head;
    }
    return inflate_all(data, n, emit);
  }

  // Initialisation can stand for bytes having come because feed() never passes on an empty piece.
  bool began() const override { return initialised_ || head_length_ > 0; }
  bool ended() const override { return ended_; }
  const char* name() const override { return gzip_ ? "gzip" : "deflate"; }

 private:

  Result<> start(int window_bits) {
    if (inflateInit2(&z_, window_bits) != Z_OK) return damaged(std::string(name()) + " decoder cannot start");
    initialised_ = true;
    return {};
  }

  // Runs the outer loop once for each stretch of input or gzip member, and the inner one once for
  // each buffer of output.
  Result<> inflate_all(const unsigned char* data, std::size_t n, const Emit& emit) {
    while (n > 0) {
      if (ended_) {
        // 1F is the first byte of a gzip header. Once other bytes have followed the end,
        // passing_over_ stays set, so a 1F later among them starts no new member.
        if (passing_over_ || !gzip_ || data[0] != 0x1F) {
          passing_over_ = true;
          return {};
        }
        inflateReset(&z_);  // another gzip member follows
        ended_ = false;
      }
      // zlib counts its input in a uInt, which may be narrower than size_t; what exceeds 1 GiB
      // waits for the next round.
      const uInt take = n > 0x40000000 ? 0x40000000u : static_cast<uInt>(n);
      z_.next_in = const_cast<unsigned char*>(data);
      z_.avail_in = take;
      for (;;) {
        unsigned char out[output_chunk];
        z_.next_out = out;
        z_.avail_out = sizeof out;
        const int result = inflate(&z_, Z_NO_FLUSH);
        const std::size_t produced = sizeof out - z_.avail_out;
        // Output goes on before the result is looked at, since the call that ends the stream or
        // meets damage may have produced bytes too.
        if (produced > 0) {
          if (Result<> taken = emit(reinterpret_cast<const char*>(out), produced); !taken) return taken;
        }
        if (result == Z_STREAM_END) {
          ended_ = true;
          break;
        }
        if (result == Z_BUF_ERROR) break;  // all input taken, nothing more to give
        if (result != Z_OK)
          return damaged(std::string(name()) + " data damaged: " + (z_.msg != nullptr ? z_.msg : "bad stream"));
        // A full output buffer may mean that more is waiting inside zlib, so the loop stops only
        // when there was room to spare.
        if (z_.avail_in == 0 && z_.avail_out != 0) break;
      }
      // After a stream's end this can be less than take; the rest is looked at as a new member or
      // as bytes to pass over.
      const std::size_t used = take - z_.avail_in;
      // Without this check the outer loop would go round for ever on the same bytes.
      if (used == 0 && !ended_) return damaged(std::string(name()) + " data damaged: no progress");
      data += used;
      n -= used;
    }
    return {};
  }

  const bool gzip_;
  // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own.
  z_stream z_{};
  bool initialised_ = false, ended_ = false, passing_over_ = false;
  unsigned char head_[2] = {0, 0};
  std::size_t head_length_ = 0;
};

#ifdef HTTPGET_BROTLI
class BrotliStage : public ContentDecoder::Stage {
 public:
  // A constructor cannot return a failure, so a null state is reported by the first decode().
  BrotliStage() : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
  ~BrotliStage() override { BrotliDecoderDestroyInstance(state_); }

  Result<> decode(const unsigned char* data, std::size_t n, const Emit& emit) override {
    if (state_ == nullptr) return damaged("br decoder cannot start");
    // Unlike gzip, br has no further streams to look for, so whatever follows the end is dropped.
    if (ended_) return {};
    began_ = true;
    std::size_t available = n;
    const std::uint8_t* next = data;
    // The library moves next and available forward itself, so each round carries on where the last
    // one stopped, with an empty buffer.
    for (;;) {
      std::uint8_t out[output_chunk];
      std::size_t room = sizeof out;
      std::uint8_t* next_out = out;
      const BrotliDecoderResult result =
          BrotliDecoderDecompressStream(state_, &available, &next, &room, &next_out, nullptr);
      const std::size_t produced = sizeof out - room;
      if (produced > 0) {
        if (Result<> taken = emit(reinterpret_cast<const char*>(out), produced); !taken) return taken;
      }
      switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
          ended_ = true;
          return {};
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
          return {};
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
          // This leaves only the switch; the loop then gives the decoder a new buffer.
          break;
        default:
          return damaged(std::string("br data damaged: ") + BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state_)));
      }
    }
  }

  bool began() const override { return began_; }
  bool ended() const override { return ended_; }
  const char* name() const override { return "br"; }

 private:
  BrotliDecoderState* state_;
  bool began_ = false, ended_ = false;
};
#endif

#ifdef HTTPGET_ZSTD
class ZstdStage : public ContentDecoder::Stage {
 public:
  ZstdStage() : stream_(ZSTD_createDStream()) {
    // An 8 MiB window at most, as HTTP's zstd coding asks: a server cannot
    // make the program hold more.
    if (stream_ != nullptr) ZSTD_DCtx_setParameter(stream_, ZSTD_d_windowLogMax, 23);
  }
  ~ZstdStage() override { ZSTD_freeDStream(stream_); }

  Result<> decode(const unsigned char* data, std::size_t n, const Emit& emit) override {
    if (stream_ == nullptr) return damaged("zstd decoder cannot start");
    while (n > 0) {
      // frame_ended_ starts out false, so the very first bytes must be a magic number; only after
      // a complete frame may others be passed over.
      if (frame_ended_ && magic_length_ == 0) {
        // Another frame (its magic number starts with 0x28), or bytes to pass over.
        if (passing_over_ || data[0] != 0x28) {
          passing_over_ = true;
          return {};
        }
        // From here ended() is false again, so a second frame that is cut short is refused even
        // though the first was whole.
        frame_ended_ = false;
      }
      began_ = true;
      if (magic_length_ < 4) {
        // The frame's magic number first: the library would also take the
        // frames of its early versions, which no HTTP coding is, and tell
        // them apart from ours differently as the bytes come in pieces.
        while (magic_length_ < 4 && n > 0) {
          magic_[magic_length_++] = *data++;
          --n;
        }
        // The magic number is still incomplete; the bytes so far stay in magic_ for the next call.
        if (magic_length_ < 4) return {};
        const bool frame = magic_[0] == 0x28 && magic_[1] == 0xB5 && magic_[2] == 0x2F && magic_[3] == 0xFD;
        const bool skippable = (magic_[0] & 0xF0) == 0x50 && magic_[1] == 0x2A && magic_[2] == 0x4D && magic_[3] == 0x18;
        if (!frame && !skippable) return damaged("zstd data damaged: not a zstd frame");
        // These four bytes were taken out of data, so the library gets them separately before the
        // rest of the frame.
        if (Result<> magic = decompress(magic_, 4, emit); !magic) return magic;
      }
      const std::size_t used = n;
      if (Result<> decompressed = decompress(data, n, emit); !decompressed) return decompressed;
      // With 100 bytes given and 30 left after the frame's end, data moves on by 70 and n becomes
      // 30.
      data += used - left_;
      n = left_;
    }
    return {};
  }

  bool began() const override { return began_; }
  bool ended() const override { return frame_ended_; }
  const char* name() const override { return "zstd"; }

 private:
  // Decodes up to the end of the input or of the frame; left_ is what is
  // left of the input after a frame's end.
  Result<> decompress(const unsigned char* data, std::size_t n, const Emit& emit) {
    ZSTD_inBuffer in = {data, n, 0};
    for (;;) {
      unsigned char out[output_chunk];
      ZSTD_outBuffer output = {out, sizeof out, 0};
      const std::size_t result = ZSTD_decompressStream(stream_, &output, &in);
      if (ZSTD_isError(result)) return damaged(std::string("zstd data damaged: ") + ZSTD_getErrorName(result));
      if (output.pos > 0) {
        if (Result<> taken = emit(reinterpret_cast<const char*>(out), output.pos); !taken) return taken;
      }
      // Zero means that the frame is decoded and its output wholly flushed. Clearing magic_length_
      // makes the following bytes count as the start of another frame.
      if (result == 0) {
        frame_ended_ = true;
        magic_length_ = 0;
        break;
      }
      // When the output buffer is full the library may hold more, so it is asked again even with
      // no input left.
      if (in.pos == in.size && output.pos < output.size) break;
    }
    left_ = in.size - in.pos;
    return {};
  }

  ZSTD_DStream* stream_;
  bool began_ = false, frame_ended_ = false, passing_over_ = false;
  unsigned char magic_[4] = {0, 0, 0, 0};
  std::size_t magic_length_ = 0, left_ = 0;
};
#endif

// Gives null for a coding this build lacks, which set_codings() turns into the failure.
std::unique_ptr<ContentDecoder::Stage> stage_for(std::string_view coding) {
  if (same_ignoring_case(coding, "gzip") || same_ignoring_case(coding, "x-gzip"))
    return std::make_unique<ZlibStage>(true);
  if (same_ignoring_case(coding, "deflate")) return std::make_unique<ZlibStage>(false);
#ifdef HTTPGET_BROTLI
  if (same_ignoring_case(coding, "br")) return std::make_unique<BrotliStage>();
#endif
#ifdef HTTPGET_ZSTD
  if (same_ignoring_case(coding, "zstd")) return std::make_unique<ZstdStage>();
#endif
  return nullptr;
}

}  // namespace

// The conditions must match those in stage_for(), or a server could be offered a coding that is
// then refused.
const char* accepted_codings() {
  return "gzip, deflate"
#ifdef HTTPGET_BROTLI
         ", br"
#endif
#ifdef HTTPGET_ZSTD
         ", zstd"
#endif
      ;
}

// Defined here, where Stage is a complete type, as the vector of unique_ptr needs to delete its
// elements.
ContentDecoder::ContentDecoder() = default;
ContentDecoder::~ContentDecoder() = default;

Result<> ContentDecoder::set_codings(std::string_view content_encoding) {
  stages_.clear();
  while (!content_encoding.empty()) {
    const std::size_t comma = content_encoding.find(',');
    const std::string_view coding = trimmed(content_encoding.substr(0, comma));
    // Without the test for npos, comma + 1 would wrap to 0 and the same text would be read for
    // ever.
    content_encoding = comma == std::string_view::npos ? std::string_view() : content_encoding.substr(comma + 1);
    if (coding.empty() || same_ignoring_case(coding, "identity")) continue;
    if (stages_.size() == max_codings)
      return Failure{exit_bad_coding, "more than " + std::to_string(max_codings) + " content codings"};
    std::unique_ptr<Stage> stage = stage_for(coding);
    if (stage == nullptr)
      return Failure{exit_bad_coding, "unknown content coding \"" + std::string(coding.substr(0, 40)) + "\""};
    // For "deflate, gzip" the gzip stage ends up in front of the deflate one, since gzip was
    // applied last and has to come off first.
    stages_.insert(stages_.begin(), std::move(stage));
  }
  return {};
}

Result<> ContentDecoder::decode(const char* data, std::size_t n, DecodedSink& sink) { return feed(0, data, n, sink); }

// Recurses through emit, one level for each stage. With no codings set, the bytes go straight to
// the sink unchanged.
Result<> ContentDecoder::feed(std::size_t stage, const char* data, std::size_t n, DecodedSink& sink) {
  if (n == 0) return {};
  if (stage == stages_.size()) return sink.take(data, n);
  // Captures by reference, so a stage may use emit only during its decode() call and must not keep
  // it.
  const Emit emit = [&](const char* out, std::size_t m) { return feed(stage + 1, out, m, sink); };
  return stages_[stage]->decode(reinterpret_cast<const unsigned char*>(data), n, emit);
}

// The stages are asked in decoding order, so the outermost incomplete coding is the one named. A
// stage that got no bytes passes unless streams_required is set.
Result<> ContentDecoder::finish(bool streams_required) {
  for (const std::unique_ptr<Stage>& stage : stages_)
    if (stage->began() ? !stage->ended() : streams_required)
      return Failure{exit_bad_coding, std::string(stage->name()) + " stream ends early"};
  return {};
}

}  // namespace httpget
