#include "mapdata/point_lines.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <unistd.h>

#include "platform/run/worker_threads.h"

namespace korvep {
namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORVEP_WIDE_LINES 1

// Many point lines read in one call, with AVX2 and BMI where the processor has them (see
// bench/RESULTS.md). Only the plainest line is taken: up to its line feed nothing but blanks and
// the values, as many as the slots, each [-]digits[.digits] of at most seven digits before the
// point and eight after it (a label of at most eight digits); every value is then exactly what
// the free-format reader reads from it. Any other line ends the call, before it, for the reader.
//
// A block of 64 characters is classified at once (blanks, points, minus signs, and what is
// none of those nor a digit), and each line that ends in it is read from its masks. The digits
// of a real are put in place by one byte shuffle: the whole part right-aligned in eight bytes,
// the places left-aligned in the next eight, so that both reals of a line are converted side by
// side and the decimal m / 10^k is read as (m * 10^(8-k)) / 10^8, the same quotient: exact in
// double while m * 10^(8-k) stays below 2^53 (seven whole digits at most), and correctly
// rounded by the one division. The double needs no test for lying half-way between two floats:
// with k <= 8 it can only do so where the decimal itself does, and then rounds as the decimal.
// (A decimal x below 2^24, in the binade of 2^e, lies at least 2^(e-24) / 10^k from a half-way
// point it is not on, more than the 2^(e-53) by which the division can move it.)
#define KORVEP_WIDE [[gnu::target("avx2,bmi,bmi2")]]

struct BlockMasks {
  std::uint64_t blanks, points, minus, others;
};

// The masks of 32 characters: blanks, points, minus signs, and those of the four or a digit.
struct HalfMasks {
  std::uint32_t blanks, points, minus, known;
};
KORVEP_WIDE [[gnu::always_inline]] inline HalfMasks ClassifyHalf(const char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i blank = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '));
  const __m256i point = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'));
  const __m256i sign = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('-'));
  // '0'..'9' become -128..-119, and nothing else does.
  const __m256i digit = _mm256_cmpgt_epi8(
      _mm256_set1_epi8(-118), _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x50))));
  auto bits = [](int mask) { return static_cast<std::uint32_t>(mask); };
  return {bits(_mm256_movemask_epi8(blank)), bits(_mm256_movemask_epi8(point)),
          bits(_mm256_movemask_epi8(sign)),
          bits(_mm256_movemask_epi8(
              _mm256_or_si256(_mm256_or_si256(blank, point), _mm256_or_si256(sign, digit))))};
}

KORVEP_WIDE [[gnu::always_inline]] inline BlockMasks ClassifyBlock(const char* p) {
  const HalfMasks low = ClassifyHalf(p), high = ClassifyHalf(p + 32);
  auto join = [](std::uint32_t first, std::uint32_t second) {
    return static_cast<std::uint64_t>(first) | static_cast<std::uint64_t>(second) << 32;
  };
  return {join(low.blanks, high.blanks), join(low.points, high.points), join(low.minus, high.minus),
          ~join(low.known, high.known)};
}

// The byte shuffles that put a real's digits in place, by its tail (the characters from its
// point to its end: 0 without a point, so its places are the tail less one, or none) and its
// whole digits; the source is the 16 bytes that end at its last character.
struct DigitShuffles {
  static constexpr unsigned kTails = 10, kWholes = 8;  // up to 8 places and 7 whole digits
  alignas(16) std::uint8_t control[kTails][kWholes][16];
  constexpr DigitShuffles() : control{} {
    for (unsigned tail = 0; tail < kTails; ++tail) {
      const unsigned places = tail > 0 ? tail - 1 : 0;
      for (unsigned whole = 0; whole < kWholes; ++whole) {
        std::uint8_t* c = control[tail][whole];
        for (unsigned i = 0; i < 16; ++i) c[i] = 0x80;  // a zero byte
        for (unsigned i = 0; i < whole; ++i) c[7 - i] = static_cast<std::uint8_t>(15 - tail - i);
        for (unsigned i = 0; i < places; ++i) c[8 + i] = static_cast<std::uint8_t>(16 - places + i);
      }
    }
  }
};
constexpr DigitShuffles kDigitShuffles;

