/*
 * Makes a throwaway authority and a server certificate by running the openssl tool three times as
 * a child process. The order matters: the third run signs the request from the second with the
 * authority's certificate and key from the first. A run that cannot start or does not exit with
 * zero throws, which ends the sequence and leaves the files made so far in the folder.
 */
#include "tests/servers/test_certificates.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace lum::testing {
namespace {

// Runs openssl with `arguments`, its output into `log` so that a failure can show it.
void runOpenssl(const std::vector<std::string>& arguments, const std::string& log) {
  std::vector<std::string> command{LUM_OPENSSL_TOOL};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers refer into the strings of `command`, so it must not change before the spawn.
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Appending keeps the output of earlier runs, so the text of a failure can start with theirs.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The actions run in the order they were added: stderr copies descriptor 1 after it points to
  // the log.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the tool must be given as a path.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("Cannot run " + command[0] + ".");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // The exit status means something only after a normal exit, so a child ended by a signal counts
  // as failed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream output(log);
    const std::string text((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    throw std::runtime_error("openssl " + arguments.front() + " failed: " + text);
  }
}

}  // namespace

TestCertificates makeTestCertificates(const std::string& folder) {
  const TestCertificates files{folder + "/ca.pem", folder + "/server.pem", folder + "/server-key.pem"};
  const std::string caKey = folder + "/ca-key.pem";
  const std::string request = folder + "/server.csr";
  const std::string extensions = folder + "/server.ext";
  const std::string log = folder + "/openssl.log";

  runOpenssl(
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       caKey, "-out", files.authorityCertificate, "-days", "2", "-subj", "/CN=Test Authority", "-addext",
       "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
      log);
  runOpenssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
              files.serverKey, "-out", request, "-subj", "/CN=127.0.0.1"},
             log);
  // Clients match the address of the URL against the IP entries of the subject alternative names.
  std::ofstream(extensions) << "basicConstraints=CA:FALSE\n"
                               "keyUsage=digitalSignature,keyEncipherment\n"
                               "extendedKeyUsage=serverAuth\n"
                               "subjectAltName=IP:127.0.0.1\n";
  // The temporary stream above closed at the end of its statement, so its text was written out
  // before openssl reads it.
  runOpenssl({"x509", "-req", "-in", request, "-CA", files.authorityCertificate, "-CAkey", caKey,
              "-CAcreateserial", "-out", files.serverCertificate, "-days", "2", "-extfile", extensions},
             log);
  return files;
}

}  // namespace lum::testing
