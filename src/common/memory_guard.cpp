/*
 * Reports failed allocations through the console write that tolerates exhausted memory.
 */
#include "common/memory_guard.h"

void report_no_memory(Console& console) {
  console.write_even_if_short("\nMemory allocation not performed!\n");
}
