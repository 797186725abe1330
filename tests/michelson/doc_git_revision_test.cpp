// The configure-time rule that fixes the documented source revision, run as a CMake script
// with a controlled environment.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {
namespace doc_git_revision_test {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty text, so a run that generated nothing shows up as
// absent values.
std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Outcome {
  // Stays -1 when cmake could not be started or was ended by a signal.
  int status = -1;
  std::string warnings;  // standard error
  std::string code;      // the generated source
};

// Runs the script over `sourceDir` with PATH and the given variables only.
Outcome runScript(const fs::path& sourceDir, const std::vector<std::string>& vars) {
  // The process id keeps test processes that run side by side out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("tarvek-doc-rev-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path out = dir / "rev.cpp", err = dir / "err.txt";
  // An output left from an earlier run must not pass for the result of this one.
  fs::remove(out);
  // The child gets this list instead of the caller's environment, so a variable set in the shell
  // cannot change the outcome. PATH is passed on so that the script can still find programs.
  std::vector<std::string> env = vars;
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  // Stops git from searching above sourceDir, so a repository in some parent directory is not
  // picked up.
  env.push_back("GIT_CEILING_DIRECTORIES=" + sourceDir.parent_path().string());
  // The -D options must come before -P, or cmake does not define them for the script.
  std::vector<std::string> args = {"cmake", "-DSOURCE_DIR=" + sourceDir.string(),
                                   "-DOUT=" + out.string(), "-P",
                                   std::string(TARVEK_SOURCE_DIR) + "/cmake/DocGitRevision.cmake"};
  // These arrays point into the strings of args and env, so both vectors must stay unchanged until
  // the spawn. Each array ends with a null pointer, as the exec family requires.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Standard error goes to a file and not to a pipe, so a long warning cannot block the child
  // while the parent waits.
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  Outcome o;
  if (posix_spawnp(&pid, "cmake", &fa, nullptr, argv.data(), envp.data()) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  // Both files are read before the directory is removed.
  o.warnings = readFile(err);
  o.code = readFile(out);
  fs::remove_all(dir);
  return o;
}

// The value of one field in the generated source: nothing when absent.
std::optional<std::string> valueOf(const std::string& code, const std::string& name) {
  // The flag separates an absent value from an empty one: a present field without text gives "",
  // not nothing.
  if (code.find("bool " + name + "Present = true;") == std::string::npos) return std::nullopt;
  std::string key = name + "Bytes[] = {";
  std::size_t b = code.find(key);
  if (b == std::string::npos) return std::nullopt;
  // The values are written as numbers, so the first brace closes the array even when the text
  // itself contains one.
  std::size_t e = code.find('}', b);
  std::string text;
  std::istringstream bytes(code.substr(b + key.size(), e - b - key.size()));
  std::string byte;
  while (std::getline(bytes, byte, ',')) {
    // Base 0 accepts decimal, octal and hexadecimal forms. Zero bytes are left out of the text, so
    // "100, 0" reads as "d".
    unsigned v = std::stoul(byte, nullptr, 0);
    if (v != 0) text += static_cast<char>(v);
  }
  return text;
}

// CMake reflows warning text: compare with white space runs collapsed.
bool warnsAbout(const std::string& warnings, const std::string& var) {
  std::string flat;
  for (char c : warnings) {
    // Leading white space is dropped and a run becomes one space, so "a", a line break and two
    // spaces before "b" give "a b".
    bool space = c == ' ' || c == '\n';
    if (!space) flat += c;
    else if (!flat.empty() && flat.back() != ' ') flat += ' ';
  }
  return flat.find("Contract autodoc: Not including git repository info because it cannot be "
                   "deduced. Either provide repository environment, or pass '" +
                   var + "' environmental variable.") != std::string::npos;
}

TEST(DocGitRevisionAtBuild, DecisionRule) {
  if (std::system("cmake --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmake not found";
  fs::path noRepo = fs::temp_directory_path() / ("tarvek-doc-norepo-" + std::to_string(getpid()));
  fs::create_directories(noRepo);
  const std::string sha = "TARVEK_DOC_GIT_COMMIT_SHA", date = "TARVEK_DOC_GIT_COMMIT_DATE";
  struct Case {
    std::vector<std::string> vars;
    std::optional<std::string> sha, date;
    bool warnSha, warnDate;
  };
  // UNSPECIFIED leaves the commit out without a warning, while UNKNOWN is kept like other text. A
  // variable that is set but empty counts as given. Only an unset variable warns, each for itself,
  // since there is no repository to ask.
  const Case cases[] = {
      {{sha + "=UNSPECIFIED", date + "=d"}, std::nullopt, "d", false, false},
      {{sha + "=UNKNOWN", date + "=d"}, "UNKNOWN", "d", false, false},
      {{sha + "=", date + "="}, "", "", false, false},
      {{}, std::nullopt, std::nullopt, true, true},
      {{date + "=d"}, std::nullopt, "d", true, false},
      // Text that would mean something to CMake or C++ is kept as bytes.
      {{sha + "=a\"b;c${X}\\n)", date + "=*/ } x"}, "a\"b;c${X}\\n)", "*/ } x", false, false},
  };
  for (const auto& c : cases) {
    Outcome o = runScript(noRepo, c.vars);
    SCOPED_TRACE(c.vars.empty() ? "(none)" : c.vars.front());
    // Stops the test here on failure, because the checks below need a generated source.
    ASSERT_EQ(o.status, 0) << o.warnings;
    EXPECT_EQ(valueOf(o.code, "sha"), c.sha);
    EXPECT_EQ(valueOf(o.code, "date"), c.date);
    EXPECT_EQ(warnsAbout(o.warnings, sha), c.warnSha) << o.warnings;
    EXPECT_EQ(warnsAbout(o.warnings, date), c.warnDate) << o.warnings;
  }
  fs::remove_all(noRepo);
  // In a checkout git answers: a full commit hash and a date.
  if (fs::exists(fs::path(TARVEK_SOURCE_DIR) / ".git")) {
    // No variables are given, so both values have to come from the repository.
    Outcome o = runScript(TARVEK_SOURCE_DIR, {});
    auto s = valueOf(o.code, "sha");
    ASSERT_TRUE(s) << o.warnings;
    EXPECT_EQ(s->size(), 40u);
    EXPECT_TRUE(valueOf(o.code, "date"));
  }
}

}  // namespace doc_git_revision_test
}  // namespace
