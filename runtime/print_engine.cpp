/*
 * Walks a format text with a small state machine and writes to a sink until the text ends or the
 * sink is full. Engine::run passes the current unit to the step for the current state; the steps
 * gather width, fill and precision in one Conversion, and at a letter convert takes the matching
 * argument and prints it. Arguments are consumed strictly in format order, including those for
 * '*'. A step that meets a unit belonging to another state switches state without advancing, so
 * the next step reads the same unit.
 */
#include "runtime/print_engine.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "runtime/print_conversions.h"
#include "runtime/print_sink.h"

namespace {

using v3print::Numeric;
using v3print::Sink;

// Widths saturate here, from digits and from '*' alike, so padding stays bounded.
constexpr std::uint64_t kMaxWidth = 65535;
// Written precisions stop here instead of overflowing the 32-bit field.
constexpr std::int64_t kMaxPrecision = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kDefaultPrecision = 6;

bool isDigit(std::uint32_t unit) { return unit >= '0' && unit <= '9'; }

// The range test must come before the cast: the 16-bit unit 0x0163 would otherwise shrink to 0x63
// and pass for 'c'.
bool isConversionLetter(std::uint32_t unit) {
  constexpr std::string_view kLetters = "csbuvwijkXYZfFp";
  return unit < 128 && kLetters.find(static_cast<char>(unit)) != std::string_view::npos;
}

// Reads the format one byte or one 16-bit unit at a time.
class FormatReader {
 public:
  FormatReader(const void* format, bool wide) : format_(format), wide_(wide) {}

  // Bytes are read as unsigned, so values above 127 stay positive and compare correctly.
  std::uint32_t current() const {
    if (wide_) return static_cast<const char16_t*>(format_)[position_];
    return static_cast<const unsigned char*>(format_)[position_];
  }
  void advance() { ++position_; }

 private:
  const void* format_;
  bool wide_;
  std::size_t position_ = 0;
};

// Owns a copy of the caller's list, so the conversions can take arguments in turn.
class Arguments {
 public:
  explicit Arguments(va_list arguments) { va_copy(list_, arguments); }
  ~Arguments() { va_end(list_); }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  std::int32_t s32() { return va_arg(list_, std::int32_t); }
  std::uint32_t u32() { return va_arg(list_, std::uint32_t); }
  std::int64_t s64() { return va_arg(list_, std::int64_t); }
  std::uint64_t u64() { return va_arg(list_, std::uint64_t); }
  v3U128 u128() { return va_arg(list_, v3U128); }
  v3S128 s128() { return va_arg(list_, v3S128); }
  // Serves float arguments too, since they are promoted to double when passed through "...".
  double real() { return va_arg(list_, double); }
  const void* pointer() { return va_arg(list_, const void*); }

 private:
  va_list list_;
};

// The given flags are separate from the values because a bare '.' sets the precision to 0 without
// marking it as given; s and b then print nothing.
struct Conversion {
  std::uint32_t width = 0;
  bool widthGiven = false;
  bool leftJustify = false;
  bool zeroFill = false;
  std::int32_t precision = kDefaultPrecision;
  bool precisionGiven = false;
};

class Engine {
 public:
  Engine(Sink& sink, FormatReader& format, Arguments& arguments, bool wide)
      : sink_(sink), format_(format), arguments_(arguments), wide_(wide) {}

  void run();

 private:
  // opened is the hub after a '%'. The two digit states fall back to it at the first unit they do
  // not handle, and it returns to plain after a letter, a second '%' or an unknown character.
  enum class State { plain, opened, widthDigits, precisionDigits };

  void stepPlain(std::uint32_t unit);
  void stepOpened(std::uint32_t unit);
  void stepWidthDigit(std::uint32_t unit);
  void stepPrecisionDigit(std::uint32_t unit);
  void takeWidth(std::int32_t width);
  void convert(char letter);
  Numeric number(char letter);
  void emitText(const void* text);
  void emitBytes(const void* bytes);
  void emitNumeric(const Numeric& numeric);
  bool emitRepeated(char character, std::uint32_t count);

