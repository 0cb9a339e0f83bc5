#include "datutil/sevenzip_decoder.h"

#include <LzmaDec.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "datutil/bcj_x86.h"
#include "datutil/raw_deflate_stream.h"

// LZMA2's chunks reset the dictionary and the state on their own; LzmaDec.c exports this for
// them, though its header of this version does not declare it.
extern "C" void LzmaDec_InitDicAndState(CLzmaDec* p, Bool initDic, Bool initState);

namespace datutil {
namespace {

constexpr std::size_t kInputSize = std::size_t{128} * 1024;
constexpr std::size_t kFilterSize = std::size_t{64} * 1024;
constexpr unsigned kLzmaPropertiesSize = LZMA_PROPS_SIZE;
constexpr unsigned kMaxLzma2DictionaryBits = 40;
// lc, lp and pb packed in one byte as (pb * 5 + lp) * 9 + lc.
constexpr unsigned kLzmaPropertiesByteLimit = 9 * 5 * 5;
// The LZMA SDK decodes with a dictionary of at least this many bytes whatever the properties
// say, so the window must hold as many.
constexpr std::uint64_t kMinDictionary = 4096;

// Method ids of the format's list beside those the header names.
constexpr std::uint64_t kSevenZipBcjX86Short = 0x04;
constexpr std::uint64_t kSevenZipDeflate = 0x040108;

// Thrown inside the stages; FolderDecoder::read turns it into its error.
struct Damaged {
  std::string why;
};

[[noreturn]] void Fail(std::string why) { throw Damaged{std::move(why)}; }

// Names as the format's list of method ids gives them; an id it does not list shows as its bytes.
std::string MethodName(std::uint64_t method) {
  static constexpr struct {
    std::uint64_t id;
    const char* name;
  } kNames[] = {
      {0x00, "Copy"},        {0x03, "Delta"},         {0x04, "BCJ"},
      {0x05, "PPC"},         {0x06, "IA64"},          {0x07, "ARM"},
      {0x08, "ARMT"},        {0x09, "SPARC"},         {0x0A, "ARM64"},
      {0x0B, "RISCV"},       {0x21, "LZMA2"},         {0x020302, "Swap2"},
      {0x020304, "Swap4"},   {0x030101, "LZMA"},      {0x03030103, "BCJ"},
      {0x0303011B, "BCJ2"},  {0x03030205, "PPC"},     {0x03030301, "Alpha"},
      {0x03030401, "IA64"},  {0x03030501, "ARM"},     {0x03030605, "M68"},
      {0x03030701, "ARMT"},  {0x03030805, "SPARC"},   {0x030401, "PPMD"},
      {0x040108, "Deflate"}, {0x040109, "Deflate64"}, {0x040202, "BZip2"},
      {0x04F71101, "ZSTD"},  {0x04F71102, "BROTLI"},  {0x04F71104, "LZ4"},
      {0x04F71105, "LZ5"},   {0x04F71106, "LIZARD"},
  };
  for (const auto& [id, name] : kNames) {
    if (id == method) return name;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string id;
  do {
    id.insert(id.begin(), {kHex[method >> 4 & 0xF], kHex[method & 0xF]});
    method >>= 8;
  } while (method != 0);
  return id;
}

bool IsX86Filter(std::uint64_t method) {
  return method == kSevenZipBcjX86 || method == kSevenZipBcjX86Short;
}

bool IsDecoded(std::uint64_t method) {
  return method == kSevenZipCopy || method == kSevenZipLzma || method == kSevenZipLzma2 ||
         method == kSevenZipDeflate || IsX86Filter(method);
}

std::uint32_t Get32(std::span<const std::byte> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = value << 8 | std::to_integer<std::uint32_t>(bytes[at + i]);
  return value;
}

// The dictionary an LZMA or LZMA2 coder decodes with, or none when its properties are malformed.
std::optional<std::uint64_t> DictionarySize(const SevenZipCoder& coder) {
  if (coder.method == kSevenZipLzma) {
    if (coder.properties.size() != kLzmaPropertiesSize ||
        std::to_integer<unsigned>(coder.properties[0]) >= kLzmaPropertiesByteLimit) {
      return std::nullopt;
    }
    return std::max<std::uint64_t>(Get32(coder.properties, 1), kMinDictionary);
  }
  if (coder.properties.size() != 1) return std::nullopt;
  const unsigned bits = std::to_integer<unsigned>(coder.properties[0]);
  if (bits > kMaxLzma2DictionaryBits) return std::nullopt;
  if (bits == kMaxLzma2DictionaryBits) return 0xFFFFFFFF;
  return std::uint64_t{2 | (bits & 1)} << (bits / 2 + 11);
}

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }
ISzAlloc kAllocator = {Allocate, Free};

}  // namespace

std::string WhyUndecodable(const SevenZipFolder& folder) {
  // Every method is named before the folder's shape is looked at: BCJ2 binds four streams, and
  // 7-Zip writes it last, after the coders it takes from.
  for (const SevenZipCoder& coder : folder.coders) {
    if (coder.method == kSevenZipAes) return "encrypted";
  }
  for (const SevenZipCoder& coder : folder.coders) {
    if (!IsDecoded(coder.method)) {
      return "7z method " + MethodName(coder.method) + " is not supported";
    }
  }
  std::size_t compressors = 0;
  std::size_t filters = 0;
  for (const SevenZipCoder& coder : folder.coders) {
    if (coder.inStreams != 1 || coder.outStreams != 1 || folder.packedInputs.size() != 1) {
      return "7z coders bound in more than one chain are not supported";
    }
    if (IsX86Filter(coder.method)) {
      if (!coder.properties.empty()) return "7z x86 filter with a start offset is not supported";
      if (++filters > 1) return "7z folder of more than one filter is not supported";
      continue;
    }
    if (coder.method == kSevenZipCopy) continue;
    if (++compressors > 1) return "7z folder of more than one compression method is not supported";
    if (coder.method == kSevenZipDeflate) continue;
    const std::optional<std::uint64_t> dictionary = DictionarySize(coder);
    if (!dictionary) return "LZMA properties damaged: corrupt archive";
    if (*dictionary > kMaxSevenZipDictionary) {
      return "7z dictionary of " + std::to_string(*dictionary) + " bytes is larger than " +
             std::to_string(kMaxSevenZipDictionary) + " bytes: not read";
    }
  }
  return {};
}

// The dictionary is allocated without being filled: the decoder reads only what it wrote, so a
// large dictionary costs memory only as far as a folder's output reaches into it.
struct Dictionary {
  std::unique_ptr<std::byte[]> bytes;
  std::size_t size = 0;
};

struct SevenZipBuffers::Impl {
  Dictionary dictionary;
  std::unique_ptr<RawDeflateStream> inflater;  // made for the first Deflate folder
  std::vector<std::byte> input;
  std::vector<std::byte> filter;
};

SevenZipBuffers::SevenZipBuffers() : impl(std::make_unique<Impl>()) {}
SevenZipBuffers::~SevenZipBuffers() = default;

// One coder of a chain, or the packed stream that starts it: each reads from the one before.
struct FolderDecoder::Stage {
  virtual ~Stage() = default;
  // Fills the front of out; returns 0 only at the end.
  virtual std::size_t read(std::span<std::byte> out) = 0;
};

namespace {

using Stage = FolderDecoder::Stage;

class PackedStage : public Stage {
 public:
  PackedStage(platform::RandomAccessFile& archive, std::uint64_t start, std::uint64_t size)
      : archive_(archive), next_(start), left_(size) {}

