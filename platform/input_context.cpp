/*
 * Keeps the shown screen in one atomic value; a scope swaps it on entry and puts it back on exit,
 * so scopes nest.
 */
#include "platform/input_context.h"

#include <atomic>

namespace {

std::atomic<InputContext> current{InputContext::kMenu};

}  // namespace

InputContext input_context() { return current.load(); }

void input_context_set(InputContext context) { current.store(context); }

InputContextScope::InputContextScope(InputContext context) : before_(current.exchange(context)) {}

InputContextScope::~InputContextScope() { current.store(before_); }