// A real of the line from its first character `start` to its last `last` (positions in the
// block): its shuffle, its characters after the sign and whether it has one. `bad` is set when
// it is not [-]digits[.digits] of the lengths above.
struct RealShape {
  const std::uint8_t* control;
  std::uint64_t span;
  std::uint32_t sign;  // the float's sign bit
};
KORVEP_WIDE [[gnu::always_inline]] inline RealShape ShapeOfReal(const BlockMasks& block,
                                                                unsigned start, unsigned last,
                                                                bool& bad) {
  const auto negative = static_cast<unsigned>((block.minus >> start) & 1);
  const unsigned first = start + negative;
  const std::uint64_t span = _bzhi_u64(~std::uint64_t{0} << first, last + 1);
  const std::uint64_t point = block.points & span;
  // Without a point, the position after the last character.
  const auto at = static_cast<unsigned>(std::countr_zero(point | (std::uint64_t{2} << last)));
  const unsigned tail = last + 1 - at;
  const unsigned whole = at - first;
  bad |= (point & (point - 1)) != 0;
  bad |= (whole >= DigitShuffles::kWholes) | (tail >= DigitShuffles::kTails) |
         ((whole == 0) & (tail <= 1));  // no digit
  const unsigned entry = tail < DigitShuffles::kTails && whole < DigitShuffles::kWholes
                             ? tail * DigitShuffles::kWholes + whole
                             : 0;
  return {kDigitShuffles.control[0][0] + 16 * entry, span, negative << 31};
}

// Reads point lines from `cursor` on, up to `count`, while 64 characters are left from a line's
// start; the number read, with `cursor` moved past them. At least 16 characters of the text lie
// before `cursor`. With `ends`, the end of each line read (after its line feed) from `base`.
template <bool kLabelled>
KORVEP_WIDE std::size_t ReadPointLinesWide(const char*& cursor, const char* end, float* latitudes,
                                           float* longitudes, std::size_t count,
                                           std::uint16_t* ends = nullptr,
                                           const char* base = nullptr) {
  constexpr int kValues = kLabelled ? 3 : 2;
  const __m256i tens = _mm256_set1_epi16(0x010A);  // the bytes 10, 1
  const __m256i hundreds = _mm256_set1_epi32(0x00010064);
  const __m256i tenThousands = _mm256_set1_epi32(0x00012710);
  const __m256i zeros = _mm256_set1_epi8('0');
  const __m128d scale = _mm_set1_pd(1e8);
  const char* p = cursor;
  std::size_t read = 0;
  bool stopped = false;
  while (!stopped && read < count && end - p >= 64) {
    const BlockMasks block = ClassifyBlock(p);
    unsigned from = 0;  // where the next line starts in the block
    for (;;) {
      const std::uint64_t ahead = block.others & (~std::uint64_t{0} << from);
      if (ahead == 0) {
        stopped = from == 0;  // a line longer than the block
        break;
      }
      const auto feed = static_cast<unsigned>(std::countr_zero(ahead));
      const std::uint64_t line = _bzhi_u64(~std::uint64_t{0} << from, feed);
      const std::uint64_t fields = line & ~block.blanks;
      std::uint64_t starts = fields & ~(fields << 1);
      std::uint64_t lasts = fields & ~(fields >> 1);
      std::uint64_t beyond = starts;  // as many values as slots
      for (int value = 1; value < kValues; ++value) beyond &= beyond - 1;
      if (p[feed] != '\n' || beyond == 0 || (beyond & (beyond - 1)) != 0 ||
          (block.minus & line & ~starts) != 0) {
        stopped = true;
        break;
      }
      bool bad = false;
      if constexpr (kLabelled) {
        // Read and dropped: only its form is checked (no point in it, below).
        const auto start = static_cast<unsigned>(std::countr_zero(starts));
        const auto last = static_cast<unsigned>(std::countr_zero(lasts));
        starts &= starts - 1;
        lasts &= lasts - 1;
        const unsigned digits =
            last + 1 - start - static_cast<unsigned>((block.minus >> start) & 1);
        bad |= digits - 1 > 7;  // 1..8 digits
      }
      const auto last1 = static_cast<unsigned>(std::countr_zero(lasts));
      const auto last2 = static_cast<unsigned>(std::countr_zero(lasts & (lasts - 1)));
      const __m256i source = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + last1 - 15))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + last2 - 15)), 1);
      const RealShape first =
          ShapeOfReal(block, static_cast<unsigned>(std::countr_zero(starts)), last1, bad);
      const RealShape second = ShapeOfReal(
          block, static_cast<unsigned>(std::countr_zero(starts & (starts - 1))), last2, bad);
      bad |= (block.points & line & ~(first.span | second.span)) != 0;  // none but in the reals
      const __m256i control = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(first.control))),
          _mm_load_si128(reinterpret_cast<const __m128i*>(second.control)), 1);
      __m256i v = _mm256_subs_epu8(_mm256_shuffle_epi8(source, control), zeros);
      v = _mm256_madd_epi16(_mm256_maddubs_epi16(v, tens), hundreds);
      v = _mm256_madd_epi16(_mm256_packs_epi32(v, v), tenThousands);
      // The whole parts of the two reals, then their places times 10^(8-k).
      const __m128i parts =
          _mm_unpacklo_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
      const __m128d wide = _mm_div_pd(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(parts), scale),
                                                 _mm_cvtepi32_pd(_mm_srli_si128(parts, 8))),
                                      scale);
      if (bad) {
        stopped = true;
        break;
      }
      const __m128i signs = _mm_cvtsi64_si128(
          static_cast<long long>(first.sign | static_cast<std::uint64_t>(second.sign) << 32));
      const __m128 nearest = _mm_xor_ps(_mm_cvtpd_ps(wide), _mm_castsi128_ps(signs));
      _mm_store_ss(latitudes + read, nearest);
      _mm_store_ss(longitudes + read, _mm_shuffle_ps(nearest, nearest, 1));
      if (ends != nullptr) ends[read] = static_cast<std::uint16_t>(p + feed + 1 - base);
      ++read;
      from = feed + 1;
      if (from == 64 || read == count) break;
    }
    p += from;
  }
  cursor = p;
  return read;
}

