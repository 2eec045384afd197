#include "platform/links/variables.h"

#include <map>
#include <mutex>

namespace replivo::variables {
namespace {

struct Registry {
  std::mutex mutex;
  // std::less<> lets a lookup take the key without building a second string.
  std::map<std::string, TData, std::less<>> values;
};

// Lives from its first use to the end of the process; the values go with it.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The entry of `key`, created empty when missing. The caller holds the lock.
TData& Entry(Registry& registry, const std::string& key) {
  auto it = registry.values.find(key);
  if (it == registry.values.end()) it = registry.values.emplace(key, TData()).first;
  return it->second;
}

}  // namespace

std::string Key(std::string_view name) {
  std::string key(name);
  // Only A-Z: a locale-aware lower-casing would join names that differ in
  // non-ASCII letters, which must stay apart.
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

void Touch(std::string_view name) {
  const std::string key = Key(name);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  Entry(registry, key);
}

TData Get(std::string_view name) {
  const std::string key = Key(name);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return Entry(registry, key);
}

void Set(std::string_view name, const TData& value) {
  const std::string key = Key(name);
  TData single = value.Single();  // copied before the lock: the lock guards the table only
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  Entry(registry, key) = std::move(single);
}

}  // namespace replivo::variables
