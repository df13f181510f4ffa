/*
 * Copies a word's bytes between single quotes.
 */
#include "tests/support/shell_quote.h"

std::string shell_quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    // Close, escape, reopen: a'b gives 'a'\''b'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}