  // These three belong to the caller and must outlive the engine.
  Sink& sink_;
  FormatReader& format_;
  Arguments& arguments_;
  bool wide_;
  State state_ = State::plain;
  Conversion conversion_;
};

// The maximum is checked before every step, so a full sink ends the run at once.
void Engine::run() {
  while (!sink_.full()) {
    const std::uint32_t unit = format_.current();
    // A text that ends inside a conversion prints nothing for it and takes no further argument.
    if (unit == 0) return;
    switch (state_) {
      case State::plain: stepPlain(unit); break;
      case State::opened: stepOpened(unit); break;
      case State::widthDigits: stepWidthDigit(unit); break;
      case State::precisionDigits: stepPrecisionDigit(unit); break;
    }
  }
}

void Engine::stepPlain(std::uint32_t unit) {
  if (unit == '%') {
    state_ = State::opened;
  } else {
    sink_.put(unit);
  }
  format_.advance();
}

// An unknown character is dropped without an argument; what was gathered so
// far stays in force for the next conversion.
void Engine::stepOpened(std::uint32_t unit) {
  switch (unit) {
    case '%':
      sink_.put('%');
      state_ = State::plain;
      break;
    // Only a 0 met here is the fill flag. In %10i the 1 leads to widthDigits first, so the 0 after
    // it is an ordinary digit of the width.
    case '0':
      conversion_.zeroFill = true;
      conversion_.widthGiven = true;
      state_ = State::widthDigits;
      break;
    case '-':
      conversion_.leftJustify = true;
      conversion_.widthGiven = true;
      state_ = State::widthDigits;
      break;
    case '*':
      // The state stays opened, so a precision or the letter can follow directly.
      takeWidth(arguments_.s32());
      break;
    case '.':
      conversion_.precision = 0;
      state_ = State::precisionDigits;
      break;
    default:
      if (isDigit(unit)) {
        conversion_.widthGiven = true;
        state_ = State::widthDigits;
        // Leaves the digit unread, because stepWidthDigit has to count it as the first of the
        // width.
        return;
      }
      if (isConversionLetter(unit)) {
        convert(static_cast<char>(unit));
        // Width, fill and precision apply to one conversion; without this reset they would carry
        // over to the next.
        conversion_ = Conversion{};
      }
      state_ = State::plain;
      break;
  }
  format_.advance();
}

// For %12i the width goes from 0 to 1 to 12. A long run such as 99999 stops at 65535, and since
// the sum is formed in 64 bits, further digits cannot overflow it.
void Engine::stepWidthDigit(std::uint32_t unit) {
  if (!isDigit(unit)) {
    state_ = State::opened;
    return;
  }
  const std::uint64_t width = std::uint64_t{conversion_.width} * 10 + (unit - '0');
  conversion_.width = static_cast<std::uint32_t>(std::min(width, kMaxWidth));
  format_.advance();
}

void Engine::stepPrecisionDigit(std::uint32_t unit) {
  if (unit == '*') {
    // A negative value is stored as it is, and each conversion reads it in its own way: no limit
    // for s, nothing printed for b, 6 digits for f and F.
    conversion_.precision = arguments_.s32();
    conversion_.precisionGiven = true;
    state_ = State::opened;
    format_.advance();
    return;
  }
  if (!isDigit(unit)) {
    state_ = State::opened;
    return;
  }
  // Formed in 64 bits, because 2147483647 times 10 no longer fits in 32.
  const std::int64_t precision = std::int64_t{conversion_.precision} * 10 + (unit - '0');
  conversion_.precision = static_cast<std::int32_t>(std::min(precision, kMaxPrecision));
  conversion_.precisionGiven = true;
  format_.advance();
}

// A width of 0 or below gives no width, as if none had been written.
void Engine::takeWidth(std::int32_t width) {
  // Unlike the standard printf, a negative '*' does not switch to left alignment.
  if (width <= 0) {
    conversion_.width = 0;
    return;
  }
  conversion_.width = static_cast<std::uint32_t>(std::min(static_cast<std::uint64_t>(width), kMaxWidth));
  conversion_.widthGiven = true;
}

// Width matters only to the numeric conversions; c, s and b print without padding.
void Engine::convert(char letter) {
  switch (letter) {
    case 'c': {
      const std::uint32_t character = arguments_.u32();
      sink_.put(wide_ ? character & 0xFFFF : character & 0xFF);
      return;
    }
    case 's': emitText(arguments_.pointer()); return;
    case 'b': emitBytes(arguments_.pointer()); return;
    default: emitNumeric(number(letter)); return;
  }
}

// The letter alone decides the type read from the list, so passing a different type is undefined
// behaviour and can also upset the arguments after it.
Numeric Engine::number(char letter) {
  const Conversion& c = conversion_;
  switch (letter) {
    case 'u': return v3print::unsignedNumber(arguments_.u32(), 10);
    case 'v': return v3print::unsignedNumber(arguments_.u64(), 10);
    case 'w': return v3print::unsignedNumber(arguments_.u128(), 10);
    case 'i': return v3print::signedNumber(arguments_.s32());
    case 'j': return v3print::signedNumber(arguments_.s64());
    case 'k': return v3print::signedNumber(arguments_.s128());
    case 'X': return v3print::unsignedNumber(arguments_.u32(), 16);
    case 'Y': return v3print::unsignedNumber(arguments_.u64(), 16);
    case 'Z': return v3print::unsignedNumber(arguments_.u128(), 16);
    case 'f': return v3print::fixedForm(arguments_.real(), c.precision, c.precisionGiven);
    case 'F': return v3print::exponentForm(arguments_.real(), c.precision, c.precisionGiven);
    // Only 'p' gets here, as stepOpened admits just the letters in isConversionLetter. A letter
    // added there needs its own case in convert or here.
    default:  // 'p'
      return v3print::pointerNumber(reinterpret_cast<std::uintptr_t>(arguments_.pointer()));
  }
}

// The precision is compared unsigned: a negative one from '*' means no limit.
void Engine::emitText(const void* text) {
  // The pointer has already been taken from the list, so later conversions still get their own
  // arguments.
  if (!conversion_.precisionGiven || text == nullptr) return;
  const auto limit = static_cast<std::uint32_t>(conversion_.precision);
  const auto* narrow = static_cast<const unsigned char*>(text);
  const auto* wide = static_cast<const char16_t*>(text);
  // At most limit units are read, so a text with no NUL is fine if the precision covers its
  // length.
  for (std::uint32_t i = 0; i < limit; ++i) {
    const std::uint32_t unit = wide_ ? std::uint32_t{wide[i]} : std::uint32_t{narrow[i]};
    if (unit == 0 || !sink_.put(unit)) return;
  }
}

// A negative count from '*' would read without end; it prints nothing.
void Engine::emitBytes(const void* bytes) {
  if (!conversion_.precisionGiven || bytes == nullptr || conversion_.precision < 0) return;
  const auto* data = static_cast<const unsigned char*>(bytes);
  for (std::int32_t i = 0; i < conversion_.precision; ++i) {
    if (!sink_.putByte(data[i])) return;
  }
}

// Zero padding goes before the sign: -42 with %05i gives 00-42.
void Engine::emitNumeric(const Numeric& numeric) {
  const Conversion& c = conversion_;
  std::uint32_t width = c.width;
  // The sign uses one column. For -42 with %05i the width drops from 5 to 4, the digits take 2,
  // and 2 zeros remain as padding.
  if (numeric.negative && c.widthGiven && width >= 1) --width;
  const std::string_view text = numeric.text.text();
  const auto length = static_cast<std::uint32_t>(text.size());
  const std::uint32_t padding = c.widthGiven && width > length ? width - length : 0;
  if (!c.leftJustify && !emitRepeated(c.zeroFill ? '0' : ' ', padding)) return;
  if (numeric.negative && !sink_.put('-')) return;
  for (const char character : text) {
    if (!sink_.put(static_cast<unsigned char>(character))) return;
  }
  // Left alignment fills with spaces even if 0 was given, since zeros after the digits would
  // change the number: 42 with %0-5i gives 42 and three spaces.
  if (c.leftJustify) emitRepeated(' ', padding);
}

// False means the sink refused a character, and the caller then gives up on the rest of the
// number.
bool Engine::emitRepeated(char character, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!sink_.put(static_cast<unsigned char>(character))) return false;
  }
  return true;
}

}  // namespace

// Here width is the character size, not a field width. The caller's list is copied by Arguments,
// so the caller must still end its own.
std::uint64_t v3PrintEngine(v3File* file, void* buffer, std::uint32_t width, std::uint64_t maximum,
                            const void* format, va_list arguments) {
  if (format == nullptr || maximum == 0) return 0;
  const bool wide = width != 1;
  Sink sink(file, buffer, wide, maximum);
  FormatReader reader(format, wide);
  Arguments list(arguments);
  Engine(sink, reader, list, wide).run();
  return sink.count();
}
