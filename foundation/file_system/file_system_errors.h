#pragma once

#include <exception>
#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::file_system {

// An operation on a file failed; names the file and, when given, the reason.
class FileError : public error_handling::TracedError {
 public:
  FileError(const std::string& path, const std::string& reason);
  FileError(const std::string& path, const std::string& reason, const std::exception& cause);
};

// An operation on a folder failed; names the folder and, when given, the reason.
class DirectoryError : public error_handling::TracedError {
 public:
  DirectoryError(const std::string& path, const std::string& reason);
  DirectoryError(const std::string& path, const std::string& reason, const std::exception& cause);
};

// Reading or changing the attributes or permissions of a file or folder failed.
class AttributeError : public error_handling::TracedError {
 public:
  AttributeError(const std::string& path, const std::string& reason);
};

}  // namespace lum::file_system
