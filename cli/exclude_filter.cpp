#include "cli/exclude_filter.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cerrno>

namespace replivo::cli {

void ExcludeFilter::Add(std::string_view pattern) {
  Rule rule;
  while (!pattern.empty() && pattern.back() == '/') {
    rule.folders_only = true;
    pattern.remove_suffix(1);
  }
  if (pattern.starts_with('/')) {
    rule.whole_path = true;
    pattern.remove_prefix(1);
  }
  if (pattern.empty()) return;
  rule.whole_path = rule.whole_path || pattern.find('/') != std::string_view::npos;
  rule.glob.assign(pattern);
  rules_.push_back(std::move(rule));
}

bool ExcludeFilter::Matches(std::string_view relative, bool is_folder) const {
  if (rules_.empty()) return false;
  const std::size_t slash = relative.rfind('/');
  // fnmatch wants terminated strings.
  const std::string path(relative);
  const char* name = path.c_str() + (slash == std::string_view::npos ? 0 : slash + 1);
  for (const Rule& rule : rules_) {
    if (rule.folders_only && !is_folder) continue;
    if (fnmatch(rule.glob.c_str(), rule.whole_path ? path.c_str() : name, FNM_PATHNAME) == 0) return true;
  }
  return false;
}

int ReadPatternFile(const std::string& path, std::vector<std::string>& patterns) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      return error;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);

  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && line.front() != '#') patterns.emplace_back(line);
    start = end + 1;
  }
  return 0;
}

}  // namespace replivo::cli
