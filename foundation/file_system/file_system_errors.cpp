/*
 * Builds the message texts of the file system errors and hands them to TracedError, together with
 * the cause where there is one. The constructors differ only in the subject they pass to describe.
 */
#include "foundation/file_system/file_system_errors.h"

#include "foundation/error_handling/reason_suffix.h"

namespace lum::file_system {
namespace {

// For the file a and a reason R the text is "Failed performing an operation upon the file 'a'.",
// then a new line with "Specific Reason: R".
std::string describe(const char* subject, const std::string& path, const std::string& reason) {
  return error_handling::withSpecificReason(subject + path + "'.", reason);
}

// Each subject ends with the opening quote that describe closes after the path.
constexpr const char* kFileSubject = "Failed performing an operation upon the file '";
constexpr const char* kDirectorySubject = "Failed performing an operation upon the directory '";
constexpr const char* kAttributeSubject = "Failed setting flag on file '";

}  // namespace

FileError::FileError(const std::string& path, const std::string& reason)
    : TracedError(describe(kFileSubject, path, reason)) {}

FileError::FileError(const std::string& path, const std::string& reason, const std::exception& cause)
    : TracedError(describe(kFileSubject, path, reason), cause) {}

DirectoryError::DirectoryError(const std::string& path, const std::string& reason)
    : TracedError(describe(kDirectorySubject, path, reason)) {}

DirectoryError::DirectoryError(const std::string& path,
                               const std::string& reason,
                               const std::exception& cause)
    : TracedError(describe(kDirectorySubject, path, reason), cause) {}

AttributeError::AttributeError(const std::string& path, const std::string& reason)
    : TracedError(describe(kAttributeSubject, path, reason)) {}

}  // namespace lum::file_system
