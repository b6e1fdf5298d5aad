/*
 * Makes certificates by running the openssl tool as a child process, one run for each step.
 * makeTestCertificates creates a self-signed authority and passes it to makeServerCertificate,
 * which creates a key with a signing request and then has the authority sign it. Each step reads
 * files the one before wrote, so runOpenssl waits for the child and throws on failure.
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
  // argv points into the strings of `command`, which must not change or go away before the spawn.
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Comes after the open above: standard error is made a copy of standard output, which by then is
  // the log.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno; no child exists then, so there is
  // nothing to wait for.
  if (spawned != 0) throw std::runtime_error("Cannot run " + command[0] + ".");
  int status = 0;
  // A signal can interrupt waitpid, which then returns -1, so the call is repeated.
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The log is opened for appending, so the message also carries the output of earlier runs in
    // the same folder.
    std::ifstream output(log);
    const std::string text((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    throw std::runtime_error("openssl " + arguments.front() + " failed: " + text);
  }
}

}  // namespace

TestCertificates makeTestCertificates(const std::string& folder) {
  TestCertificates authority{folder + "/ca.pem", "", "", folder + "/ca-key.pem"};
  // -nodes leaves the key unencrypted, so openssl asks for no passphrase, here and when the key
  // signs later.
  runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", authority.authorityKey, "-out", authority.authorityCertificate, "-days", "2",
              "-subj", "/CN=Test Authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
              "keyUsage=critical,keyCertSign,cRLSign"},
             folder + "/openssl.log");
  // Clients match the address of the URL against the IP entries of the subject alternative names.
  return makeServerCertificate(authority, "server", {});
}

TestCertificates makeServerCertificate(const TestCertificates& authority, const std::string& name,
                                       const ServerCertificateOptions& options) {
  // The folder is what precedes the last slash: "/tmp/x/ca.pem" gives "/tmp/x".
  const std::string folder =
      authority.authorityCertificate.substr(0, authority.authorityCertificate.rfind('/'));
  // Copying keeps the authority's two paths; only the server's are replaced. `name` must be new in
  // the folder, or the earlier files of that name are overwritten ("server" is taken by
  // makeTestCertificates).
  TestCertificates files = authority;
  files.serverCertificate = folder + "/" + name + ".pem";
  files.serverKey = folder + "/" + name + "-key.pem";
  const std::string request = folder + "/" + name + ".csr";
  const std::string extensions = folder + "/" + name + ".ext";
  const std::string log = folder + "/openssl.log";

  std::vector<std::string> keyRequest{"req", "-newkey", options.key};
  // "ec" names no curve, so one is added; "rsa:1024" already carries its size.
  if (options.key == "ec") keyRequest.insert(keyRequest.end(), {"-pkeyopt", "ec_paramgen_curve:prime256v1"});
  keyRequest.insert(keyRequest.end(),
                    {"-nodes", "-keyout", files.serverKey, "-out", request, "-subj", options.subject});
  runOpenssl(keyRequest, log);
  std::ofstream lines(extensions);
  lines << "basicConstraints=CA:FALSE\n"
           "keyUsage=digitalSignature,keyEncipherment\n"
           "extendedKeyUsage=serverAuth\n";
  if (!options.subjectAltName.empty()) lines << "subjectAltName=" << options.subjectAltName << "\n";
  // Closing flushes the lines to disk before openssl reads the file.
  lines.close();
  runOpenssl({"x509", "-req", "-in", request, "-CA", authority.authorityCertificate, "-CAkey",
              authority.authorityKey, "-CAcreateserial", "-out", files.serverCertificate, "-days", "2",
              "-" + options.digest, "-extfile", extensions},
             log);
  return files;
}

}  // namespace lum::testing
