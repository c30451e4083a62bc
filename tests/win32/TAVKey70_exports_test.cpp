// The export conventions as a host program meets them: names, calling convention, -1/0
// results, per-function and per-thread result buffers, the state before any configuration
// file is set, and loading the library more than once in one process.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cipher/unitPwd.h"
#include "dllTestSupport.h"

namespace {

using tavtest::Dll;

// Calls fn with the given 32-bit arguments pushed right to left and reports how many bytes
// of arguments the callee left on the stack: 0 for stdcall, 4 per argument for cdecl.
__attribute__((noinline)) std::uintptr_t CallMeasuringStack(void* fn, const std::uintptr_t* args,
                                                            int count, int* leftOnStack) {
  std::uintptr_t result;
  int left;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "movl %[n], %%ecx\n\t"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%[args],%%ecx,4)\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "call *%[fn]\n\t"
      "movl %%esi, %%edx\n\t"
      "subl %%esp, %%edx\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result), "=&d"(left)
      : [fn] "D"(fn), [args] "b"(args), [n] "m"(count)
      : "ecx", "esi", "memory", "cc");
  *leftOnStack = left;
  return result;
}

extern "C" __attribute__((cdecl, noinline)) int CdeclProbe(int a, int b) { return a + b; }
extern "C" __attribute__((stdcall, noinline)) int StdcallProbe(int a, int b) { return a - b; }

TEST(StackProbe, TellsTheConventionsApart) {
  const std::uintptr_t args[] = {7, 5};
  int left = -1;
  EXPECT_EQ(CallMeasuringStack(reinterpret_cast<void*>(&CdeclProbe), args, 2, &left), 12u);
  EXPECT_EQ(left, 8) << "a cdecl function leaves its arguments to the caller";
  EXPECT_EQ(CallMeasuringStack(reinterpret_cast<void*>(&StdcallProbe), args, 2, &left), 2u);
  EXPECT_EQ(left, 0);
}

// The names in the library's export table, read from the loaded image.
std::set<std::string> ExportNames(HMODULE module) {
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  std::set<std::string> result;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    result.insert(reinterpret_cast<const char*>(base + names[i]));
  return result;
}

TEST(Exports, ExactlyTheEightPlainNames) {
  Dll dll;
  const std::set<std::string> expected = {"ComparePwd", "DecryptPwd", "EncryptPwd", "InitConfigFile",
                                          "ReadDB", "ReadDriver", "ShowConfigProperties",
                                          "ShowDriverProperties"};
  EXPECT_EQ(ExportNames(dll.module()), expected);
}

TEST(Exports, EveryExportIsStdcall) {
  Dll dll;
  char buf[6][64] = {};
  struct Case { const char* name; std::vector<std::uintptr_t> args; };
  const std::vector<Case> cases = {
      {"InitConfigFile", {reinterpret_cast<std::uintptr_t>("")}},
      {"ReadDB", {1, reinterpret_cast<std::uintptr_t>(buf[0]), reinterpret_cast<std::uintptr_t>(buf[1]),
                  reinterpret_cast<std::uintptr_t>(buf[2]), reinterpret_cast<std::uintptr_t>(buf[3]),
                  reinterpret_cast<std::uintptr_t>(buf[4])}},
      {"ReadDriver", {1, reinterpret_cast<std::uintptr_t>(buf[5])}},
      {"ShowConfigProperties", {0}},
      {"ShowDriverProperties", {0}},
      {"EncryptPwd", {reinterpret_cast<std::uintptr_t>("abc")}},
      {"DecryptPwd", {reinterpret_cast<std::uintptr_t>("abc")}},
      {"ComparePwd", {reinterpret_cast<std::uintptr_t>("a"), reinterpret_cast<std::uintptr_t>("b")}},
  };
  for (const auto& c : cases) {
    void* fn = dll.Raw(c.name);
    ASSERT_NE(fn, nullptr) << c.name;
    int left = -1;
    CallMeasuringStack(fn, c.args.data(), static_cast<int>(c.args.size()), &left);
    EXPECT_EQ(left, 0) << c.name << " must remove its own arguments (stdcall)";
  }
}

TEST(Exports, BooleanResultsAreMinusOneOrZero) {
  Dll dll;
  auto compare = dll.ComparePwd();
  auto encrypt = dll.EncryptPwd();
  const std::string stored = encrypt("pw");
  EXPECT_EQ(compare("pw", stored.c_str()), -1);
  EXPECT_EQ(compare("px", stored.c_str()), 0);
  EXPECT_EQ(compare("", ""), -1);
  EXPECT_EQ(dll.InitConfigFile()(""), 0);
}

TEST(ResultBuffers, OnePerFunctionReplacedByTheNextCallOfThatFunctionOnly) {
  Dll dll;
  auto encrypt = dll.EncryptPwd();
  auto decrypt = dll.DecryptPwd();
  auto compare = dll.ComparePwd();
  char guard[6][40];
  std::memset(guard, 'G', sizeof guard);

  const char* e1 = encrypt("first");
  const std::string e1Copy = e1;
  EXPECT_EQ(e1Copy.size(), 32u);
  const char* d1 = decrypt(e1Copy.c_str());
  EXPECT_STREQ(d1, "first");
  EXPECT_NE(static_cast<const void*>(e1), static_cast<const void*>(d1));

  compare("x", e1Copy.c_str());
  dll.ReadDB()(1, guard[0], guard[1], guard[2], guard[3], guard[4]);
  dll.ShowConfigProperties()(nullptr);
  EXPECT_EQ(std::string(e1), e1Copy) << "other calls leave an EncryptPwd result intact";
  EXPECT_STREQ(d1, "first") << "other calls leave a DecryptPwd result intact";

  decrypt(encrypt("second"));
  EXPECT_EQ(encrypt("third"), e1) << "the same buffer serves every call on this thread";
  EXPECT_STREQ(decrypt(e1), "third");
  EXPECT_STREQ(d1, "third");
}