bool WideLinesAvailable() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("bmi2");
  return available;
}

#endif

}  // namespace

#if defined(KORVEP_WIDE_LINES)

// The point lines of a text read ahead of its reader on threads of their own. The text is cut
// into segments of kSegment bytes; a thread takes the next segment not taken, reads the point
// lines that start in it as the reader would read them (any other line it passes over), and
// keeps them in the segment's slot of a ring until the reader has passed the segment. The
// reader never waits: a line not read ahead yet it reads itself, and the threads go on from
// the segment after the reader's when they find themselves behind it. A thread waits only
// while the ring is full, until the reader moves on.
class PointLinesAhead {
 public:
  // With a `descriptor` (`begin`, the file's first byte, at offset 0), the threads read the
  // bytes of a segment by offset into buffers of their own instead of through the text, and
  // only map its pages ahead of the reader, which gives them back as it passes them.
  // The threads are those `crew` was granted. With a `file`, they give back its pages that the
  // reader has passed, after each segment.
  PointLinesAhead(const char* from, const char* end, bool labelled, int descriptor,
                  const char* begin, InputFile* file, std::unique_ptr<WorkerThreads> crew)
      : slots_(new Slot[kSlots]),
        from_(from),
        end_(end),
        labelled_(labelled),
        descriptor_(descriptor),
        begin_(begin),
        file_(file) {
    if (descriptor_ >= 0) {
      for (int i = 0; i < crew->granted(); ++i) buffers_.emplace_back(new char[kBuffer]);
    }
    crew_ = std::move(crew);
    crew_->Start([this](int index) { Run(index); });
    if (file_ != nullptr && crew_->started() > 0) file_->ReleasePassedElsewhere();
  }
  ~PointLinesAhead() {
    {
      // Wakes a thread that waits for room; the crew, the last member, joins them first.
      std::lock_guard lock(roomMutex_);
      stop_.store(true, std::memory_order_relaxed);
    }
    room_.notify_all();
  }
  PointLinesAhead(const PointLinesAhead&) = delete;
  PointLinesAhead& operator=(const PointLinesAhead&) = delete;

  bool labelled() const { return labelled_; }
  int threads() const { return crew_->started(); }

