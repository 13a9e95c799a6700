// The memory queries on Windows. Both calls are looked up in kernel32 when asked,
// so a system without them answers no value instead of failing to start: a figure
// in a log is worth having, never worth a failed run.
#include "core/resources.hpp"

#if defined(_WIN32)

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>

namespace quembra::core {

namespace {

// The records the two calls fill, field for field; the sizes are pointer wide
// where the system's are (SIZE_T), so one source serves 32- and 64-bit builds.
struct ProcessMemoryCounters {
  std::uint32_t cb;
  std::uint32_t PageFaultCount;
  std::uintptr_t PeakWorkingSetSize;
  std::uintptr_t WorkingSetSize;
  std::uintptr_t QuotaPeakPagedPoolUsage;
  std::uintptr_t QuotaPagedPoolUsage;
  std::uintptr_t QuotaPeakNonPagedPoolUsage;
  std::uintptr_t QuotaNonPagedPoolUsage;
  std::uintptr_t PagefileUsage;
  std::uintptr_t PeakPagefileUsage;
};
static_assert(sizeof(ProcessMemoryCounters) == sizeof(PROCESS_MEMORY_COUNTERS),
              "the counters record is the system's PROCESS_MEMORY_COUNTERS");

struct MemoryStatus {
  std::uint32_t dwLength;
  std::uint32_t dwMemoryLoad;
  std::uint64_t ullTotalPhys;
  std::uint64_t ullAvailPhys;
  std::uint64_t ullTotalPageFile;
  std::uint64_t ullAvailPageFile;
  std::uint64_t ullTotalVirtual;
  std::uint64_t ullAvailVirtual;
  std::uint64_t ullAvailExtendedVirtual;
};
static_assert(sizeof(MemoryStatus) == sizeof(MEMORYSTATUSEX), "the status record is the system's MEMORYSTATUSEX");

using GetProcessMemoryInfoCall = BOOL(WINAPI*)(HANDLE, ProcessMemoryCounters*, DWORD);
using GlobalMemoryStatusExCall = BOOL(WINAPI*)(MemoryStatus*);

// A kernel32 function by name, or nullptr where this system lacks it.
template <class Call>
Call kernel32_call(const char* name) noexcept {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

}  // namespace

std::optional<std::uint64_t> peak_memory_bytes() noexcept {
  const auto call = kernel32_call<GetProcessMemoryInfoCall>("K32GetProcessMemoryInfo");
  if (call == nullptr) return std::nullopt;
  ProcessMemoryCounters counters{};
  counters.cb = sizeof counters;
  if (call(GetCurrentProcess(), &counters, sizeof counters) == 0) return std::nullopt;
  return static_cast<std::uint64_t>(counters.PeakWorkingSetSize);
}

std::optional<std::uint64_t> physical_memory_bytes() noexcept {
  const auto call = kernel32_call<GlobalMemoryStatusExCall>("GlobalMemoryStatusEx");
  if (call == nullptr) return std::nullopt;
  MemoryStatus status{};
  status.dwLength = sizeof status;
  if (call(&status) == 0) return std::nullopt;
  return status.ullTotalPhys;
}

}  // namespace quembra::core

#endif
