// orvant's allocator: mimalloc, on large pages where the system gives them.
//
// mimalloc's own operator new aborts the process when memory runs out, since it is
// C. Every form of new is replaced here, in the program itself, so every library
// resolves to these: out of memory they call the new handler, and without one throw
// std::bad_alloc, which the commands report as out of memory (the nothrow forms
// answer null). delete stays mimalloc's.
#include <mimalloc.h>

#include <cstddef>
#include <new>

namespace {

void* allocate(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  while (true) {
    void* p = alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? mi_malloc_aligned(size, alignment) : mi_malloc(size);
    if (p != nullptr) return p;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// The nothrow forms: the same, with null where the others throw.
void* allocate_or_null(std::size_t size, std::size_t alignment) noexcept {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Large pages for everything the process allocates: a model's objects then cost a
// page fault per 2 MiB rather than per 4 KiB. On ELF systems the option is set from
// the executable's pre-initialisers, which run before any library's constructor, so
// mimalloc's first segment, taken while those constructors run, is on large pages
// too; a static initialiser would set it only once that segment is in use.
void use_large_pages(int /*argc*/, char** /*argv*/, char** /*envp*/) { mi_option_enable(mi_option_large_os_pages); }
#if defined(__ELF__)
[[gnu::used, gnu::section(".preinit_array")]] void (*const LARGE_PAGES)(int, char**, char**) = use_large_pages;
#else
const bool LARGE_PAGES = (use_large_pages(0, nullptr, nullptr), true);
#endif

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(alignment));
}