  // Up to `count` of the lines read ahead from `at` (a line's start) on, into the arrays; the
  // number taken, with `at` moved past them.
  std::size_t Take(const char*& at, float* latitudes, float* longitudes, std::size_t count) {
    std::size_t taken = 0;
    while (taken < count && at >= from_) {
      const auto segment = static_cast<std::uint64_t>(at - from_) / kSegment;
      if (segment > readerSegment_) {
        // The slots of the segments before it are free from here on.
        readerSegment_ = segment;
        reader_.store(segment, std::memory_order_seq_cst);
        // The threads that wait for room asked to be woken once half the ring is free; until
        // then the reader makes no call to the system for them. It wakes one, which wakes the
        // next (a wake of each is some microseconds of the reader's time).
        if (segment >= wakeAt_.load(std::memory_order_seq_cst)) {
          {
            std::lock_guard lock(roomMutex_);
            wakeAt_.store(kNoWake, std::memory_order_relaxed);
          }
          room_.notify_one();
        }
      }
      const Slot& slot = slots_[segment % kSlots];
      if (segment < readerSegment_ || !Ready(slot, segment)) break;
      const char* const base = from_ + segment * kSegment;
      const auto offset = static_cast<std::uint16_t>(at - base);
      std::size_t line = hint_;
      if (line >= slot.lines || slot.starts[line] != offset) {
        line = static_cast<std::size_t>(
            std::lower_bound(slot.starts, slot.starts + slot.lines, offset) - slot.starts);
        if (line == slot.lines || slot.starts[line] != offset) break;
      }
      std::size_t last = line;  // of the lines that follow each other from there
      const std::size_t most = std::min(slot.lines, line + count - taken);
      while (last + 1 < most && slot.starts[last + 1] == slot.ends[last]) ++last;
      const std::size_t n = last + 1 - line;
      std::memcpy(latitudes + taken, slot.latitudes + line, n * sizeof(float));
      std::memcpy(longitudes + taken, slot.longitudes + line, n * sizeof(float));
      taken += n;
      at = base + slot.ends[last];
      hint_ = last + 1;
    }
    return taken;
  }

 private:
  static constexpr std::size_t kSegment = std::size_t{16} << 10;
  static constexpr std::size_t kPage = 4096;   // the smallest page of the systems built for
  static constexpr std::uint64_t kSlots = 64;  // a megabyte of text ahead at most
  // A thread that finds the ring full sleeps until half of it is free: woken at every free
  // slot (or every eighth of the ring), the threads slept and woke thousands of times in a
  // large text, and the reader's wakes and theirs cost more system time than the reading.
  static constexpr std::uint64_t kWakeStep = kSlots / 2;
  static constexpr std::uint64_t kNoWake = ~std::uint64_t{0};
  static constexpr std::size_t kLines = 1024;      // kept of a segment; the rest left to the reader
  static constexpr std::size_t kLinesAtOnce = 64;  // between two looks at the reader
  static constexpr std::size_t kBefore = 16;  // bytes the quick reading may look at before a line
  static constexpr std::size_t kBuffer = kBefore + kSegment + 64;
  // Some 100 us: a segment takes a thread some 20.
  static constexpr int kSpinsAtMost = 4096;

  struct Slot {
    // The segment whose lines the slot holds, once they are all there.
    std::atomic<std::uint64_t> segment{~std::uint64_t{0}};
    std::atomic<bool> busy{false};                          // a thread is writing it
    std::atomic<std::uint64_t> reading{~std::uint64_t{0}};  // the segment it writes
    std::size_t lines = 0;
    // Of each line, from the segment's start: where it starts and where the next one does.
    std::uint16_t starts[kLines];
    std::uint16_t ends[kLines];
    float latitudes[kLines];
    float longitudes[kLines];
  };

  // Whether the segment's lines are in its slot. One that a thread is reading is waited for a
  // little: the thread has some of it read, and the reader, reading it again itself, would only
  // make that work wasted (where the reader draws nothing, the threads are seldom ahead).
  static bool Ready(const Slot& slot, std::uint64_t segment) {
    if (slot.segment.load(std::memory_order_acquire) == segment) return true;
    for (int spin = 0;
         spin < kSpinsAtMost && slot.reading.load(std::memory_order_relaxed) == segment; ++spin) {
      _mm_pause();
      if (slot.segment.load(std::memory_order_acquire) == segment) return true;
    }
    return false;
  }

