#pragma once

#include <cstdint>

// What a test run needs of the machine, behind small interfaces so tests
// can make the tick counter wrap or fix the letter that is drawn.

// The system's millisecond tick count as an unsigned 32-bit number; it
// wraps after about 49.7 days.
class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual uint32_t TickCount() = 0;
};

// Draws one capital letter A..Z, each with equal chance.
class LetterSource {
 public:
  virtual ~LetterSource() = default;
  virtual char DrawLetter() = 0;
};

class SystemTickSource final : public TickSource {
 public:
  uint32_t TickCount() override;
};

// Re-seeds from the high-resolution counter before every draw.
class SystemLetterSource final : public LetterSource {
 public:
  char DrawLetter() override;
};

// Milliseconds from start to now modulo 2^32, so a wrap of the counter
// between the two readings still gives the true small difference.
inline uint32_t ElapsedTicks(uint32_t start, uint32_t now) { return now - start; }
