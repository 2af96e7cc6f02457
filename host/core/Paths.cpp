/*
 * Both functions use std::filesystem's error_code overloads, so a path that cannot be resolved
 * comes back as a fallback string instead of a filesystem exception.
 */
#include "Paths.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string Absolute(const std::string& path, const std::string& base) {
  fs::path p(path);
  if (p.is_relative() && !base.empty()) p = fs::path(base) / p;
  std::error_code ec;
  const fs::path a = fs::absolute(p, ec);
  return ec ? p.string() : a.lexically_normal().string();
}

std::string RealPath(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::canonical(path, ec);
  return ec ? path : p.string();
}