  // The start of the line after the one that holds `at`, if it starts before `stop`.
  static const char* LineAfter(const char* at, const char* stop) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(stop - at));
    return feed != nullptr ? static_cast<const char*>(feed) + 1 : nullptr;
  }

  // Maps the pages of the text's bytes the reader is about to pass (it reads a feature's
  // header and finds its lines' ends there), so that it does not stop at each of them for the
  // system to map it: the pages are in memory once the thread has read them by offset. Ahead of
  // the reader by the ring at most, they are given back as it passes them.
  static void TouchPages(const char* at, std::size_t length) {
    for (std::size_t page = 0; page < length; page += kPage) {
      (void)*static_cast<const volatile char*>(at + page);
    }
  }

  // Whether the reader has gone on past the segment: its lines are no longer wanted.
  bool Passed(std::uint64_t segment) const {
    return reader_.load(std::memory_order_relaxed) > segment;
  }

  // Reads the segment's lines a few at a time, and stops as soon as the reader has passed it.
  // `buffer`, of kBuffer bytes, is the thread's own where the file is read by offset.
  void Read(std::uint64_t segment, Slot& slot, char* buffer) {
    slot.lines = 0;
    if (Passed(segment)) return;
    const std::size_t offset = segment * kSegment;
    const std::size_t length = std::min(kSegment, static_cast<std::size_t>(end_ - from_) - offset);
    // The lines that start in the segment; the reading may go on into the next one. The bytes
    // from kBefore before the segment (the text has as many before its reading began) to `stop`.
    const std::size_t stopAt = static_cast<std::size_t>(end_ - from_) - (offset + length) > 64
                                   ? offset + length + 64
                                   : offset + length;
    const char* low = from_ + offset - kBefore;
    if (buffer != nullptr) {
      const auto bytes = static_cast<std::size_t>(stopAt + kBefore - offset);
      const ::ssize_t got = ::pread(descriptor_, buffer, bytes, low - begin_);
      if (got < 0 || static_cast<std::size_t>(got) != bytes) return;  // left to the reader
      low = buffer;
      if (!Passed(segment)) TouchPages(from_ + offset, length);
    }
    const char* const base = low + kBefore;
    const char* const until = base + length;
    const char* const stop = base + (stopAt - offset);
    const char* at = segment == 0 ? base : LineAfter(base - 1, stop);
    std::size_t lines = 0;
    while (at != nullptr && at < until && lines < kLines && !Passed(segment)) {
      const char* cursor = at;
      const std::size_t most = std::min(kLinesAtOnce, kLines - lines);
      const std::size_t read =
          labelled_
              ? ReadPointLinesWide<true>(cursor, stop, slot.latitudes + lines,
                                         slot.longitudes + lines, most, slot.ends + lines, base)
              : ReadPointLinesWide<false>(cursor, stop, slot.latitudes + lines,
                                          slot.longitudes + lines, most, slot.ends + lines, base);
      if (read == 0) {
        at = LineAfter(at, stop);  // a line of another kind, for the reader
        continue;
      }
      slot.starts[lines] = static_cast<std::uint16_t>(at - base);
      for (std::size_t i = 1; i < read; ++i) slot.starts[lines + i] = slot.ends[lines + i - 1];
      lines += read;
      at = cursor;
    }
    slot.lines = lines;
  }

  void Run(int index) {
    char* const buffer =
        buffers_.empty() ? nullptr : buffers_[static_cast<std::size_t>(index)].get();
    while (!stop_.load(std::memory_order_relaxed)) {
      const std::uint64_t reader = reader_.load(std::memory_order_acquire);
      std::uint64_t next = next_.load(std::memory_order_relaxed);
      // Behind the reader, the segment after its own.
      const std::uint64_t segment = next < reader ? reader + 1 : next;
      if (segment >= reader + kSlots) {
        // The ring is full: until half of it is free (or the reading stops). The wish is made
        // before the reader is looked at again, so that a reader past it already is seen, and
        // made again after each wake, which may have been for an earlier wish.
        const std::uint64_t room = segment + kWakeStep - kSlots;
        std::unique_lock lock(roomMutex_);
        bool slept = false;
        while (reader_.load(std::memory_order_seq_cst) < room &&
               !stop_.load(std::memory_order_relaxed)) {
          if (room < wakeAt_.load(std::memory_order_relaxed)) {
            wakeAt_.store(room, std::memory_order_seq_cst);
            continue;
          }
          ++sleeping_;
          room_.wait(lock);
          --sleeping_;
          slept = true;
        }
        // Woken with room: the next one, whose wish the reader met too.
        if (slept && sleeping_ > 0) room_.notify_one();
        continue;
      }
      if (!next_.compare_exchange_weak(next, segment + 1, std::memory_order_relaxed)) continue;
      if (segment * kSegment >= static_cast<std::size_t>(end_ - from_)) return;
      Slot& slot = slots_[segment % kSlots];
      // A thread slow to write a segment the reader has passed may hold the slot still; it
      // stops soon, the segment being passed.
      while (slot.busy.exchange(true, std::memory_order_acquire)) {
        slot.busy.wait(true, std::memory_order_relaxed);
      }
      slot.reading.store(segment, std::memory_order_relaxed);
      Read(segment, slot, buffer);
      slot.segment.store(segment, std::memory_order_release);
      slot.busy.store(false, std::memory_order_release);
      slot.busy.notify_all();
      if (file_ != nullptr) file_->ReleasePassed();
    }
  }

  std::unique_ptr<Slot[]> slots_;
  // Each on a cache line of its own: one is written by the reader, the other by the threads.
  alignas(64) std::atomic<std::uint64_t> reader_{0};  // the reader's segment
  alignas(64) std::atomic<std::uint64_t> next_{0};    // the next segment to be taken
  alignas(64) std::atomic<bool> stop_{false};
  // The reader's segment at which a thread waiting for room wants to be woken; set and reset
  // under roomMutex_.
  alignas(64) std::atomic<std::uint64_t> wakeAt_{kNoWake};
  std::mutex roomMutex_;
  std::condition_variable room_;
  int sleeping_ = 0;                 // threads waiting for room, under roomMutex_
  std::uint64_t readerSegment_ = 0;  // the reader's own
  std::size_t hint_ = 0;             // where in its slot the reader's next line may be
  const char* const from_;
  const char* const end_;
  const bool labelled_;
  const int descriptor_;
  const char* const begin_;
  InputFile* const file_;
  std::vector<std::unique_ptr<char[]>> buffers_;  // one a thread, where the file is read
  std::unique_ptr<WorkerThreads> crew_;           // last: joined before the rest goes
};