  std::size_t read(std::span<std::byte> out) override {
    const auto piece =
        out.first(static_cast<std::size_t>(std::min<std::uint64_t>(left_, out.size())));
    if (piece.empty()) return 0;
    std::string error;
    const std::int64_t count = archive_.readAt(next_, piece, error);
    if (count < 0) Fail("cannot read: " + error);
    if (count == 0) Fail("packed data ends early: truncated archive");
    next_ += static_cast<std::uint64_t>(count);
    left_ -= static_cast<std::uint64_t>(count);
    return static_cast<std::size_t>(count);
  }

 private:
  platform::RandomAccessFile& archive_;
  std::uint64_t next_;
  std::uint64_t left_;
};

// Holds a coder's output to its declared size: more is damage, and so is less.
class BoundedStage : public Stage {
 public:
  BoundedStage(std::unique_ptr<Stage> coder, std::uint64_t size)
      : coder_(std::move(coder)), left_(size) {}

  std::size_t read(std::span<std::byte> out) override {
    if (left_ == 0) {
      std::byte extra;
      if (!ended_ && coder_->read(std::span(&extra, 1)) != 0) {
        Fail("decodes to more than its declared size: corrupt archive");
      }
      ended_ = true;
      return 0;
    }
    const std::size_t count = coder_->read(
        out.first(static_cast<std::size_t>(std::min<std::uint64_t>(left_, out.size()))));
    if (count == 0) Fail("decodes to less than its declared size: corrupt archive");
    left_ -= count;
    return count;
  }

