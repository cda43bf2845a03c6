#pragma once

#include <string>

// Writes bytes to `path` through a temporary file renamed into place; false on failure, in
// which case nothing is left behind.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
