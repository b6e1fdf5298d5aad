#pragma once

#include <string>
#include <vector>

namespace lum::sql_fundamentals::internals {

// Keeps a session in the process-wide registry of running sessions (URI to session name) for as long
// as it lives, so that a session that gives up on a busy database can name who else has it open.
class RunningSessionRegistration {
 public:
  RunningSessionRegistration(std::string uri, std::string name);
  // Removes one entry of this URI and name; logs a warning when there is none.
  ~RunningSessionRegistration();
  RunningSessionRegistration(const RunningSessionRegistration&) = delete;
  RunningSessionRegistration& operator=(const RunningSessionRegistration&) = delete;

 private:
  std::string uri_;
  std::string name_;
};

// The names of the sessions registered on `uri`, from a copy taken under the registry's mutex.
std::vector<std::string> runningSessionNames(const std::string& uri);

}  // namespace lum::sql_fundamentals::internals
