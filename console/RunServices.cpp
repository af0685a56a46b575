/*
 * System versions of the tick and letter sources: a steady-clock millisecond count cut to 32 bits,
 * and a letter drawn uniformly from A to Z.
 */
#include "console/RunServices.h"

#include <chrono>
#include <random>
#include <string_view>

uint32_t SystemTickSource::TickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // The cast keeps the low 32 bits, the wrap that ElapsedTicks allows for.
  return static_cast<uint32_t>(ms.count());
}

char SystemLetterSource::DrawLetter() {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const auto counter = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // Folds the counter's high half into its low half before it becomes the seed.
  std::mt19937 generator(static_cast<std::mt19937::result_type>(counter ^ (counter >> 32)));
  std::uniform_int_distribution<size_t> position(0, kLetters.size() - 1);
  return kLetters[position(generator)];
}
