#pragma once

#include <QString>

#include <string>

// What Path needs from the operating system; one implementation per platform.
namespace lum::file_system::internals {

// Lower-cases a normalised path where the file system ignores case; unchanged where it does not.
QString foldCaseForFileSystem(const QString& path);

// Whether the file system has an entry of any kind at the UTF-8 path.
bool somethingExistsAt(const std::string& path);

}  // namespace lum::file_system::internals