TEST(ResultBuffers, EachThreadHasItsOwn) {
  Dll dll;
  auto encrypt = dll.EncryptPwd();
  auto decrypt = dll.DecryptPwd();
  const char* mine = decrypt(encrypt("main"));
  const char* theirs = nullptr;
  std::string theirText;
  std::thread([&] {
    theirs = decrypt(encrypt("other thread"));
    theirText = theirs;
  }).join();
  EXPECT_STREQ(mine, "main");
  EXPECT_EQ(theirText, "other thread");
  EXPECT_NE(static_cast<const void*>(mine), static_cast<const void*>(theirs));
}

// A thread that takes over the buffer of an ended thread finds it zero past its own text, to
// the last byte, however long the text was that the first thread left in it.
TEST(ResultBuffers, AnEndedThreadsBufferGoesToTheNextThreadZeroPastTheText) {
  Dll dll;
  auto decrypt = dll.DecryptPwd();
  const std::string longText(8000, tav::PwdKey == 'G' ? 'H' : 'G');  // byte-wise: 8000 bytes back
  const char* first = nullptr;
  std::size_t firstLength = 0;
  std::thread([&] {
    first = decrypt(longText.c_str());
    firstLength = std::strlen(first);
  }).join();
  ASSERT_EQ(firstLength, longText.size());
  const char* second = nullptr;
  std::size_t nonZero = 0;
  std::thread([&] {
    second = decrypt("ab");
    for (std::size_t i = std::strlen(second); i < tav::kPwdBufferSize; ++i) nonZero += second[i] != 0;
  }).join();
  ASSERT_EQ(second, first) << "the ended thread's buffers go to the next thread";
  EXPECT_EQ(nonZero, 0u);
}

SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
  // Wine leaves PrivateUsage at 0 but fills PagefileUsage, which Windows sets to the same.
  return std::max(pmc.PrivateUsage, pmc.PagefileUsage);
}

TEST(ResultBuffers, ShortLivedThreadsDoNotGrowTheProcess) {
  Dll dll;
  auto encrypt = dll.EncryptPwd();
  auto decrypt = dll.DecryptPwd();
  auto burst = [&](int threads) {
    for (int i = 0; i < threads; ++i) std::thread([&] { decrypt(encrypt("t")); }).join();
  };
  // The measure must see memory that is kept, or the test below could not fail.
  {
    const SIZE_T start = PrivateBytes();
    void* block = VirtualAlloc(nullptr, 8 << 20, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 8 << 20);  // pages count once they are touched
    EXPECT_GE(PrivateBytes(), start + (4 << 20)) << "the private-memory figure does not move";
    VirtualFree(block, 0, MEM_RELEASE);
  }
  burst(50);  // let the runtime and the system settle their own per-thread bookkeeping
  const SIZE_T before = PrivateBytes();
  burst(1000);
  const SIZE_T after = PrivateBytes();
  // A buffer pair kept per ended thread would add some 16 MB.
  EXPECT_LT(after, before + 2 * 1024 * 1024) << "before " << before << " after " << after;
}

TEST(StateBeforeInit, ReadsFailAndTouchNothingDialogsShowNothing) {
  Dll dll;
  char guard[6][40];
  std::memset(guard, 'G', sizeof guard);
  char expected[6][40];
  std::memcpy(expected, guard, sizeof guard);
  for (int index : {0, 1, 2, 3}) {
    EXPECT_EQ(dll.ReadDB()(index, guard[0], guard[1], guard[2], guard[3], guard[4]), 0) << index;
  }
  for (int index : {0, 1, 32, 33}) EXPECT_EQ(dll.ReadDriver()(index, guard[5]), 0) << index;
  EXPECT_EQ(std::memcmp(guard, expected, sizeof guard), 0);
  EXPECT_EQ(dll.ShowConfigProperties()(nullptr), 0);
  EXPECT_EQ(dll.ShowDriverProperties()(GetDesktopWindow()), 0);
  EXPECT_STREQ(dll.DecryptPwd()(dll.EncryptPwd()("works")), "works");
}

TEST(Loading, TwiceInOneProcessStartsFresh) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(GetModuleHandleA("TAVKey70.dll"), nullptr) << "round " << round;
    Dll dll;
    char name[29];
    std::memset(name, 'G', sizeof name);
    EXPECT_EQ(dll.ReadDriver()(1, name), 0) << "no path after a fresh load";
    EXPECT_EQ(name[0], 'G');
    EXPECT_STREQ(dll.DecryptPwd()(dll.EncryptPwd()("again")), "again");
  }
  EXPECT_EQ(GetModuleHandleA("TAVKey70.dll"), nullptr);
}

}  // namespace