 private:
  std::unique_ptr<Stage> coder_;
  std::uint64_t left_;
  bool ended_ = false;
};

class CopyStage : public Stage {
 public:
  explicit CopyStage(std::unique_ptr<Stage> input) : input_(std::move(input)) {}
  std::size_t read(std::span<std::byte> out) override { return input_->read(out); }

 private:
  std::unique_ptr<Stage> input_;
};

// Input taken from the stage before, a buffer at a time.
class InputBuffer {
 public:
  InputBuffer(std::unique_ptr<Stage> source, std::vector<std::byte>& buffer)
      : source_(std::move(source)), buffer_(buffer) {
    buffer_.resize(kInputSize);
  }

  // What is held, refilled when empty; empty only at the input's end.
  std::span<const std::byte> held() {
    if (begin_ == end_ && !ended_) {
      begin_ = 0;
      end_ = source_->read(buffer_);
      ended_ = end_ == 0;
    }
    return std::span<const std::byte>(buffer_).subspan(begin_, end_ - begin_);
  }
  void consume(std::size_t count) { begin_ += count; }

  std::uint8_t byte() {
    const auto bytes = held();
    if (bytes.empty()) Fail("LZMA2 data ends early: truncated or corrupt archive");
    consume(1);
    return std::to_integer<std::uint8_t>(bytes[0]);
  }

 private:
  std::unique_ptr<Stage> source_;
  std::vector<std::byte>& buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// The dictionary is the decoder's output window: what it decodes lands there, and is handed on
// from there. It is the dictionary's size, or the coder's whole output when that is smaller,
// so that no distance can point outside what was decoded.
class LzmaDecoderBase : public Stage {
 protected:
  LzmaDecoderBase(std::unique_ptr<Stage> input, SevenZipBuffers::Impl& buffers,
                  std::uint64_t dictionarySize, std::uint64_t outputSize)
      : input_(std::move(input), buffers.input),
        dictionary_(buffers.dictionary),
        windowIsOutput_(outputSize < dictionarySize) {
    LzmaDec_Construct(&state_);
    const auto size =
        static_cast<std::size_t>(std::max<std::uint64_t>(1, std::min(dictionarySize, outputSize)));
    if (dictionary_.size != size) {
      dictionary_.bytes.reset();
      dictionary_.bytes = std::make_unique_for_overwrite<std::byte[]>(size);
      dictionary_.size = size;
    }
    state_.dic = reinterpret_cast<Byte*>(dictionary_.bytes.get());
    state_.dicBufSize = size;
    state_.dicPos = 0;
    state_.prop.dicSize = static_cast<UInt32>(dictionarySize);
  }
  ~LzmaDecoderBase() override { LzmaDec_FreeProbs(&state_, &kAllocator); }

  void setProperties(const Byte* properties) {
    const SRes result =
        LzmaDec_AllocateProbs(&state_, properties, kLzmaPropertiesSize, &kAllocator);
    if (result == SZ_ERROR_MEM) throw std::bad_alloc();
    if (result != SZ_OK) Fail("LZMA properties damaged: corrupt archive");
  }

  // Hands on what was decoded and not yet handed on; once the window is full and handed on,
  // decoding starts again at its front.
  std::size_t handOn(std::span<std::byte> out) {
    const std::size_t count = std::min(out.size(), state_.dicPos - handed_);
    std::memcpy(out.data(), dictionary_.bytes.get() + handed_, count);
    handed_ += count;
    return count;
  }
  // A window that holds the whole output is never begun again: what went there would be more
  // than the declared size, at distances the window does not hold.
  void makeRoom() {
    if (state_.dicPos < state_.dicBufSize || handed_ < state_.dicPos) return;
    if (windowIsOutput_) Fail("LZMA data goes on past its declared size: corrupt archive");
    state_.dicPos = handed_ = 0;
  }
  std::size_t room() const { return state_.dicBufSize - state_.dicPos; }

  // Decodes up to want bytes from at most packLeft bytes of input; returns the input taken.
  std::size_t decode(std::size_t want, std::uint64_t packLeft, std::size_t& produced,
                     ELzmaStatus& status) {
    const auto held = input_.held();
    SizeT taken = static_cast<SizeT>(std::min<std::uint64_t>(held.size(), packLeft));
    const SizeT before = state_.dicPos;
    const SRes result =
        LzmaDec_DecodeToDic(&state_, before + want, reinterpret_cast<const Byte*>(held.data()),
                            &taken, LZMA_FINISH_ANY, &status);
    if (result != SZ_OK) Fail("LZMA data damaged: corrupt archive");
    input_.consume(taken);
    produced = state_.dicPos - before;
    return taken;
  }

