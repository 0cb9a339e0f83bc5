/*
 * Builds a design from names and tab indexes in listed order and checks the names that InTabOrder
 * gives back.
 */
#include "platform/tab_order.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> NamesInTabOrder(const std::vector<std::pair<std::string, int>>& listed) {
  FormDesign design;
  for (const auto& [name, tabIndex] : listed) {
    // Only name and tabIndex are set; every other field keeps its default.
    design.controls.push_back({.name = name, .tabIndex = tabIndex});
  }
  std::vector<std::string> names;
  for (const ControlDesign* control : InTabOrder(design)) names.push_back(control->name);
  return names;
}

// The cases cover sorting by index, gaps between indexes, and ties that keep the listed order even
// when they are interleaved.
TEST(TabOrderTest, FollowsTheTabIndexAndKeepsTheDesignsOrderOnTies) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, int>> listed;
    std::vector<std::string> ordered;
  } cases[] = {
      {"no controls", {}, {}},
      {"listed backwards", {{"c", 2}, {"b", 1}, {"a", 0}}, {"a", "b", "c"}},
      {"gaps in the numbers", {{"late", 40}, {"early", 3}}, {"early", "late"}},
      // Most designs number no control at all: the order they list them in is the tab order.
      {"ties among others",
       {{"t1", 1}, {"a", 0}, {"t2", 1}, {"b", 0}, {"t3", 1}, {"c", 0}},
       {"a", "b", "c", "t1", "t2", "t3"}},
  };
  for (const auto& test : cases) {
    // The case's description is printed when it fails.
    EXPECT_EQ(NamesInTabOrder(test.listed), test.ordered) << test.what;
  }
}

}  // namespace
}  // namespace platform
