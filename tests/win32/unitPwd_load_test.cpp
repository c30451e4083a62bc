// The three cipher exports under load: eight threads at once, 100,000 rounds each. Every
// thread scrambles a text of its own, unscrambles and compares it, and checks after each call
// that the texts it got back earlier are still its own: a result buffer shared between
// threads, or one handed to a second thread too early, shows up as another thread's text.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dllTestSupport.h"

namespace {

using tavtest::Dll;

constexpr int kThreads = 8;
constexpr int kRounds = 100000;

// What one thread saw; filled by that thread only.
struct ThreadReport {
  long failures = 0;
  std::string firstFailure;
  const char* encryptBuffer = nullptr;
  const char* decryptBuffer = nullptr;
};

// A plain text that names its thread and round, so that a text from elsewhere is recognised,
// of a length that walks through 1..16 bytes (the whole hex-pair range, filler pairs included).
std::string PlainFor(int thread, int round) {
  char text[32];
  std::snprintf(text, sizeof text, "t%d#%07d~~~~~~~~", thread, round);
  return std::string(text, 1 + (thread + round) % 16);
}

class ThreadRun {
 public:
  ThreadRun(const Dll& dll, int thread, std::atomic<int>& ready, ThreadReport& report)
      : encrypt_(dll.EncryptPwd()), decrypt_(dll.DecryptPwd()), compare_(dll.ComparePwd()),
        thread_(thread), ready_(ready), report_(report) {}

  void operator()() {
    // Start together, so that the threads really overlap.
    ready_.fetch_add(1);
    while (ready_.load() < kThreads) std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round) Round(round);
  }

 private:
  void Fail(int round, const std::string& what) {
    if (report_.failures++ == 0) report_.firstFailure = "round " + std::to_string(round) + ": " + what;
  }

  void Round(int round) {
    const std::string plain = PlainFor(thread_, round);
    const char* scrambled = encrypt_(plain.c_str());
    const std::string scrambledCopy = scrambled;
    if (scrambledCopy.size() != 32) Fail(round, "EncryptPwd gave " + scrambledCopy);

    const char* decrypted = decrypt_(scrambled);
    if (plain != decrypted) Fail(round, "DecryptPwd gave '" + std::string(decrypted) + "' for '" + plain + "'");
    if (compare_(plain.c_str(), scrambled) != -1) Fail(round, "ComparePwd did not match its own text");
    // A longer plain text must not match (beyond 16 bytes only the first 16 count).
    if (plain.size() < 16 && compare_((plain + "x").c_str(), scrambled) != 0)
      Fail(round, "ComparePwd matched a longer text");

    // Both results are still exactly what this thread was given.
    if (scrambledCopy != scrambled) Fail(round, "EncryptPwd result changed to " + std::string(scrambled));
    if (plain != decrypted) Fail(round, "DecryptPwd result changed to " + std::string(decrypted));

    if (round == 0) {
      report_.encryptBuffer = scrambled;
      report_.decryptBuffer = decrypted;
    } else if (scrambled != report_.encryptBuffer || decrypted != report_.decryptBuffer) {
      Fail(round, "the thread's result buffer moved while the thread was running");
    }
  }

  tavtest::CipherFn encrypt_;
  tavtest::CipherFn decrypt_;
  tavtest::ComparePwdFn compare_;
  int thread_;
  std::atomic<int>& ready_;
  ThreadReport& report_;
};

TEST(CipherLoad, EightThreadsKeepTheirOwnResults) {
  Dll dll;
  std::vector<ThreadReport> reports(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(ThreadRun(dll, t, ready, reports[t]));
  for (std::thread& t : threads) t.join();

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_EQ(reports[t].failures, 0) << reports[t].firstFailure;
    // Sixteen distinct buffers: two per thread, none shared.
    for (int u = 0; u < t; ++u) {
      EXPECT_NE(reports[t].encryptBuffer, reports[u].encryptBuffer);
      EXPECT_NE(reports[t].decryptBuffer, reports[u].decryptBuffer);
    }
    EXPECT_NE(reports[t].encryptBuffer, reports[t].decryptBuffer);
  }
}

// A host that keeps starting short-lived threads while long-lived ones work: buffers handed
// back by ended threads are reused, and never while their first owner still runs.
TEST(CipherLoad, ShortLivedThreadsBesideBusyOnes) {
  Dll dll;
  auto encrypt = dll.EncryptPwd();
  auto decrypt = dll.DecryptPwd();
  std::atomic<bool> stop{false};
  std::atomic<long> failures{0};

  std::vector<std::thread> busy;
  for (int t = 0; t < 4; ++t)
    busy.emplace_back([&, t] {
      const std::string plain = "busy" + std::to_string(t);
      const char* mine = encrypt(plain.c_str());
      const std::string kept = mine;
      while (!stop.load()) {
        if (plain != decrypt(mine)) failures.fetch_add(1);
        if (kept != mine) failures.fetch_add(1);  // nobody else may have written it
      }
    });
  for (int i = 0; i < 500; ++i)
    std::thread([&, i] {
      const std::string plain = "short" + std::to_string(i % 1000);
      if (plain != decrypt(encrypt(plain.c_str()))) failures.fetch_add(1);
    }).join();
  stop = true;
  for (std::thread& t : busy) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