  InputBuffer input_;
  CLzmaDec state_{};

 private:
  Dictionary& dictionary_;
  bool windowIsOutput_;
  std::size_t handed_ = 0;
};

class LzmaStage : public LzmaDecoderBase {
 public:
  LzmaStage(std::unique_ptr<Stage> input, SevenZipBuffers::Impl& buffers,
            const SevenZipCoder& coder, std::uint64_t dictionarySize, std::uint64_t outputSize)
      : LzmaDecoderBase(std::move(input), buffers, dictionarySize, outputSize), left_(outputSize) {
    setProperties(reinterpret_cast<const Byte*>(coder.properties.data()));
    LzmaDec_Init(&state_);
  }

  // Decodes as far as the declared size, where the stream must end.
  std::size_t read(std::span<std::byte> out) override {
    while (true) {
      if (const std::size_t count = handOn(out); count > 0) return count;
      if (left_ == 0) {
        if (!ended_) finish();
        ended_ = true;
        return 0;
      }
      makeRoom();
      std::size_t produced = 0;
      ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>({left_, room(), out.size()}));
      const std::size_t taken = decode(want, UINT64_MAX, produced, status);
      left_ -= produced;
      if (status == LZMA_STATUS_FINISHED_WITH_MARK && left_ > 0) {
        Fail("LZMA data ends before its declared size: corrupt archive");
      }
      // A call that takes nothing and gives nothing would be made again for ever.
      if (produced == 0 && taken == 0) {
        Fail(input_.held().empty() ? "LZMA data ends early: truncated or corrupt archive"
                                   : "LZMA data damaged: corrupt archive");
      }
    }
  }

 private:
  // An end marker may follow the last byte, as 7-Zip writes with -m0=LZMA:eos; anything else
  // left of the packed stream is damage to 7-Zip, and so to the tool.
  void finish() {
    while (true) {
      const auto held = input_.held();
      SizeT taken = held.size();
      ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
      const SRes result =
          LzmaDec_DecodeToDic(&state_, state_.dicPos, reinterpret_cast<const Byte*>(held.data()),
                              &taken, LZMA_FINISH_END, &status);
      input_.consume(taken);
      if (result != SZ_OK) Fail("LZMA data goes on past its declared size: corrupt archive");
      if (status != LZMA_STATUS_NEEDS_MORE_INPUT) break;
      if (held.empty()) Fail("LZMA data damaged: corrupt archive");
    }
    if (!input_.held().empty()) {
      Fail("LZMA data goes on past its declared size: corrupt archive");
    }
  }

  std::uint64_t left_;
  bool ended_ = false;
};

// LZMA2 is a series of chunks, each LZMA or stored, that reset the dictionary, the state or
// the properties as their control byte says.
class Lzma2Stage : public LzmaDecoderBase {
 public:
  Lzma2Stage(std::unique_ptr<Stage> input, SevenZipBuffers::Impl& buffers,
             std::uint64_t dictionarySize, std::uint64_t outputSize)
      : LzmaDecoderBase(std::move(input), buffers, dictionarySize, outputSize),
        dictionarySize_(static_cast<std::uint32_t>(dictionarySize)) {}

  std::size_t read(std::span<std::byte> out) override {
    while (true) {
      if (const std::size_t count = handOn(out); count > 0) return count;
      if (chunk_ == Chunk::kEnd) return 0;
      if (chunk_ == Chunk::kNone) {
        startChunk();
      } else if (chunk_ == Chunk::kStored) {
        copyStored(out.size());
      } else {
        decodeLzma(out.size());
      }
    }
  }

 private:
  enum class Chunk { kNone, kStored, kLzma, kEnd };

  std::uint32_t bigEndian16() {
    const std::uint32_t high = input_.byte();
    return high << 8 | input_.byte();
  }

