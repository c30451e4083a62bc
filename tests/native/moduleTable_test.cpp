// Module start-up in table order, shut-down in reverse, each once per load with a count, and
// a failing module that does not keep the others from their work.
#include "platform/moduleTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tav {
namespace {

std::string g_log;
void StartA() { g_log += "+A"; }
void StopA() { g_log += "-A"; }
void StartB() { g_log += "+B"; throw std::runtime_error("no settings file"); }
void StopB() { g_log += "-B"; }
void StartC() { g_log += "+C"; }

TEST(ModuleTable, StartsInOrderStopsInReverseOncePerLoad) {
  g_log.clear();
  Module modules[] = {{"A", StartA, StopA}, {"B", StartB, StopB}, {"C", StartC, nullptr}, {"main", nullptr, nullptr}};
  StartModules(modules);
  EXPECT_EQ(g_log, "+A+B+C") << "B's failure does not stop C";
  StartModules(modules);  // a second start-up request only counts
  EXPECT_EQ(g_log, "+A+B+C");
  StopModules(modules);
  EXPECT_EQ(g_log, "+A+B+C") << "the count is not back to zero yet";
  StopModules(modules);
  EXPECT_EQ(g_log, "+A+B+C-B-A");
  StopModules(modules);  // more shut-downs than start-ups do nothing
  EXPECT_EQ(g_log, "+A+B+C-B-A");
  for (const Module& m : modules) EXPECT_EQ(m.count, 0) << m.name;
}

}  // namespace
}  // namespace tav
