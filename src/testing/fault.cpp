/*
 * Registers each ChildAction under its name in one function-local map of non-owning pointers,
 * built on first use; a repeated name throws, and Find returns null for an unknown name.
 */
#include "testing/fault.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace platform {
namespace {

std::map<std::string, const ChildAction*, std::less<>>& Actions() {
  static std::map<std::string, const ChildAction*, std::less<>> actions;
  return actions;
}

}  // namespace

ChildAction::ChildAction(std::string name, std::function<Run()> prepare)
    : name_(std::move(name)), prepare_(std::move(prepare)) {
  if (!Actions().emplace(name_, this).second) {
    throw std::logic_error("two child actions named " + name_);
  }
}

const ChildAction* ChildAction::Find(std::string_view name) {
  // Because of std::less<>, the string_view is looked up without first building a string.
  const auto found = Actions().find(name);
  return found == Actions().end() ? nullptr : found->second;
}

}  // namespace platform
