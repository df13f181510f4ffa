// Words for the commands that tests hand to the shell (std::system, popen).
#pragma once

#include <string>

// `word` as one shell word, whatever it holds (spaces, quotes, $): in single
// quotes, each single quote inside written as '\''.
std::string shell_quoted(const std::string& word);
