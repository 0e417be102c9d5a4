// What a run does when the memory it asks for cannot be had: the step that
// asked fails there, after one message, instead of the run ending on a
// signal. Each step of the build runs under guard_memory once; the
// procedures inside it need no checks of their own for allocations that
// throw.
#pragma once

#include <new>
#include <optional>
#include <stdexcept>

#include "common/console.h"

// Prints "\nMemory allocation not performed!\n". It reaches the console
// also when the console's own text can grow no further, and ends any hold.
void report_no_memory(Console& console);

// Runs step() and gives its result, or nothing after report_no_memory when
// an allocation in it failed; the step's locals are freed by then.
template <typename Step>
auto guard_memory(Console& console, Step&& step) -> std::optional<decltype(step())> {
  try {
    return step();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // A size beyond what a container can hold is memory that cannot be had.
  }
  report_no_memory(console);
  return std::nullopt;
}