  void startChunk() {
    const std::uint8_t control = input_.byte();
    if (control == 0x00) {
      if (!input_.held().empty()) Fail("LZMA2 data goes on past its end: corrupt archive");
      chunk_ = Chunk::kEnd;
      return;
    }
    if (control >= 0x03 && control < 0x80) Fail("LZMA2 chunk damaged: corrupt archive");
    const bool resetDictionary = control == 0x01 || control >= 0xE0;
    if (!resetDictionary && !started_)
      Fail("LZMA2 data starts without a dictionary: corrupt archive");
    started_ = true;
    if (control < 0x80) {
      unpackLeft_ = bigEndian16() + 1u;
      LzmaDec_InitDicAndState(&state_, resetDictionary ? 1 : 0, 0);
      chunk_ = Chunk::kStored;
      return;
    }
    unpackLeft_ = ((control & 0x1Fu) << 16) + bigEndian16() + 1u;
    packLeft_ = bigEndian16() + 1u;
    const unsigned reset = control >> 5 & 3;
    if (reset >= 2) {
      const std::uint8_t properties = input_.byte();
      if (properties >= 9 * 5 * 5 || properties % 9 + properties / 9 % 5 > 4) {
        Fail("LZMA2 properties damaged: corrupt archive");
      }
      const Byte all[kLzmaPropertiesSize] = {
          properties, static_cast<Byte>(dictionarySize_), static_cast<Byte>(dictionarySize_ >> 8),
          static_cast<Byte>(dictionarySize_ >> 16), static_cast<Byte>(dictionarySize_ >> 24)};
      setProperties(all);
      hasProperties_ = true;
    }
    if (!hasProperties_) Fail("LZMA2 chunk without properties: corrupt archive");
    LzmaDec_InitDicAndState(&state_, resetDictionary ? 1 : 0, reset > 0 ? 1 : 0);
    chunk_ = Chunk::kLzma;
  }

  // A stored chunk's bytes go into the dictionary as they are, for later chunks to refer to.
  void copyStored(std::size_t asked) {
    if (unpackLeft_ == 0) {
      chunk_ = Chunk::kNone;
      return;
    }
    makeRoom();
    const auto held = input_.held();
    if (held.empty()) Fail("LZMA2 data ends early: truncated or corrupt archive");
    const std::size_t count = std::min({held.size(), std::size_t{unpackLeft_}, room(), asked});
    std::memcpy(state_.dic + state_.dicPos, held.data(), count);
    state_.dicPos += count;
    if (state_.checkDicSize == 0 && state_.prop.dicSize - state_.processedPos <= count) {
      state_.checkDicSize = state_.prop.dicSize;
    }
    state_.processedPos += static_cast<UInt32>(count);
    input_.consume(count);
    unpackLeft_ -= static_cast<std::uint32_t>(count);
  }

  // The chunk ends where both its sizes are used up and the decoder agrees it may end there.
  void decodeLzma(std::size_t asked) {
    if (unpackLeft_ > 0) makeRoom();
    std::size_t produced = 0;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const std::size_t want = std::min({std::size_t{unpackLeft_}, room(), asked});
    const std::size_t taken = decode(want, packLeft_, produced, status);
    unpackLeft_ -= static_cast<std::uint32_t>(produced);
    packLeft_ -= static_cast<std::uint32_t>(taken);
    if (produced > 0 || taken > 0) return;
    if (status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK || unpackLeft_ != 0 || packLeft_ != 0) {
      Fail("LZMA2 chunk damaged: corrupt archive");
    }
    chunk_ = Chunk::kNone;
  }

  std::uint32_t dictionarySize_;
  Chunk chunk_ = Chunk::kNone;
  std::uint32_t unpackLeft_ = 0;
  std::uint32_t packLeft_ = 0;
  bool started_ = false;
  bool hasProperties_ = false;
};

// Deflate as zip has it, raw, inflated a buffer at a time by zlib on both systems.
class DeflateStage : public Stage {
 public:
  DeflateStage(std::unique_ptr<Stage> input, SevenZipBuffers::Impl& buffers)
      : input_(std::move(input), buffers.input) {
    if (!buffers.inflater) buffers.inflater = std::make_unique<RawDeflateStream>();
    stream_ = &buffers.inflater->stream;
    inflateReset(stream_);
  }

  std::size_t read(std::span<std::byte> out) override {
    while (!ended_) {
      const auto held = input_.held();
      // zlib takes a pointer to input it does not change as one to change.
      stream_->next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(held.data()));
      stream_->avail_in = static_cast<uInt>(held.size());
      stream_->next_out = reinterpret_cast<Bytef*>(out.data());
      stream_->avail_out =
          static_cast<uInt>(std::min<std::size_t>(out.size(), std::numeric_limits<uInt>::max()));
      const uInt room = stream_->avail_out;
      const int result = inflate(stream_, Z_NO_FLUSH);
      input_.consume(held.size() - stream_->avail_in);
      const std::size_t produced = room - stream_->avail_out;
      if (result == Z_MEM_ERROR) throw std::bad_alloc();
      if (result == Z_STREAM_END) {
        if (!input_.held().empty()) Fail("deflate data goes on past its end: corrupt archive");
        ended_ = true;
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        Fail("deflate data damaged: corrupt archive");
      } else if (produced == 0 && held.empty()) {
        Fail("deflate data ends early: truncated or corrupt archive");
      }
      if (produced > 0) return produced;
    }
    return 0;
  }

