/*
 * Replaces the program's operator new and delete with malloc and free, noting the largest size
 * asked for. The array and nothrow forms of new pass through the plain one, so the size is noted
 * in one place.
 */
#include "tests/app/largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> largest{0};

}  // namespace

void reset_largest_allocation() { largest = 0; }

std::size_t largest_allocation() { return largest; }

void* operator new(std::size_t size) {
  std::size_t seen = largest.load();
  // A failed exchange reloads seen, so a smaller size never overwrites a larger one stored
  // meanwhile by another thread: 100 against a fresh 200 ends the loop.
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
  // malloc(0) may return null, which would be taken for a failure here, so a zero size asks for
  // one byte.
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

// Every form is replaced, so that no block made by one allocator is given
// back to another (the sanitizer's own forms stay in use otherwise).
void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

void operator delete[](void* block) noexcept { std::free(block); }

void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
