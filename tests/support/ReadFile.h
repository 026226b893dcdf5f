#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tavi::test {

// The whole file as bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tavi::test