 private:
  InputBuffer input_;
  z_stream* stream_;
  bool ended_ = false;
};

class BcjStage : public Stage {
 public:
  BcjStage(std::unique_ptr<Stage> input, std::vector<std::byte>& buffer)
      : input_(std::move(input)), buffer_(buffer) {
    buffer_.resize(kFilterSize);
  }

  std::size_t read(std::span<std::byte> out) override {
    while (begin_ == converted_) {
      if (ended_) {
        if (converted_ == end_) return 0;
        converted_ = end_;  // the last few bytes stand as they are
        break;
      }
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      const std::size_t count = input_->read(std::span(buffer_).subspan(end_));
      ended_ = count == 0;
      end_ += count;
      converted_ = filter_.convert(std::span(buffer_).first(end_));
    }
    const std::size_t count = std::min(out.size(), converted_ - begin_);
    std::memcpy(out.data(), buffer_.data() + begin_, count);
    begin_ += count;
    return count;
  }

 private:
  std::unique_ptr<Stage> input_;
  std::vector<std::byte>& buffer_;
  BcjX86Decoder filter_;
  std::size_t begin_ = 0;      // the next byte to hand on
  std::size_t converted_ = 0;  // the end of what is final
  std::size_t end_ = 0;        // the end of what is held
  bool ended_ = false;
};

// The folder's coders as stages, from the packed stream to the folder's output.
std::unique_ptr<Stage> Chain(platform::RandomAccessFile& archive, const SevenZipFolder& folder,
                             std::span<const std::uint64_t> packedSizes,
                             SevenZipBuffers::Impl& held) {
  std::unique_ptr<Stage> stage =
      std::make_unique<PackedStage>(archive, folder.packStart, packedSizes[0]);
  // With every coder of one input and one output, coder i reads input i and writes output i.
  std::uint32_t coder = folder.packedInputs[0];
  bool complete = false;
  for (std::size_t step = 0; step < folder.coders.size(); ++step) {
    const SevenZipCoder& method = folder.coders[coder];
    const std::uint64_t size = folder.unpackSizes[coder];
    if (method.method == kSevenZipLzma) {
      stage = std::make_unique<LzmaStage>(std::move(stage), held, method, *DictionarySize(method),
                                          size);
    } else if (method.method == kSevenZipLzma2) {
      stage = std::make_unique<Lzma2Stage>(std::move(stage), held, *DictionarySize(method), size);
    } else if (method.method == kSevenZipDeflate) {
      stage = std::make_unique<DeflateStage>(std::move(stage), held);
    } else if (IsX86Filter(method.method)) {
      stage = std::make_unique<BcjStage>(std::move(stage), held.filter);
    } else {
      stage = std::make_unique<CopyStage>(std::move(stage));
    }
    stage = std::make_unique<BoundedStage>(std::move(stage), size);
    const auto pair = std::ranges::find(folder.bindPairs, coder, &SevenZipBindPair::out);
    if (pair == folder.bindPairs.end()) {
      complete = coder == folder.mainOutput;
      break;
    }
    coder = pair->in;
  }
  if (!complete) Fail("7z coders bound in a loop: corrupt archive");
  return stage;
}

}  // namespace

FolderDecoder::FolderDecoder(platform::RandomAccessFile& archive, const SevenZipFolder& folder,
                             std::span<const std::uint64_t> packedSizes, SevenZipBuffers& buffers) {
  try {
    last_ = Chain(archive, folder, packedSizes, *buffers.impl);
  } catch (const Damaged& damaged) {
    error_ = damaged.why;
  }
}

FolderDecoder::~FolderDecoder() = default;

std::size_t FolderDecoder::read(std::span<std::byte> out, std::string& error) {
  if (!last_) {
    error = error_;
    return 0;
  }
  try {
    return last_->read(out);
  } catch (const Damaged& damaged) {
    error = error_ = damaged.why;
    last_.reset();
    return 0;
  }
}

}  // namespace datutil
