/*
 * Replaces the global operator new and delete with versions on malloc and free that can make one
 * chosen allocation fail. FailAllocation sets the target and arms, the code under test allocates,
 * and StopFailing disarms and tells whether the target was reached.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> Armed{false};
std::atomic<long> Made{0};
std::atomic<long> FailAt{0};
std::atomic<bool> Failed{false};

void* Allocate(std::size_t size, bool nothrow) {
  // While disarmed the counter stands still. The test for equality fails the k-th allocation
  // alone; later ones succeed again.
  if (Armed.load() && ++Made == FailAt.load()) {
    Failed = true;
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  // malloc may return null for size 0, which would pass for a failure, so one byte is asked for.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  if (nothrow) return nullptr;
  throw std::bad_alloc();
}

}  // namespace

void FailAllocation(long k) {
  Made = 0;
  FailAt = k;
  Failed = false;
  // Arming comes last, so no allocation is counted against an old target.
  Armed = true;
}

bool StopFailing() {
  Armed = false;
  return Failed.load();
}

long AllocationsMade() { return Made.load(); }

// Every form of operator new and delete the plug-ins can reach, on malloc and free.
void* operator new(std::size_t size) { return Allocate(size, false); }
void* operator new[](std::size_t size) { return Allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, true);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
