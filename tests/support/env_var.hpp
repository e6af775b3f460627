#pragma once
// Sets or removes an environment variable for one test and puts it back.
#include <cstdlib>
#include <optional>
#include <string>

namespace vorflux::testing {

class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~EnvVar() { set(old_); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  void set(const std::optional<std::string>& v) {
#ifdef _WIN32
    std::string entry = name_ + "=" + v.value_or("");
    _putenv(entry.c_str());
#else
    if (v) setenv(name_.c_str(), v->c_str(), 1);
    else unsetenv(name_.c_str());
#endif
  }
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace vorflux::testing