#else

class PointLinesAhead {
 public:
  bool labelled() const { return false; }
};

#endif

PointLines::PointLines(TextLines& text, FreeFormatReader& reader, InputFile* file)
    : text_(text), reader_(reader), file_(file) {}

PointLines::~PointLines() = default;

std::size_t PointLines::ReadMany(bool labelled, float* latitudes, float* longitudes,
                                 std::size_t count) {
#if defined(KORVEP_WIDE_LINES)
  if (reader_.holdsLine() || !WideLinesAvailable()) return 0;
  const std::string_view rest = text_.rest();
  if (rest.size() < 64 || rest.data() - text_.begin() < 16) return 0;
  const char* cursor = rest.data();
  const char* const end = rest.data() + rest.size();
  std::size_t read = 0;
  if (ahead_ != nullptr && ahead_->labelled() == labelled) {
    read = ahead_->Take(cursor, latitudes, longitudes, count);
    linesReadAhead_ += read;
  }
  if (read < count) {
    read += labelled ? ReadPointLinesWide<true>(cursor, end, latitudes + read, longitudes + read,
                                                count - read)
                     : ReadPointLinesWide<false>(cursor, end, latitudes + read, longitudes + read,
                                                 count - read);
  }
  text_.Take(static_cast<std::size_t>(cursor - rest.data()));
  reader_.CountLines(static_cast<long long>(read));
  return read;
#else
  (void)labelled, (void)latitudes, (void)longitudes, (void)count;
  return 0;
#endif
}

bool PointLines::ReadAhead(bool labelled) {
#if defined(KORVEP_WIDE_LINES)
  if (ahead_ != nullptr || !WideLinesAvailable()) return true;
  const std::string_view rest = text_.rest();
  // The quick reading looks at the bytes before a line: not at the text's very start.
  if (rest.data() - text_.begin() < 16) return false;
  if (rest.size() < kAheadAtLeast) return true;
  try {
    // On one processor a thread would only take turns with the reader for the same work.
    auto crew = std::make_unique<WorkerThreads>(kThreadsAhead);
    if (crew->granted() == 0) return true;
    ahead_ = std::make_unique<PointLinesAhead>(rest.data(), rest.data() + rest.size(), labelled,
                                               text_.descriptor(), text_.begin(), file_,
                                               std::move(crew));
    if (ahead_->threads() == 0) ahead_.reset();
  } catch (const std::bad_alloc&) {
    // No room for the lines ahead: the reader reads every line itself.
    ahead_.reset();
  }
  return true;
#else
  (void)labelled, (void)file_;
  return true;
#endif
}

bool PointLinesReadManyAtOnce() {
#if defined(KORVEP_WIDE_LINES)
  return WideLinesAvailable();
#else
  return false;
#endif
}

}  // namespace korvep
